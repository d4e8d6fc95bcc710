// AcceptedFilesWindow: the bank files already imported.
#include "bank/windows/accepted_files_window.h"

#include "bank/core/accepted_files_statements.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "shell/core/workstation.h"

#include <QAction>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace bank {

// The data set is built over the workstation's session with the accepted-files statement but is
// not opened here: showEvent opens it and hideEvent closes it, so the list is read afresh each
// time the window is shown.
AcceptedFilesWindow::AcceptedFilesWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm15"), QStringLiteral("Список принятых файлов")),
      m_files(std::make_unique<db::DataSet>(context.workstation.session(), sql::kAcceptedFiles)) {
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    resize(480, 420); // room for the bank's file names and a screenful of them
    // remove() in deleteCurrent acts on the current record, and these two settings give the data
    // set the column that identifies a record and the statement that deletes one.
    m_files->setKeyField(QStringLiteral("id_reestr"));
    m_files->setDeleteSql(sql::kDeleteAcceptedFile);
    // The record of a file, shown nowhere else: its payments stay as they are.
    m_files->setWriteTopic(db::Topic::None);

    m_grid = new ui::DbGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    // File names are read whole: the column (and the grid, which scrolls otherwise) takes the width
    // of the longest.
    ui::GridColumn name(QStringLiteral("n_reestra"), QStringLiteral("Имя файла полученного из банка"));
    name.wholeValues = ui::GridColumn::Whole::Always;
    m_grid->setColumns({name});
    m_grid->setFitToWidth(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setDataSet(m_files.get());
    // The window filters the grid's keys so that Delete asks before removing (see eventFilter),
    // while the context-menu action removes without asking.
    m_grid->installEventFilter(this);
    auto* remove = new QAction(QStringLiteral("Удалить"), m_grid);
    remove->setObjectName(QStringLiteral("N1"));
    m_grid->addAction(remove);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* label = new QLabel(QStringLiteral("Имя файла"), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Edit1"));
    auto* find = new QPushButton(QStringLiteral("Поиск"), this);
    find->setObjectName(QStringLiteral("BitBtn1"));
    find->setAutoDefault(false);
    // As the dialog's default button it is pressed by Enter typed in the name field, which runs
    // search; autoDefault is off so that focus does not make it default on its own.
    find->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_grid, 0, 0, 1, 3);
    grid->addWidget(label, 1, 0);
    grid->addWidget(m_name, 1, 1);
    grid->addWidget(find, 1, 2);
    // Only the name field's column stretches, so the label and the button keep their width when
    // the window is resized.
    grid->setColumnStretch(1, 1);

    connect(find, &QPushButton::clicked, this, &AcceptedFilesWindow::search);
    // The menu action passes false and the Delete key passes true: only the key asks first.
    connect(remove, &QAction::triggered, this, [this] { deleteCurrent(false); });
}

AcceptedFilesWindow::~AcceptedFilesWindow() {
    // Runs in the destructor body, before m_files is destroyed, since members are destroyed before
    // the base class's destructor runs.
    deleteWidgets();
}

void AcceptedFilesWindow::showEvent(QShowEvent* event) {
    shell::WorkstationWindow::showEvent(event);
    // An error while opening goes to guarded with the window's dialogs instead of leaving the show
    // event.
    ui::guarded(dialogs(), [&] { m_files->open(); });
}

void AcceptedFilesWindow::hideEvent(QHideEvent* event) {
    // The list is closed on hide, so files imported while the window was hidden appear when it is
    // shown again.
    m_files->close();
    shell::WorkstationWindow::hideEvent(event);
}

bool AcceptedFilesWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only Delete on the grid is consumed; returning true keeps the grid from also handling the
    // key.
    if (watched == m_grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        deleteCurrent(true);
        return true;
    }
    return shell::WorkstationWindow::eventFilter(watched, event);
}

void AcceptedFilesWindow::search() {
    // Exact and case-sensitive; when there is none the list stays where it was.
    if (m_files->isOpen())
        m_files->locate(QStringLiteral("n_reestra"), m_name->text());
}

void AcceptedFilesWindow::deleteCurrent(bool ask) {
    // There is nothing to delete when the list is closed or positioned past its last record, as an
    // empty list is.
    if (!m_files->isOpen() || m_files->eof())
        return;
    if (ask && !dialogs().question(QStringLiteral("Внимание!"),
                                   QStringLiteral("Вы уверены, что хотите удалить эту запись?")))
        return;
    ui::guarded(dialogs(), [&] {
        // If remove throws, refresh is skipped and guarded reports the error. Otherwise the list
        // is re-read, so the grid matches the database after the deletion.
        m_files->remove();
        m_files->refresh();
    });
}

} // namespace bank
