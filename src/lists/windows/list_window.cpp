// Common part of the subscriber lists DisconnectedWindow and SubscriberListWindow.
#include "lists/windows/list_window.h"

#include "lists/core/list_filter.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/report/grid_print_layout.h"
#include "platform/report/ui/preview_dialog.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/whole_values.h"
#include "shell/core/workstation.h"

#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>

namespace lists {

namespace {

const QString kAccount = QStringLiteral("id_abonenta");
// The count of a list whose reading broke: the rows read are a part of the list.
const QString kIncompleteCountText = QStringLiteral("не менее %1 (список прочитан не полностью)");

QString gridSection(const QString& objectName, const QString& gridName) {
    return QStringLiteral("Form") + objectName.mid(5) + gridName; // "TForm14" -> "Form14DBGridEh1"
}

} // namespace

ListWindow::ListWindow(const shell::ShellContext& context, const Layout& layout)
    : shell::WorkstationWindow(context, layout.objectName, layout.caption), m_layout(layout) {
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    setCentredOnScreen(true);
    keepSize(layout.formNumber);
    m_list = std::make_unique<db::DataSet>(workstation().session());
    m_list->setKeyField(kAccount);
    // A list of the whole register shows its first screen first.
    m_list->setPageRows(db::kListPageRows);

    QVector<ui::GridColumn> columns;
    for (const shell::SettingsColumn& c : layout.columns) {
        ui::GridColumn column(c.field, c.title);
        column.checkMark = c.field == QLatin1String("otkl");
        columns << column;
    }
    m_grid = new ui::DbGrid(this);
    m_grid->setObjectName(layout.gridName);
    m_grid->setColumns(columns);
    // Every value reads whole (the grid scrolls rather than cut an amount, a date or a name),
    // except in the phone and notes column, which takes the room that is left.
    QStringList whole, dates;
    for (const ui::GridColumn& c : std::as_const(columns))
        if (c.field.startsWith(QLatin1String("data_")))
            dates << c.field;
        else if (c.field != QLatin1String("n_phone"))
            whole << c.field;
    ui::showWhole(*m_grid, whole, ui::GridColumn::Whole::Always, dates);
    ui::showWhole(*m_grid, {QStringLiteral("n_phone")}, ui::GridColumn::Whole::WhenRoom);
    m_grid->setDataSet(m_list.get());
    m_grid->setFitToWidth(true);
    m_count = new QLabel(QStringLiteral("0"), this);
    m_count->setObjectName(layout.countLabelName);
    followCount();

    connect(&workstation(), &shell::Workstation::subscribersChanged, this, &ListWindow::rereadAfterChange);
    connect(&workstation(), &shell::Workstation::settingsApplied, this, [this] {
        if (isVisible())
            applyColumnSettings();
    });
}

ListWindow::~ListWindow() {
    deleteWidgets();
}

void ListWindow::switchList(const QString& sql, const db::Params& params) {
    auto fresh = std::make_unique<db::DataSet>(workstation().session(), sql);
    fresh->setKeyField(kAccount);
    fresh->setPageRows(m_list->pageRows());
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        fresh->setParam(it.key(), it.value());
    // Throws when the statement cannot be bound, and the old list stays; the rows themselves are
    // read on a worker, and a read that fails is told by failed() when it would have come.
    fresh->open();
    const QVector<ui::GridColumn> columns = m_grid->columns();
    m_grid->setDataSet(fresh.get());
    m_grid->setColumns(columns);
    m_list = std::move(fresh);
    followCount();
    updateCount();
}

void ListWindow::followCount() {
    // The count grows with the pages read; a reading that broke is shown as "Ошибка" and the
    // count says the list is incomplete.
    connect(m_list.get(), &db::DataSet::rowsAppended, this, &ListWindow::updateCount);
    connect(m_list.get(), &db::DataSet::rowsReset, this, &ListWindow::updateCount);
    connect(m_list.get(), &db::DataSet::readStateChanged, this, &ListWindow::updateCount);
    ui::showFailuresOf(dialogs(), m_list.get(), &db::DataSet::failed, this);
}

void ListWindow::updateCount() {
    const int rows = m_list->isOpen() ? m_list->rowCount() : 0;
    m_count->setText(m_list->isOpen() && m_list->isBroken() ? kIncompleteCountText.arg(rows)
                                                            : QString::number(rows));
}

void ListWindow::refuseFilterValue() {
    dialogs().message(ui::kFailureCaption, kNotANumberText);
}

void ListWindow::applyColumnSettings() {
    shell::GridColumns::applyVisibility(*m_grid, m_layout.columns, workstationSettings());
}

void ListWindow::editCurrentSubscriber() {
    if (!m_list->isOpen() || m_list->currentRow() < 0)
        return;
    const qint64 account = m_list->fieldValue(kAccount).toLongLong();
    ui::guarded(dialogs(), [&] { workstation().requestSubscriberEdit(account); });
}

void ListWindow::rereadAfterChange(const QList<qint64>& accounts) {
    if (!isVisible() || !m_list->isOpen())
        return;
    // Just the rows of the accounts named, when the change names them.
    ui::guarded(dialogs(), [this, &accounts] {
        if (accounts.isEmpty())
            m_list->refresh();
        else
            m_list->refreshRows(accounts);
    });
    updateCount();
}

void ListWindow::printGrid(const QString& heading, const QFont& headingFont, const QFont& bodyFont,
                           double marginMm) {
    // Every row is printed, not only those read so far, from a snapshot that the preview lays
    // out and prints on a thread of its own.
    report::GridPrintDescription d;
    const bool read = ui::guarded(dialogs(), [this, &d] { d = m_grid->printDescription(); });
    updateCount();
    if (!read)
        return;
    d.heading = heading;
    d.headingFont = headingFont;
    d.bodyFont = bodyFont;
    d.landscape = true;
    d.marginsMm = QMarginsF(marginMm, marginMm, marginMm, marginMm);
    m_lastPrintout = std::make_shared<report::GridPrintLayout>(d);
    auto* preview = new report::ui::PreviewDialog(m_lastPrintout, this);
    preview->setObjectName(objectName() + QStringLiteral("Preview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    dialogs().showModal(preview);
}

void ListWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        ui::guarded(dialogs(), [this] { switchList(firstStatement()); });
        m_grid->restoreLayout(workstationSettings().file(),
                              gridSection(m_layout.objectName, m_layout.gridName), true);
        applyColumnSettings();
        updateCount();
    }
    const bool firstOpening =
        !event->spontaneous() && !ui::sizeKept(workstationSettings(), m_layout.formNumber);
    shell::WorkstationWindow::showEvent(event);
    // Opened for the first time on the workstation: as wide as the list's columns need.
    if (firstOpening)
        ui::sizeToColumns(*this, *m_grid);
}

void ListWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        m_grid->saveLayout(workstationSettings().file(), gridSection(m_layout.objectName, m_layout.gridName));
        m_list->close();
        updateCount();
    }
    shell::WorkstationWindow::hideEvent(event);
}

} // namespace lists
