// The request journal: address navigation, filters, the context menu and the kept layout.
#include "requests/windows/journal_window.h"

#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/report/report.h"
#include "platform/ui/access_keys.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/tab_order.h"
#include "platform/ui/whole_values.h"
#include "platform/ui/window_parts.h"
#include "requests/core/request_statements.h"
#include "requests/core/work_orders.h"
#include "requests/windows/completion_dialog.h"
#include "requests/windows/work_order_preview.h"
#include "shell/base/address_navigator.h"
#include "shell/core/workstation.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace requests {

namespace {

// Settings section where the request grid's column layout is saved on hide and read back on show.
const QString kLayoutSection = QStringLiteral("Form40DBGridEh2");
// Key shared by keepSize in the constructor and sizeKept in showEvent, so the first-opening check
// looks at this window's own kept size.
constexpr int kSizeForm = 40;

// The settings keys ("CheckBoxsnast") that show or hide the list's columns.
const struct {
    // Settings key whose columnVisible value decides the column's visibility.
    int number;
    // Grid column it shows or hides; fio_sot and chto_sdelsno have no key, so only the restored
    // layout governs them.
    const char* field;
} kColumnKeys[] = {{65, "id_zayavki"},
                   {66, "status"},
                   {67, "data_vvoda"},
                   {68, "data_vipolneniya"},
                   {69, "city"},
                   {70, "street"},
                   {71, "n_dom_s_literoy"},
                   {72, "korpus"},
                   {73, "n_kvartiri"},
                   {74, "fio"},
                   {75, "text_zayavki"},
                   {91, "n_podezda"},
                   {101, "n_kvartiri_liter"}};

// Builds a grid bound to the data set, with the given columns, fitted to its width.
ui::DbGrid* grid(QWidget* parent, const QString& name, db::DataSet* dataSet,
                 const QVector<ui::GridColumn>& columns) {
    auto* g = new ui::DbGrid(parent);
    g->setObjectName(name);
    g->setDataSet(dataSet);
    g->setColumns(columns);
    g->setFitToWidth(true);
    return g;
}

} // namespace

// The constructor body creates both lists before build(), because build() binds the grid and the
// executor box to them.
RequestJournalWindow::RequestJournalWindow(const shell::ShellContext& context, CompletionDialog* completion,
                                           RequestTextEditor* editor)
    : shell::WorkstationWindow(context, QStringLiteral("TForm40"), QStringLiteral("Просмотр заявок")),
      m_completion(completion), m_editor(editor), m_book(context.workstation.session()) {
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    keepSize(kSizeForm);
    db::Session& s = workstation().session();
    // Keyed by id_zayavki; printSelected reads the grid's selected keys back as request ids.
    m_requests = db::keyedList(s, sql::kJournalInitial, QStringLiteral("id_zayavki"));
    m_employees = db::keyedList(s, sql::kEmployeesForFilter, QStringLiteral("id_sotrudnika"));
    build();
    // Both dialogs change the request under the list.
    connect(m_completion, &CompletionDialog::requestChanged, this, &RequestJournalWindow::rereadRequests);
    // Any close of the editor, saved or not, rereads the list.
    connect(m_editor, &RequestTextEditor::closed, this, &RequestJournalWindow::rereadRequests);
}

RequestJournalWindow::~RequestJournalWindow() {
    deleteWidgets();
}

