// RequisitesWindow "Реквизиты": twelve bound edits, the list of companies, store, add and delete.
#include "requisites/windows/requisites_window.h"

#include "notices/codes/notice_codes.h"
#include "platform/db/changed_elsewhere.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_line_edit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/warning_label.h"
#include "platform/ui/whole_values.h"
#include "requisites/core/requisites_statements.h"
#include "requisites/core/settings_journal.h"
#include "shell/core/workstation.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableWidget>
#include <QVBoxLayout>

namespace requisites {

namespace {

struct Field {
    const char* name;
    const char* label;
    bool digits;
};

// In the tab order of the window; DBEditEh1..DBEditEh12.
const Field kFields[] = {
    {"nazvanie", "Название фирмы", false},
    {"fio", "Фио директора", false},
    {"adres", "Юр. адрес", false},
    {"tel", "Телефон", false},
    {"bank", "Банк", false},
    {"r_shet", "Р. счет", true},
    {"k_shet", "Кор. счет", true},
    {"inn", "ИНН", true},
    {"kpp", "КПП", true},
    {"bik", "БИК", true},
    {"ogrn", "ОГРН", true},
    {"okpo", "ОКПО", true},
};

// The names of the companies and banks the edits show whole, in capitals.
constexpr int kNameCapitals = 50;

// What a line edit takes besides its text: the frame, the text margins and its own margins.
int editMargins(const QLineEdit& edit) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    const QRect inner = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    return edit.width() - inner.width() + edit.textMargins().left() + edit.textMargins().right() + 4;
}

} // namespace

RequisitesWindow::RequisitesWindow(const shell::ShellContext& context, contracts::CompanySelection& selection)
    : WorkstationWindow(context, QStringLiteral("TForm22"), QStringLiteral("Реквизиты")),
      m_selection(selection) {
    setWindowFlag(Qt::Tool);
    m_list = std::make_unique<db::DataSet>(workstation().session(), kRequisitesSelectSql);
    m_list->setKeyField(QStringLiteral("id"));
    m_list->setInsertSql(kRequisitesInsertSql);
    m_list->setModifySql(kRequisitesModifySql);
    m_list->setDeleteSql(kRequisitesDeleteSql);
    m_list->setWriteTopic(db::Topic::Requisites, QStringLiteral("id"));
    QStringList optional;
    for (const Field& f : kFields)
        optional << QString::fromLatin1(f.name);
    m_list->setOptionalFields(optional);
    connect(m_list.get(), &db::DataSet::currentRowChanged, this, &RequisitesWindow::followCurrentRow);
    connect(m_list.get(), &db::DataSet::rowsReset, this, &RequisitesWindow::followCurrentRow);
    connect(m_list.get(), &db::DataSet::failed, this, [this](const db::Error& e) { showError(e); });
    build();
}

RequisitesWindow::~RequisitesWindow() {
    deleteWidgets();
}

