// The employees window: adding, renaming (with the status) and deleting with the requests.
#include "requests/windows/employees_window.h"

#include "platform/db/changed_elsewhere.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_line_edit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/single_line.h"
#include "requests/core/request_statements.h"
#include "shell/core/workstation.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace requests {

namespace {

// Two widgets in one place: the entry field and, while renaming, the bound one over it.
QWidget* stacked(QWidget* parent, QWidget* entry, QWidget* over) {
    // StackAll keeps both widgets laid over each other in one grid cell. setRenaming shows one and
    // hides the other.
    auto* cell = new QWidget(parent);
    auto* stack = new QStackedLayout(cell);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(entry);
    stack->addWidget(over);
    return cell;
}

} // namespace

EmployeesWindow::EmployeesWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm43"), QStringLiteral("Сотрудники")),
      m_book(context.workstation.session()) {
    setWindowFlags(windowFlags() | Qt::Tool);
    // The list is ordered by status, then name, and is keyed by id_sotrudnika so the bound editors
    // write to the selected employee.
    m_list = std::make_unique<db::DataSet>(workstation().session(), sql::kEmployees);
    m_list->setKeyField(QStringLiteral("id_sotrudnika"));

    m_grid = new ui::DbGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setDataSet(m_list.get());
    m_grid->setColumns({{QStringLiteral("status"), QStringLiteral("Статус сотрудника")},
                        {QStringLiteral("fio_sot"), QStringLiteral("ФИО сотрудника")}});
    m_grid->setFitToWidth(true);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Edit1"));
    m_name->setMaxLength(EmployeeBook::kNameLength); // the column's width
    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("ComboBox1"));
    m_status->addItems(EmployeeBook::statuses());
    // No status is preselected, so add() refuses until the operator picks one.
    m_status->setCurrentIndex(-1);
    m_renameName = new ui::DbLineEdit(this);
    m_renameName->setObjectName(QStringLiteral("DBEditEh1"));
    m_renameName->setUpperCase(true);
    // This field edits fio_sot of the selected row directly through its binding. Typing in it
    // therefore puts the list into edit state, which add() checks.
    m_renameName->setMaxLength(100);
    m_renameName->bind(m_list.get(), QStringLiteral("fio_sot"));
    m_renameStatus = new QComboBox(this);
    m_renameStatus->setObjectName(QStringLiteral("DBComboBoxEh1"));
    m_renameStatus->addItems(EmployeeBook::statuses());

    auto pictureButton = [this](const QString& name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setAutoDefault(false);
        return b;
    };
    auto* addButton = pictureButton(QStringLiteral("BitBtn1"), QStringLiteral("+"),
                                    QStringLiteral("Нажмите чтобы добавить запись"));
    auto* deleteButton = pictureButton(QStringLiteral("BitBtn2"), QStringLiteral("-"),
                                       QStringLiteral("Удалить выбранную запись"));
    auto* renameButton = pictureButton(QStringLiteral("BitBtn3"), QStringLiteral("✎"),
                                       QStringLiteral("Изменить выбранную запись"));

    auto* nameLabel = new QLabel(QStringLiteral("Введите ФИО сотрудника"), this);
    nameLabel->setObjectName(QStringLiteral("Label1"));
    auto* statusLabel = new QLabel(QStringLiteral("Выберите статус"), this);
    statusLabel->setObjectName(QStringLiteral("Label2"));
    auto* entry = new QGridLayout;
    entry->addWidget(nameLabel, 0, 0);
    entry->addWidget(stacked(this, m_name, m_renameName), 1, 0);
    entry->addWidget(statusLabel, 0, 1);
    entry->addWidget(stacked(this, m_status, m_renameStatus), 1, 1);
    entry->addWidget(addButton, 1, 2);
    entry->addWidget(deleteButton, 1, 3);
    entry->addWidget(renameButton, 1, 4);
    entry->setColumnStretch(0, 3);
    entry->setColumnStretch(1, 1);

    auto* top = new QVBoxLayout(this);
    top->addWidget(m_grid, 1);
    top->addLayout(entry);
    resize(520, 420);
    // The window starts in entry mode, with the plain field and combo visible.
    setRenaming(false);

    // The "+" button is the default, so Enter either adds or, during a pending rename, stores the
    // rename (see add).
    setDefaultButton(addButton);
    connect(addButton, &QPushButton::clicked, this, &EmployeesWindow::add);
    connect(deleteButton, &QPushButton::clicked, this, &EmployeesWindow::remove);
    connect(renameButton, &QPushButton::clicked, this, &EmployeesWindow::startRename);
    connect(m_renameName, &ui::DbLineEdit::errorOccurred, this, &EmployeesWindow::showFailure);
    // A status chosen while renaming changes the selected employee like a typed name does.
    connect(m_renameStatus, &QComboBox::activated, this, [this](int index) {
        // Ignored outside rename mode or with no selected row. edit() is called only from Browse,
        // so a rename already in progress keeps its buffer.
        if (!m_renaming || m_list->currentRow() < 0)
            return;
        ui::guarded(dialogs(), [&] {
            if (m_list->state() == db::DataSetState::Browse)
                m_list->edit();
            m_list->setValue(QStringLiteral("status"), m_renameStatus->itemText(index));
        });
    });
    // The bound status follows the selected employee.
    auto showStatus = [this] {
        // findText gives -1 for a stored status that is not in the list, which leaves the combo
        // blank.
        m_renameStatus->setCurrentIndex(
            m_renameStatus->findText(m_list->fieldValue(QStringLiteral("status")).toString()));
    };
    connect(m_list.get(), &db::DataSet::currentRowChanged, this, showStatus);
    // A re-read resets the rows without necessarily changing the current row, so both signals
    // refresh the combo.
    connect(m_list.get(), &db::DataSet::rowsReset, this, showStatus);
}