void RequestJournalWindow::build() {
    QVector<ui::GridColumn> columns{{QStringLiteral("id_zayavki"), QStringLiteral("№ заявки")},
                                    {QStringLiteral("status"), QStringLiteral("Отметка о выполнении")},
                                    {QStringLiteral("data_vvoda"), QStringLiteral("Дата ввода")},
                                    {QStringLiteral("data_vipolneniya"), QStringLiteral("Дата выполнения")},
                                    {QStringLiteral("city"), QStringLiteral("Город")},
                                    {QStringLiteral("street"), QStringLiteral("Улица")},
                                    {QStringLiteral("n_dom_s_literoy"), QStringLiteral("Дом")},
                                    {QStringLiteral("korpus"), QStringLiteral("Корпус")},
                                    {QStringLiteral("n_podezda"), QStringLiteral("Подъезд")},
                                    {QStringLiteral("n_kvartiri"), QStringLiteral("Квартира")},
                                    {QStringLiteral("n_kvartiri_liter"), QStringLiteral("Литера квартиры")},
                                    {QStringLiteral("fio"), QStringLiteral("ФИО абонента")},
                                    {QStringLiteral("text_zayavki"), QStringLiteral("Текст заявки")},
                                    {QStringLiteral("fio_sot"), QStringLiteral("ФИО исполнителя")},
                                    {QStringLiteral("chto_sdelsno"), QStringLiteral("Что сделано")}};
    // Index 1 is the status column, shown as a check mark.
    columns[1].checkMark = true;
    m_requestGrid = grid(this, QStringLiteral("DBGridEh2"), m_requests.get(), columns);
    // Numbers, dates and addresses read whole, the grid scrolling rather than cut one; the texts
    // of the requests read whole where the grid has room for them, and share what is left where
    // it has not.
    ui::showWhole(*m_requestGrid,
                  {QStringLiteral("id_zayavki"), QStringLiteral("city"), QStringLiteral("street"),
                   QStringLiteral("n_dom_s_literoy"), QStringLiteral("korpus"), QStringLiteral("n_podezda"),
                   QStringLiteral("n_kvartiri"), QStringLiteral("n_kvartiri_liter"), QStringLiteral("fio"),
                   QStringLiteral("fio_sot")},
                  ui::GridColumn::Whole::Always,
                  {QStringLiteral("data_vvoda"), QStringLiteral("data_vipolneniya")});
    ui::showWhole(*m_requestGrid, {QStringLiteral("text_zayavki"), QStringLiteral("chto_sdelsno")},
                  ui::GridColumn::Whole::WhenRoom);
    // Several rows can be selected at once; printSelected prints them as a table.
    m_requestGrid->setMultiSelect(true);
    m_requestGrid->setFooter(QStringLiteral("id_zayavki"), ui::FooterKind::Count);
    // The status column's footer shows this word next to the count in the number column's footer.
    m_requestGrid->setFooter(QStringLiteral("status"), ui::FooterKind::Text, QStringLiteral("заявок"));

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(buildAddressPanel());
    splitter->addWidget(m_requestGrid);
    // Only the grid (index 1) takes extra width; the address panel keeps its own, at least 200.
    splitter->setStretchFactor(1, 1);

    auto* top = new QVBoxLayout(this);
    // The splitter takes all spare height; the filter panel keeps its natural height.
    top->addWidget(splitter, 1);
    top->addWidget(buildFilterPanel());
    // The address lists stand left of the journal, the filters below both.
    ui::setTabOrder({m_address->cityGrid(), m_address->streetGrid(), m_address->entranceGrid(),
                     m_address->apartmentBox(), m_requestGrid, m_number});
    // Must come after the grid exists, since it sets the grid's context menu policy.
    buildMenu();
}

