// The debtors list DebtorsWindow.
#include "debts/windows/debtors_window.h"

#include "billing/clock.h"
#include "debts/core/debt_statements.h"
#include "notices/core/notice_print.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/report/grid_print_layout.h"
#include "platform/report/ui/preview_dialog.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/background_job.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/money_line_edit.h"
#include "platform/ui/whole_values.h"
#include "platform/ui/window_parts.h"
#include "shell/base/address_navigator.h"
#include "shell/base/grid_columns.h"
#include "shell/core/workstation.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <exception>
#include <optional>

namespace debts {

namespace {

const QString kGridSection = QStringLiteral("Form21DBGridEh1");
constexpr int kSizeForm = 21;

// The debtors grid's columns in the order the settings dialog lists them, with the footers:
// "Итого:" and the number of debtors, "Сумма:" and their total debt.
QVector<ui::GridColumn> debtorColumns() {
    QVector<ui::GridColumn> columns;
    for (const shell::SettingsColumn& s : shell::GridColumns::debtors()) {
        ui::GridColumn c(s.field, s.title);
        if (c.field == QLatin1String("otkl")) {
            c.checkMark = true;
            c.alignment = Qt::AlignCenter;
        } else if (c.field == QLatin1String("id_abonenta")) {
            c.footer = ui::FooterKind::Text;
            c.footerText = QStringLiteral("Итого:");
        } else if (c.field == QLatin1String("fio")) {
            c.footer = ui::FooterKind::Count;
        } else if (c.field == QLatin1String("data_zakld")) {
            c.footer = ui::FooterKind::Text;
            c.footerText = QStringLiteral("Сумма:");
        } else if (c.field == QLatin1String("xxx")) {
            c.footer = ui::FooterKind::Sum;
        }
        columns << c;
    }
    return columns;
}

} // namespace

DebtorsWindow::DebtorsWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm21"), QStringLiteral("Должники")) {
    db::Session& session = workstation().session();
    // The entrances follow the current street by its name; a click in a list narrows the debtors
    // and leaves the lists as they are.
    shell::AddressControls controls;
    controls.entranceGrid = QStringLiteral("DBGridEh5");
    m_address = new shell::AddressNavigator(session, shell::AddressListShape(), controls, this);
    m_debtors = std::make_unique<db::DataSet>(session, DebtorStatements::owing());
    m_debtors->setKeyField(QStringLiteral("id_abonenta"));
    // The debtors of the whole register show their first screen first.
    m_debtors->setPageRows(db::kListPageRows);
    followFailures();
    keepSize(kSizeForm);
    setSizeGripEnabled(true);
    buildControls();
}

DebtorsWindow::~DebtorsWindow() {
    deleteWidgets();
}