EmployeesWindow::~EmployeesWindow() {
    deleteWidgets();
}

void EmployeesWindow::open() {
    dialogs().showModal(this);
}

void EmployeesWindow::setRenaming(bool on) {
    // m_renaming is the flag that add() and the status combo check, so it must follow the
    // visibility.
    m_renaming = on;
    m_renameName->setVisible(on);
    m_renameStatus->setVisible(on);
    m_name->setVisible(!on);
    m_status->setVisible(!on);
}

void EmployeesWindow::startRename() {
    // Without a selected row there is nothing to rename, and rename mode is not entered.
    if (m_list->currentRow() < 0)
        return;
    setRenaming(true);
    m_renameName->setFocus();
}

void EmployeesWindow::reread() {
    ui::guarded(dialogs(), [&] {
        m_list->refresh(); // opens it the first time
    });
}

void EmployeesWindow::add() {
    // In rename mode with a change pending, "+" stores the rename instead of adding. Rename mode
    // with no change yet falls through to adding from the hidden entry field. If that field is
    // empty, the warning appears and rename mode ends.
    if (m_renaming && m_list->state() == db::DataSetState::Edit) {
        storeRename();
        return;
    }
    const QString name = ui::enteredText(m_name);
    if (name.isEmpty()) {
        dialogs().message(ui::kFailureCaption, QStringLiteral("Введите или измените ФИО сотрудника!"));
        setRenaming(false);
        return;
    }
    if (m_status->currentIndex() < 0) {
        dialogs().message(ui::kFailureCaption, QStringLiteral("Выберите статс сотрудника!"));
        setRenaming(false);
        return;
    }
    try {
        // A unique violation gets its own message. In every case the name field is cleared, but
        // the list is re-read only after a successful add.
        m_book.add(name, m_status->currentText());
    } catch (const db::Error& e) {
        if (e.isUniqueViolation())
            dialogs().message(ui::kFailureCaption, QStringLiteral("Такой сотрудник уже зарегестрирован"));
        else
            showError(e);
        m_name->clear();
        return;
    }
    m_name->clear();
    reread();
}

void EmployeesWindow::storeRename() {
    db::DataSet& l = *m_list;
    // fieldValue gives the edited values to store, while value(row, ...) below gives the stored
    // ones, which are passed as the old name and status.
    const int id = int(l.fieldValue(QStringLiteral("id_sotrudnika")).toLongLong());
    const QString name = ui::singleLine(l.fieldValue(QStringLiteral("fio_sot")).toString());
    const QString status = l.fieldValue(QStringLiteral("status")).toString();
    // An empty name keeps the buffer and rename mode, so the operator can correct it in place.
    if (name.isEmpty()) {
        dialogs().message(ui::kFailureCaption, QStringLiteral("Введите или измените ФИО сотрудника!"));
        return;
    }
    // Written only over the employee as read: a rename or dismissal stored meanwhile on another
    // workstation is not undone.
    const int row = l.currentRow();
    try {
        m_book.rename(id, name, status, l.value(row, QStringLiteral("fio_sot")),
                      l.value(row, QStringLiteral("status")));
    } catch (const db::Error& e) {
        // The buffer is discarded for every error. Any error other than a conflict leaves rename
        // mode on, over the stored values.
        l.cancel(); // the employee stays as stored
        if (!db::isChangedElsewhere(e)) {
            showError(e);
            return;
        }
        dialogs().message(ui::kFailureCaption, db::kChangedElsewhereText);
        setRenaming(false);
        reread();
        return;
    }
    // The statement has already written the change, so the buffer is cancelled rather than posted,
    // and the re-read shows what is stored.
    l.cancel();
    setRenaming(false);
    reread();
}

void EmployeesWindow::remove() {
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // The id is read before the question, from the stored row, so it names the employee the
    // operator selected.
    const int id = int(m_list->value(row, QStringLiteral("id_sotrudnika")).toLongLong());
    if (!dialogs().question(QStringLiteral("Внимание!!!"), EmployeeBook::deletionWarningText()))
        return;
    // The pending edit is cancelled before the deletion. If guarded reports that the lambda
    // failed, the list is not re-read.
    if (!ui::guarded(dialogs(), [&] {
            m_list->cancel();
            m_book.removeWithRequests(id);
        }))
        return;
    // The list shows at once that the employee is gone.
    reread();
}

void EmployeesWindow::showEvent(QShowEvent* event) {
    // Re-read on every show the program causes, so changes made on other workstations are visible.
    if (!event->spontaneous())
        reread();
    ui::BaseWindow::showEvent(event);
}

void EmployeesWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        // Closing drops an unsaved rename and returns the window to entry mode for the next
        // opening.
        m_list->cancel();
        setRenaming(false);
    }
    ui::BaseWindow::hideEvent(event);
}

} // namespace requests