QWidget* RequestJournalWindow::buildAddressPanel() {
    auto* panel = new QWidget(this);
    // The entrances follow the current street by its name; a click in the city or street grid
    // makes them follow the city, or the street by its name. A choice whose entrance statement
    // fails leaves the lists as they are.
    shell::AddressListShape shape;
    shape.apartments = true;
    shell::AddressControls controls;
    controls.entrancesFollowCity = true;
    controls.entrancesFollowStreet = shell::EntranceLink::StreetName;
    controls.apartmentShown = QStringLiteral("nlk");
    m_address = new shell::AddressNavigator(workstation().session(), shape, controls, panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // The three address grids share the panel's height equally; the label and apartment box keep
    // their natural size.
    layout->addWidget(m_address->cityGrid(), 1);
    layout->addWidget(m_address->streetGrid(), 1);
    layout->addWidget(m_address->entranceGrid(), 1);
    layout->addWidget(ui::namedLabel(panel, QStringLiteral("Label8"), QStringLiteral("Квартира")));
    layout->addWidget(m_address->apartmentBox());
    panel->setMinimumWidth(200);

    // A choice whose statement fails leaves the lists as they are and is said.
    auto guarded = [this](void (RequestJournalWindow::*handler)()) {
        // The member pointer is captured by value, so one wrapper serves all three address
        // signals.
        return [this, handler] { ui::guarded(dialogs(), [&] { (this->*handler)(); }); };
    };
    connect(m_address, &shell::AddressNavigator::cityChosen, this,
            guarded(&RequestJournalWindow::onCityClicked));
    connect(m_address, &shell::AddressNavigator::streetChosen, this,
            guarded(&RequestJournalWindow::onStreetClicked));
    connect(m_address, &shell::AddressNavigator::entranceChosen, this,
            guarded(&RequestJournalWindow::onEntranceClicked));
    // Not wrapped: onApartmentChosen only calls showRequests, which catches db::Error itself.
    connect(m_address, &shell::AddressNavigator::apartmentChosen, this,
            &RequestJournalWindow::onApartmentChosen);
    return panel;
}

QWidget* RequestJournalWindow::buildFilterPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("FilterPanel"));
    addColorPanel(panel);
    m_number = new QLineEdit(panel);
    m_number->setObjectName(QStringLiteral("Edit1"));
    // Only digits can be typed; an empty box is still possible and findByNumber ignores it.
    ui::KeyFilter::install(m_number, ui::KeyFilter::Keys::Digits);
    auto* find = ui::pushButton(panel, QStringLiteral("BitBtn1"), QStringLiteral("ОК"));
    m_employeeBox = new ui::DbLookupCombo(panel);
    m_employeeBox->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
    // Keyed by id_sotrudnika, which applyFilter reads back with currentKey.
    m_employeeBox->setLookup(m_employees.get(), QStringLiteral("id_sotrudnika"), QStringLiteral("tex"));
    m_from = new ui::DbDateEdit(panel);
    m_from->setObjectName(QStringLiteral("DBDateTimeEditEh1"));
    m_to = new ui::DbDateEdit(panel);
    m_to->setObjectName(QStringLiteral("DBDateTimeEditEh2"));
    m_status = new QComboBox(panel);
    m_status->setObjectName(QStringLiteral("ComboBox1"));
    // Editable, so a typed status can be used; applyFilter sends currentText, typed, chosen or
    // empty.
    m_status->setEditable(true);
    m_status->addItems({JournalFilter::openStatusText(), JournalFilter::doneStatusText()});
    // Starts with no status chosen, so the status filter is empty until one is picked or typed.
    m_status->setCurrentIndex(-1);
    auto* apply = ui::pushButton(panel, QStringLiteral("BitBtn6"), QStringLiteral("ОК"));
    auto* resetButton = ui::pushButton(panel, QStringLiteral("Button1"), QStringLiteral("Сброс"));

    auto* g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(ui::namedLabel(panel, QStringLiteral("Label1"), QStringLiteral("№ заявки")), 0, 0);
    g->addWidget(m_number, 1, 0);
    g->addWidget(find, 1, 1);
    g->addWidget(ui::namedLabel(panel, QStringLiteral("Label5"), QStringLiteral("Исполнитель")), 0, 2);
    g->addWidget(m_employeeBox, 1, 2);
    // The date label spans columns 3 to 6, over both "от" and "до" fields.
    g->addWidget(ui::namedLabel(panel, QStringLiteral("Label3"), QStringLiteral("Дата ввода")), 0, 3, 1, 4);
    g->addWidget(ui::namedLabel(panel, QStringLiteral("Label9"), QStringLiteral("от ")), 1, 3);
    g->addWidget(m_from, 1, 4);
    g->addWidget(ui::namedLabel(panel, QStringLiteral("Label4"), QStringLiteral("до")), 1, 5);
    g->addWidget(m_to, 1, 6);
    g->addWidget(ui::namedLabel(panel, QStringLiteral("Label2"), QStringLiteral("Статус заявки")), 0, 7);
    g->addWidget(m_status, 1, 7);
    g->addWidget(apply, 1, 8);
    g->addWidget(resetButton, 1, 9);
    g->setColumnStretch(2, 2);
    g->setColumnStretch(7, 1);

    connect(find, &QPushButton::clicked, this, &RequestJournalWindow::findByNumber);
    // Enter applies the filter panel; in the number box it finds the number.
    setDefaultButton(apply);
    setEnterButton(m_number, find);
    connect(apply, &QPushButton::clicked, this, &RequestJournalWindow::applyFilter);
    connect(resetButton, &QPushButton::clicked, this, &RequestJournalWindow::reset);
    return panel;
}