void DebtorsWindow::buildControls() {
    m_grid = new ui::DbGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setColumns(debtorColumns());
    // Names, addresses, amounts and the date read whole, the grid scrolling rather than cut one
    // (the date's column keeps the width its two-line title needs).
    ui::showWhole(*m_grid, {QStringLiteral("id_abonenta"), QStringLiteral("fio"), QStringLiteral("city"),
                            QStringLiteral("street"), QStringLiteral("n_dom_s_literoy"),
                            QStringLiteral("korpus"), QStringLiteral("n_kvartiri"),
                            QStringLiteral("n_kvartiri_liter"), QStringLiteral("n_phone"),
                            QStringLiteral("znachenie"), QStringLiteral("znachl"), QStringLiteral("ssumma"),
                            QStringLiteral("xxx"), QStringLiteral("e_mail"), QStringLiteral("data_zakld")});
    m_grid->setDataSet(m_debtors.get());

    m_today = new QLabel(this);
    m_today->setObjectName(QStringLiteral("Label1"));
    m_minimum = new ui::MoneyLineEdit(this);
    m_minimum->setObjectName(QStringLiteral("Edit3"));
    m_minimum->setToolTip(QStringLiteral("Введите сумму по которой будет осуществляться фильтрация"));
    QPushButton* choose = ui::pushButton(this, QStringLiteral("BitBtn3"), QStringLiteral("Выбрать"),
                                         QStringLiteral("Нажмите чтобы осуществить фильтрацию."));
    QPushButton* notices = ui::pushButton(this, QStringLiteral("BitBtn1"), QStringLiteral("Печать"),
                                          QStringLiteral("Нажмите для печати квитанций."));
    QPushButton* list = ui::pushButton(this, QStringLiteral("BitBtn2"), QStringLiteral("Печать"),
                                       QStringLiteral("Нажмите для печати списка должников."));
    // Enter in the minimum debt field filters.
    setDefaultButton(choose);

    auto* lists = new QWidget(this);
    auto* listLayout = new QVBoxLayout(lists);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_address->cityGrid(), 1);
    listLayout->addWidget(m_address->streetGrid(), 2);
    listLayout->addWidget(m_address->entranceGrid(), 2);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(lists);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(1, 3);

    auto* controls = new QGridLayout;
    controls->addWidget(m_today, 0, 0);
    controls->addWidget(new QLabel(QStringLiteral("Должники с суммой более"), this), 0, 1);
    controls->addWidget(m_minimum, 0, 2);
    controls->addWidget(new QLabel(QStringLiteral("рублей"), this), 0, 3);
    controls->addWidget(choose, 0, 4);
    controls->addWidget(new QLabel(QStringLiteral("Печатать квитанций"), this), 1, 1);
    controls->addWidget(notices, 1, 4);
    controls->addWidget(new QLabel(QStringLiteral("Печатать списка должников"), this), 2, 1);
    controls->addWidget(list, 2, 4);
    controls->setColumnStretch(5, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(controls);

    connect(m_address, &shell::AddressNavigator::cityChosen, this, &DebtorsWindow::cityClicked);
    connect(m_address, &shell::AddressNavigator::streetChosen, this, &DebtorsWindow::streetClicked);
    connect(m_address, &shell::AddressNavigator::entranceChosen, this, &DebtorsWindow::entranceClicked);
    connect(choose, &QPushButton::clicked, this, &DebtorsWindow::chooseMinimum);
    connect(notices, &QPushButton::clicked, this, &DebtorsWindow::printNotices);
    connect(list, &QPushButton::clicked, this, &DebtorsWindow::printList);
}

void DebtorsWindow::switchDebtors(const QString& sql, const db::Params& params, db::DataSet* master,
                                  const QStringList& link) {
    m_debtors = ui::showNewList(*m_grid, workstation().session(), sql, QStringLiteral("id_abonenta"), params,
                                master, link);
    followFailures();
}

void DebtorsWindow::followFailures() {
    // A reading that broke is shown as "Ошибка"; the footers say the list is incomplete.
    ui::showFailuresOf(dialogs(), m_debtors.get(), &db::DataSet::failed, this);
}

void DebtorsWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        settings::WorkstationSettings& s = workstationSettings();
        m_grid->restoreLayout(s.file(), kGridSection);
        shell::GridColumns::applyVisibility(*m_grid, shell::GridColumns::debtors(), s);
        try {
            m_address->lists().open();
        } catch (const db::Error& e) {
            showError(e);
        }
        // Each opening starts over.
        m_today->setText(QLocale().toString(billing::Clock::today(), QLocale::ShortFormat));
        m_minimum->setText(QStringLiteral("0"));
        try {
            switchDebtors(DebtorStatements::owing(), {}, nullptr, {});
        } catch (const db::Error& e) {
            showError(e);
        }
    }
    const bool firstOpening = !event->spontaneous() && !ui::sizeKept(workstationSettings(), kSizeForm);
    shell::WorkstationWindow::showEvent(event);
    // Opened for the first time on the workstation: as wide as the debtors' columns need.
    if (firstOpening)
        ui::sizeToColumns(*this, *m_grid);
}

void DebtorsWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        m_grid->saveLayout(workstationSettings().file(), kGridSection);
        m_debtors->close();
        m_address->lists().close();
    }
    shell::WorkstationWindow::hideEvent(event);
}

// A choice whose statement fails leaves the list as it was and says why.
void DebtorsWindow::cityClicked() {
    try {
        switchDebtors(DebtorStatements::ofCity(), {}, &m_address->lists().cities(), {QStringLiteral("city")});
    } catch (const db::Error& e) {
        showError(e);
    }
}

void DebtorsWindow::streetClicked() {
    try {
        switchDebtors(DebtorStatements::ofStreet(), {}, &m_address->lists().streets(),
                      {QStringLiteral("street")});
    } catch (const db::Error& e) {
        showError(e);
    }
}

void DebtorsWindow::entranceClicked() {
    try {
        switchDebtors(DebtorStatements::ofEntrance(), {}, &m_address->lists().entrances(),
                      {QStringLiteral("id_podezd")});
    } catch (const db::Error& e) {
        showError(e);
    }
}