void RequisitesWindow::build() {
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    int n = 1;
    for (const Field& f : kFields) {
        auto* edit = new ui::DbLineEdit(this);
        edit->setObjectName(QStringLiteral("DBEditEh%1").arg(n++));
        edit->bind(m_list.get(), QString::fromLatin1(f.name));
        edit->setMaxLength(100);
        // Wide enough for a company's or a bank's name of fifty capitals, an address, or an
        // account number whole (a longer name scrolls in its edit), whatever the font.
        edit->setMinimumWidth(ui::capitalsWidth(edit->fontMetrics(), kNameCapitals) + editMargins(*edit));
        if (f.digits)
            edit->setKeys(ui::KeyFilter::Keys::Digits);
        connect(edit, &ui::DbLineEdit::errorOccurred, this, &RequisitesWindow::showFailure);
        m_edits.insert(QString::fromLatin1(f.name), edit);
        form->addRow(QString::fromUtf8(f.label), edit);
    }
    top->addLayout(form);

    // Values the payment QR code of the notices cannot carry whole are named as they are typed.
    m_qrWarning = new QLabel(this);
    m_qrWarning->setObjectName(QStringLiteral("LabelQrWarning"));
    m_qrWarning->setWordWrap(true);
    ui::showAsWarning(m_qrWarning);
    m_qrWarning->hide();
    top->addWidget(m_qrWarning);
    for (const char* field : {"nazvanie", "r_shet", "bank", "bik", "k_shet"})
        connect(m_edits.value(QString::fromLatin1(field)), &QLineEdit::textChanged, this,
                &RequisitesWindow::showQrWarning);

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
    save->setObjectName(QStringLiteral("BitBtn1"));
    save->setToolTip(QStringLiteral("Нажмите для сохранения данных"));
    auto* add = new QPushButton(QStringLiteral("Добавить"), this);
    add->setObjectName(QStringLiteral("Button1"));
    // The journal of the office's money settings: who changed the requisites, a tariff, the
    // password list or an archive, when, and from what to what; read anew at each press.
    auto* changes = new QPushButton(QStringLiteral("Изменения"), this);
    changes->setObjectName(QStringLiteral("ButtonChanges"));
    changes->setToolTip(QStringLiteral("Кто и когда менял реквизиты, тарифы, пароли и архивы"));
    for (QPushButton* b : {save, add, changes}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    save->setDefault(true);
    buttons->addStretch();
    top->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &RequisitesWindow::save);
    connect(add, &QPushButton::clicked, this, &RequisitesWindow::add);
    connect(changes, &QPushButton::clicked, this, &RequisitesWindow::showChanges);
    m_changes = new QTableWidget(0, 6, this);
    m_changes->setObjectName(QStringLiteral("GridChanges"));
    m_changes->setHorizontalHeaderLabels({QStringLiteral("Когда"), QStringLiteral("Кто"),
                                          QStringLiteral("Что"), QStringLiteral("Запись"),
                                          QStringLiteral("Было"), QStringLiteral("Стало")});
    m_changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_changes->hide();

    auto* grid = new ui::DbGrid(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    QVector<ui::GridColumn> columns;
    columns << ui::GridColumn(QStringLiteral("nazvanie"), QStringLiteral("Название фирмы"))
            << ui::GridColumn(QStringLiteral("inn"), QStringLiteral("ИНН"))
            << ui::GridColumn(QStringLiteral("adres"), QStringLiteral("Юр. адрес"));
    grid->setColumns(columns);
    // The list shows each company's name, number and address whole, scrolling rather than cut one.
    ui::showWhole(*grid, {QStringLiteral("nazvanie"), QStringLiteral("inn"), QStringLiteral("adres")});
    grid->setDataSet(m_list.get());
    grid->setFitToWidth(true);
    m_grid = grid;
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(grid, &ui::DbGrid::errorOccurred, this, &RequisitesWindow::showFailure);
    auto* remove = new QAction(QStringLiteral("Удалить"), grid);
    remove->setObjectName(QStringLiteral("N1"));
    grid->addAction(remove);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(remove, &QAction::triggered, this, &RequisitesWindow::removeCompany);
    top->addWidget(grid, 1);
    top->addWidget(m_changes, 1);
}

void RequisitesWindow::showChanges() {
    ui::guarded(dialogs(), [&] {
        const QList<JournalEntry> entries = readSettingsJournal(workstation().session(), kChangesShown);
        m_changes->setRowCount(int(entries.size()));
        for (int row = 0; row < entries.size(); ++row) {
            const JournalEntry& e = entries.at(row);
            const QStringList cells = {
                e.changedAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
                e.changedBy,
                e.subject,
                e.item,
                e.oldValue,
                e.newValue};
            for (int column = 0; column < cells.size(); ++column)
                m_changes->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        }
        m_changes->resizeColumnsToContents();
        m_changes->show();
    });
}

void RequisitesWindow::openList() {
    if (!m_list->isOpen())
        m_list->open();
}

void RequisitesWindow::showEvent(QShowEvent* event) {
    // Companies stored meanwhile (on another workstation too) show; the current one stays.
    ui::guarded(dialogs(), [&] {
        if (!m_list->isOpen())
            m_list->open();
        else if (m_list->state() == db::DataSetState::Browse)
            m_list->refresh();
    });
    WorkstationWindow::showEvent(event);
    if (!event->spontaneous())
        ui::sizeToColumns(*this, *m_grid);
}

// "Сохранить": a changed company with the change statement, a new one with the add statement.
void RequisitesWindow::save() {
    const auto state = m_list->state();
    if (state != db::DataSetState::Edit && state != db::DataSetState::Insert)
        return;
    try {
        m_list->post();
    } catch (const db::Error& e) {
        // Changed or deleted on another workstation: the window shows what is stored now. Any
        // other refusal keeps the input to be corrected.
        if (!db::isChangedElsewhere(e)) {
            showError(e);
        } else {
            showFailure(db::kChangedElsewhereText);
            m_list->cancel();
            ui::guarded(dialogs(), [&] { m_list->refresh(); });
        }
    }
}

void RequisitesWindow::add() {
    ui::guarded(dialogs(), [&] {
        openList();
        if (m_list->state() == db::DataSetState::Edit || m_list->state() == db::DataSetState::Insert)
            m_list->cancel();
        m_list->append();
    });
}

// "Удалить": at once, without a question.
void RequisitesWindow::removeCompany() {
    if (m_list->currentRow() < 0)
        return;
    ui::guarded(dialogs(), [&] {
        if (m_list->state() == db::DataSetState::Edit || m_list->state() == db::DataSetState::Insert)
            m_list->cancel();
        m_list->remove();
    });
}

void RequisitesWindow::showQrWarning() {
    auto text = [this](const char* field) { return m_edits.value(QString::fromLatin1(field))->text(); };
    const QStringList warnings = notices::paymentQrWarnings(text("nazvanie"), text("r_shet"), text("bank"),
                                                            text("bik"), text("k_shet"));
    m_qrWarning->setText(warnings.join(QLatin1Char('\n')));
    m_qrWarning->setVisible(!warnings.isEmpty());
}

void RequisitesWindow::followCurrentRow() {
    const int row = m_list->currentRow();
    m_selection.companyId = row < 0 ? 0 : m_list->value(row, QStringLiteral("id")).toInt();
}

// Closing discards an unsaved change and lets the notices read the requisites anew.
void RequisitesWindow::done(int result) {
    if (m_list->state() == db::DataSetState::Edit || m_list->state() == db::DataSetState::Insert)
        m_list->cancel();
    ui::guarded(dialogs(), [&] {
        db::DataSet& mainRequisites = workstation().requisites();
        if (mainRequisites.isOpen())
            mainRequisites.refresh();
        else
            mainRequisites.open();
    });
    WorkstationWindow::done(result);
}

} // namespace requisites