void RequestJournalWindow::buildMenu() {
    m_menu = new QMenu(this);
    // The order of the add calls is the order of the menu; each action gets an object name and its
    // handler.
    auto add = [this](const QString& name, const QString& text, void (RequestJournalWindow::*handler)()) {
        QAction* a = m_menu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, handler);
    };
    add(QStringLiteral("N2"), QStringLiteral("Отметка о выполненнии"),
        &RequestJournalWindow::completeCurrent);
    add(QStringLiteral("N1"), QStringLiteral("Печать наряда на работу"), &RequestJournalWindow::printCurrent);
    add(QStringLiteral("N5"), QStringLiteral("Печать выделенных нарядов в виде таблицы"),
        &RequestJournalWindow::printSelected);
    add(QStringLiteral("N6"), QStringLiteral("Редактирование наряда"), &RequestJournalWindow::editCurrent);
    m_menu->addSeparator();
    add(QStringLiteral("N3"), QStringLiteral("Удалить"), &RequestJournalWindow::deleteCurrent);
    // Called after the last action is added, so every item is marked.
    ui::markAccessKeys(m_menu);
    m_requestGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_requestGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_requestGrid->viewport()->mapToGlobal(pos)); });
}

void RequestJournalWindow::open() {
    // Shown modally through the dialogs service.
    dialogs().showModal(this);
}

void RequestJournalWindow::applyColumnVisibility() {
    const settings::WorkstationSettings& s = workstation().settings();
    // Runs after restoreLayout in showEvent, so each keyed column's visibility comes from its
    // settings key, not the saved layout.
    for (const auto& [number, field] : kColumnKeys)
        m_requestGrid->setColumnVisible(QString::fromLatin1(field), s.columnVisible(number));
}

void RequestJournalWindow::showEvent(QShowEvent* event) {
    // Qt marks shows and hides that come from the window system (such as restoring from minimized)
    // as spontaneous; those neither reload the layout nor reread the lists.
    if (!event->spontaneous()) {
        m_requestGrid->restoreLayout(workstation().settings().file(), kLayoutSection);
        applyColumnVisibility();
        // The lists stay as they are; the operator can reset them.
        ui::guarded(dialogs(), [&] {
            // Each list is read again (opened the first time).
            m_address->lists().refresh();
            m_employees->refresh();
            // open runs the last statement the list was given, kJournalInitial until a filter,
            // number or address click replaces it.
            m_requests->open();
        });
    }
    // True only on a show from the application when nothing is kept yet under kSizeForm; it is
    // worked out before the base class handles the show.
    const bool firstOpening = !event->spontaneous() && !ui::sizeKept(workstationSettings(), kSizeForm);
    ui::BaseWindow::showEvent(event);
    // Opened for the first time on the workstation: as wide as the journal's columns need.
    if (firstOpening)
        ui::sizeToColumns(*this, *m_requestGrid);
}

void RequestJournalWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        // Saved on each hide from the application, so the next show restores the widths and order
        // left here.
        m_requestGrid->saveLayout(workstation().settings().file(), kLayoutSection);
        // The request list keeps its statement and is read again when the journal is next shown.
        m_requests->close();
        m_address->lists().close();
        m_employees->close();
    }
    ui::BaseWindow::hideEvent(event);
}

void RequestJournalWindow::showRequests(const std::optional<RequestListStatement>& statement) {
    try {
        // Closed first, so an empty optional leaves the list closed and the grid empty.
        m_requests->close();
        if (!statement)
            return;
        m_requests->setSelectSql(statement->sql);
        // Clearing the old parameters keeps one statement's values (say id_abonenta) from staying
        // on a statement that names others.
        m_requests->clearParams();
        for (auto it = statement->params.constBegin(); it != statement->params.constEnd(); ++it)
            m_requests->setParam(it.key(), it.value());
        m_requests->open();
    } catch (const db::Error& e) {
        // A list that failed while opening is closed, so no partial result is shown.
        m_requests->close();
        showError(e);
    }
}

void RequestJournalWindow::rereadRequests() {
    try {
        // Only an open list is reread: one closed by a failed or empty showRequests, or by
        // hideEvent, stays closed when the dialogs signal.
        if (m_requests->isOpen())
            m_requests->refresh();
    } catch (const db::Error& e) {
        m_requests->close();
        showError(e);
    }
}

// The entrance list has followed the clicked city or street; the requests follow it too.
void RequestJournalWindow::onCityClicked() {
    // The city list's current row gives the city value, used as both the column read and the
    // parameter name.
    showRequestsOfCurrent(m_address->lists().cities(), QStringLiteral("city"), sql::kRequestsOfCity);
}

void RequestJournalWindow::onStreetClicked() {
    showRequestsOfCurrent(m_address->lists().streets(), QStringLiteral("street"), sql::kRequestsOfStreet);
}