void DebtorsWindow::chooseMinimum() {
    const std::optional<money::Money> minimum = parseMinimumDebt(m_minimum->text());
    if (!minimum) {
        dialogs().message(ui::kFailureCaption, minimumDebtMessage());
        return;
    }
    const DebtorQuery q = DebtorStatements::aboveMinimum(*minimum);
    try {
        switchDebtors(q.sql, q.params, nullptr, {});
    } catch (const db::Error& e) {
        showError(e);
    }
}

void DebtorsWindow::printNotices() {
    const QString path = notices::debtNoticeTemplatePath(workstation().reportDir());
    // Notices for every debtor, not only those read so far: the list read whole (by a worker) and
    // taken as it is shown. "Отмена" there leaves the list as it was, and nothing to say.
    db::DataSet::Snapshot debtors;
    try {
        if (!m_debtors->isOpen())
            throw notices::NoticeError(QStringLiteral("Список должников не прочитан"));
        debtors = m_debtors->snapshot();
    } catch (const db::Error& e) {
        if (e.sqlState() != db::DataSet::kCancelledState)
            showError(e);
        return;
    } catch (const notices::NoticeError& e) {
        noticeFailure(e, path);
        return;
    }
    // The template, the requisites and the laying out on a worker with a connection of its own,
    // behind the progress window; "Отмена" breaks its statements off.
    db::Session& session = workstation().session();
    std::optional<notices::NoticePrint> print;
    try {
        ui::runJob(this, windowTitle(), QStringLiteral("Подготовка квитанций…"), [&](ui::JobControl& job) {
            print = notices::prepareDebtNoticesApart(
                session, debtors, path,
                [&](int pid) {
                    job.setInterrupt([&session, pid] { notices::cancelNoticeStatements(session, pid); });
                },
                [&] { return job.cancelled(); });
            job.setInterrupt({});
            return print.has_value();
        });
    } catch (const notices::NoticeError& e) {
        noticeFailure(e, path);
        return;
    } catch (const db::Error& e) {
        showError(e);
        return;
    }
    if (!print)
        return;
    for (const QString& warning : std::as_const(print->warnings))
        dialogs().message(QStringLiteral("Внимание"), warning);
    showPreview(print->report->prepare(QStringLiteral("Квитанции должникам")),
                QStringLiteral("DebtNoticePreview"));
}

void DebtorsWindow::noticeFailure(const notices::NoticeError& e, const QString& templatePath) {
    // A template that is there but cannot be read is named with the reason.
    dialogs().message(ui::kFailureCaption, QFileInfo::exists(templatePath)
                                               ? e.message()
                                               : QStringLiteral("Отсутствует шаблон квитанций"));
}

void DebtorsWindow::printList() {
    // The grid as it stands: visible columns in their on-screen order, every row and its footer,
    // taken as a snapshot that the preview lays out and prints on a thread of its own.
    report::GridPrintDescription d;
    if (!ui::guarded(dialogs(), [this, &d] { d = m_grid->printDescription(); }))
        return;
    d.footerRows = {m_grid->shownColumns().footers};
    d.heading = windowTitle();
    d.landscape = true;
    d.marginsMm = QMarginsF(20, 20, 20, 20); // 0.7874 inch on every side
    // Names and addresses printed whole: columns as wide as their text, the font made smaller
    // when they are wider than the page together.
    d.optimalWidths = true;
    d.shrinkToFit = true;
    d.headingFont.setFamily(QStringLiteral("Times New Roman"));
    d.bodyFont.setFamily(QStringLiteral("Times New Roman"));
    showPreview(std::make_shared<report::GridPrintLayout>(d), QStringLiteral("DebtorsPreview"));
}

void DebtorsWindow::showPreview(std::shared_ptr<const report::PageSource> pages, const QString& name) {
    // Printing and saving as PDF from the preview report their failures like the window does.
    auto* preview = new report::ui::PreviewDialog(std::move(pages), this);
    preview->setObjectName(name);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    ui::Dialogs& d = dialogs();
    preview->setErrorReporter([&d](QWidget*, const QString& text) { d.message(ui::kFailureCaption, text); });
    preview->setSaveFileChooser([&d, preview](QWidget*) {
        return d.saveFile(QStringLiteral("Сохранить в PDF"), QStringLiteral("PDF (*.pdf)"),
                          preview->proposedFilePath());
    });
    d.showModal(preview);
}

} // namespace debts