void RequestJournalWindow::onEntranceClicked() {
    showRequestsOfCurrent(m_address->lists().entrances(), QStringLiteral("id_podezd"),
                          sql::kRequestsOfEntrance);
}

// The requests whose :field is the list's current row's value of the same column.
void RequestJournalWindow::showRequestsOfCurrent(const db::DataSet& list, const QString& field,
                                                 const QString& statement) {
    // No current row (-1) leaves the request list as it is.
    const int row = list.currentRow();
    if (row < 0)
        return;
    // For example, after a street click with street "X" in the current row, kRequestsOfStreet runs
    // with the parameter street = "X".
    showRequests(RequestListStatement{statement, {{field, list.value(row, field)}}});
}

void RequestJournalWindow::onApartmentChosen(const QVariant& account) {
    // The account from the apartment box becomes the id_abonenta parameter.
    showRequests(RequestListStatement{sql::kRequestsOfApartment, {{QStringLiteral("id_abonenta"), account}}});
}

void RequestJournalWindow::findByNumber() {
    // An empty box changes nothing; the list keeps what it shows.
    if (m_number->text().isEmpty())
        return;
    // If byNumber yields no statement, showRequests leaves the list closed and empty.
    showRequests(JournalFilter::byNumber(m_number->text()));
}

void RequestJournalWindow::applyFilter() {
    RequestFilter f;
    // An invalid key means no executor is chosen, so the filter's employee stays unset.
    if (const QVariant employee = m_employeeBox->currentKey(); employee.isValid())
        f.employee = employee.toLongLong();
    f.status = m_status->currentText();
    // A null date leaves that end of the entry-date range open.
    f.from = m_from->nullableDate();
    f.to = m_to->nullableDate();
    showRequests(JournalFilter::filtered(f));
}

void RequestJournalWindow::reset() {
    m_from->setNull();
    m_to->setNull();
    m_status->setCurrentIndex(-1);
    m_status->clearEditText();
    m_employeeBox->setCurrentKey(QVariant());
    m_number->clear();
    // Every filter input is cleared first, then the after-reset statement runs with no parameters.
    showRequests(RequestListStatement{sql::kJournalAfterReset, {}});
}

std::optional<int> RequestJournalWindow::currentRequest() const {
    // A closed list counts as having no current row.
    const int row = m_requests->isOpen() ? m_requests->currentRow() : -1;
    if (row < 0)
        return std::nullopt;
    // The key is read as a 64-bit number and narrowed to int.
    return int(m_requests->value(row, QStringLiteral("id_zayavki")).toLongLong());
}

void RequestJournalWindow::completeCurrent() {
    if (const auto id = currentRequest())
        m_completion->openFor(*id);
}

void RequestJournalWindow::editCurrent() {
    if (const auto id = currentRequest())
        m_editor->openFor(*id);
}

void RequestJournalWindow::printCurrent() {
    const auto id = currentRequest();
    if (!id)
        return;
    report::Report report;
    // guarded returns false once the failure has been reported, so no preview of an unfinished
    // report is shown.
    if (!ui::guarded(dialogs(), [&] {
            WorkOrders(workstation().session(), workstation().appDir()).workOrder(*id, report);
        }))
        return;
    showWorkOrderPreview(report, dialogs(), this);
}

void RequestJournalWindow::printSelected() {
    QList<int> ids;
    // The selected keys are id_zayavki values, the column the request list is keyed by.
    for (const QVariant& key : m_requestGrid->selectedKeys())
        ids << int(key.toLongLong());
    if (ids.isEmpty())
        return;
    report::Report report;
    if (!ui::guarded(dialogs(),
                     [&] { WorkOrders(workstation().session(), workstation().appDir()).table(ids, report); }))
        return;
    showWorkOrderPreview(report, dialogs(), this);
    // The selection is cleared only after a preview; a failed build keeps it so the same rows can
    // be printed again.
    m_requestGrid->clearSelection();
}

void RequestJournalWindow::deleteCurrent() {
    const auto id = currentRequest();
    if (!id)
        return;
    // A failed delete is reported and leaves the list as it is.
    if (!ui::guarded(dialogs(), [&] { m_book.remove(*id); }))
        return;
    // Rereads so the deleted request leaves the grid, if the list is open.
    rereadRequests();
}

} // namespace requests
