// The overview OverviewWindow.
#include "accountbook/windows/overview_window.h"

#include "accountbook/windows/chart_page.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/files/safe_file.h"
#include "platform/spreadsheet/sheet_writer.h"
#include "platform/ui/background_job.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid_export.h"
#include "platform/ui/guarded.h"
#include "shell/core/workstation.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLabel>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace accountbook {

namespace {

// The bars of a chart drawn from the longest lists: the rest stays in the table.
constexpr int kMostBars = 15;

double roubles(const money::Money& m) {
    return m.toDouble();
}

QChart* newChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

void attach(QChart* chart, QAbstractBarSeries* series, const QStringList& categories, bool horizontal) {
    chart->addSeries(series);
    auto* names = new QBarCategoryAxis;
    names->append(categories);
    // Two years of months fit under the bars only standing upright.
    if (!horizontal && categories.size() > 12)
        names->setLabelsAngle(-90);
    auto* values = new QValueAxis;
    values->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(names, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(names);
    series->attachAxis(values);
    values->applyNiceNumbers();
    if (values->min() > 0)
        values->setMin(0);
}

QStringList monthLabels(const OverviewFigures& f) {
    QStringList out;
    for (const QDate& m : f.months)
        out << monthLabel(m);
    return out;
}

QChart* paymentsChart(const OverviewFigures& f) {
    QChart* chart = newChart(QStringLiteral("Платежи по месяцам, руб."));
    auto* series = new QStackedBarSeries;
    for (int p = 0; p < f.places.size(); ++p) {
        auto* set = new QBarSet(f.places[p]);
        for (const money::Money& m : f.paid[p])
            *set << roubles(m);
        series->append(set);
    }
    attach(chart, series, monthLabels(f), false);
    return chart;
}

QChart* areaChart(const QVector<DebtArea>& areas, const QString& title, bool withStreet) {
    QChart* chart = newChart(title);
    auto* series = new QHorizontalBarSeries;
    auto* set = new QBarSet(QStringLiteral("Долг руб."));
    QStringList names;
    // The largest at the top: a horizontal chart draws its first category at the bottom.
    for (int i = int(std::min<qsizetype>(areas.size(), kMostBars)) - 1; i >= 0; --i) {
        names << (withStreet ? areas[i].city + QStringLiteral(", ") + areas[i].street : areas[i].city);
        *set << roubles(areas[i].debt);
    }
    series->append(set);
    attach(chart, series, names, true);
    chart->legend()->hide();
    return chart;
}

QChart* debtorsChart(const OverviewFigures& f) {
    QChart* chart = newChart(QStringLiteral("Должники по числу неоплаченных месяцев"));
    auto* series = new QBarSeries;
    auto* set = new QBarSet(QStringLiteral("Должников"));
    QStringList names;
    for (const OwedMonths& o : f.debtorsByMonths) {
        names << owedMonthsLabel(o.months);
        *set << double(o.debtors);
    }
    series->append(set);
    series->setLabelsVisible(true);
    attach(chart, series, names, false);
    // Counts of debtors: whole numbers on the axis, never "0, 0, 1, 1".
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical))
        if (auto* values = qobject_cast<QValueAxis*>(axis)) {
            values->setMax(std::max(1.0, std::ceil(values->max())));
            values->setTickType(QValueAxis::TicksDynamic);
            values->setTickAnchor(0);
            values->setTickInterval(std::max(1.0, std::ceil(values->max() / 10)));
        }
    chart->legend()->hide();
    return chart;
}

QChart* collectionChart(const OverviewFigures& f) {
    // The months before the charge history began are estimates; the table says which.
    QString title = QStringLiteral("Собираемость: оплачено к начисленному, %");
    if (!f.months.isEmpty() && f.chargedIsEstimate(0))
        title += QStringLiteral(" (до %1 — оценка)").arg(f.historySince.toString(QStringLiteral("MM.yyyy")));
    QChart* chart = newChart(title);
    auto* series = new QBarSeries;
    auto* set = new QBarSet(QStringLiteral("Собираемость %"));
    for (int m = 0; m < f.months.size(); ++m)
        *set << f.collectionRate(m).value_or(0.0);
    series->append(set);
    attach(chart, series, monthLabels(f), false);
    chart->legend()->hide();
    return chart;
}

} // namespace

OverviewWindow::OverviewWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("OverviewWindow"), QStringLiteral("Сводка")) {
    m_city = new QComboBox(this);
    m_city->setObjectName(QStringLiteral("ComboBoxCity"));
    m_city->setMinimumContentsLength(20);
    auto* cityLabel = new QLabel(QStringLiteral("&Город:"), this);
    cityLabel->setBuddy(m_city);
    m_takenAt = new QLabel(this);
    m_takenAt->setObjectName(QStringLiteral("LabelDebtsTakenAt"));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabCharts"));
    const QList<QPair<QString, QString>> pages = {
        {QStringLiteral("Payments"), QStringLiteral("Платежи")},
        {QStringLiteral("DebtByCity"), QStringLiteral("Долг по городам")},
        {QStringLiteral("DebtByStreet"), QStringLiteral("Долг по улицам")},
        {QStringLiteral("Debtors"), QStringLiteral("Должники")},
        {QStringLiteral("Collection"), QStringLiteral("Собираемость")},
    };
    for (const auto& [name, title] : pages) {
        auto* page = new ChartPage(name, title, m_tabs);
        m_pages << page;
        m_tabs->addTab(page, title);
    }

    auto* print = new QPushButton(QStringLiteral("Печать"), this);
    print->setObjectName(QStringLiteral("ButtonPrint"));
    auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
    save->setObjectName(QStringLiteral("ButtonSave"));
    auto* exportButton = new QPushButton(ui::kExportCaption, this);
    exportButton->setObjectName(QStringLiteral("ButtonExport"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    setDefaultButton(close);

    auto* top = new QHBoxLayout;
    top->addWidget(cityLabel);
    top->addWidget(m_city);
    top->addStretch();
    top->addWidget(m_takenAt);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(print);
    buttons->addWidget(save);
    buttons->addWidget(exportButton);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    resize(1100, 760);

    // Ctrl+PgDown and Ctrl+PgUp turn the pages from anywhere in the window.
    const auto turn = [this](int by) {
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + by + m_tabs->count()) % m_tabs->count());
    };
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this), &QShortcut::activated, this,
            [turn] { turn(1); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this), &QShortcut::activated, this,
            [turn] { turn(-1); });

    connect(m_city, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int page) { showChart(page); });
    m_chartTimer = new QTimer(this);
    m_chartTimer->setSingleShot(true);
    m_chartTimer->setInterval(0);
    connect(m_chartTimer, &QTimer::timeout, this, &OverviewWindow::showNextChart);
    connect(print, &QPushButton::clicked, this, &OverviewWindow::printPage);
    connect(save, &QPushButton::clicked, this, &OverviewWindow::savePage);
    connect(exportButton, &QPushButton::clicked, this, &OverviewWindow::exportPage);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

OverviewWindow::~OverviewWindow() {
    if (m_taking) {
        // The taking is broken off (its transaction rolls back) rather than waited for.
        m_cancelTaking();
        m_taking->wait();
        delete m_taking;
    }
    deleteWidgets();
}

ChartPage* OverviewWindow::currentPage() const {
    return qobject_cast<ChartPage*>(m_tabs->currentWidget());
}

void OverviewWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        readCities();
        // Once the window is up: the figures are counted behind a progress window.
        QTimer::singleShot(0, this, [this] { refresh(); });
        // Never larger than the screen it opens on (a scaled display has less room).
        if (const QScreen* screen = this->screen()) {
            const QSize room = screen->availableGeometry().size() * 0.95;
            if (width() > room.width() || height() > room.height())
                resize(size().boundedTo(room));
        }
    }
    shell::WorkstationWindow::showEvent(event);
}

void OverviewWindow::readCities() {
    const QSignalBlocker quiet(m_city);
    const QVariant chosen = m_city->currentData();
    m_city->clear();
    m_city->addItem(QStringLiteral("Все города"));
    ui::guarded(dialogs(), [&] {
        for (const City& c : accountbook::readCities(workstation().session()))
            m_city->addItem(c.name, c.id);
    });
    const int again = m_city->findData(chosen);
    m_city->setCurrentIndex(again > 0 ? again : 0);
}

void OverviewWindow::refresh(bool takeAfter) {
    if (!isVisible())
        return;
    const QVariant city = m_city->currentData();
    const std::optional<int> cityId = city.isValid() ? std::optional<int>(city.toInt()) : std::nullopt;
    // Counted on a thread of its own with a connection of its own, made there too (a connection
    // takes a while on a loaded server), so that the windows keep painting and the work can be
    // cancelled; the workstation's session stays with the windows.
    const db::Session& session = workstation().session();
    OverviewFigures figures;
    // The progress window takes the keys while it is up; they come back where they were.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    ui::JobOutcome outcome = ui::JobOutcome::Failed;
    std::optional<QString> failure;
    try {
        outcome = ui::runJob(this, QStringLiteral("Сводка"), QStringLiteral("Подсчет сводки..."),
                             [&](ui::JobControl& job) {
                                 const std::unique_ptr<db::Session> reader = session.openReader();
                                 // "Отмена" breaks the statement off on the server.
                                 job.setInterrupt([cancel = reader->cancelHandle()] { cancel.cancel(); });
                                 const auto forget = qScopeGuard([&job] { job.setInterrupt({}); });
                                 if (job.cancelled())
                                     return false;
                                 try {
                                     figures = readOverview(*reader, cityId, 24, DebtsTaken::Kept);
                                 } catch (const errors::Failure&) {
                                     // A statement broken off by "Отмена" is no failure to tell.
                                     if (job.cancelled())
                                         return false;
                                     throw;
                                 }
                                 return !job.cancelled();
                             });
    } catch (const errors::Failure& e) {
        failure = ui::failureMessage(e);
    }
    activateWindow();
    if (focus && isAncestorOf(focus))
        focus->setFocus();
    if (failure)
        dialogs().message(ui::kFailureCaption, *failure);
    if (outcome != ui::JobOutcome::Done)
        return;
    // Figures taken later may have come for the city while these were read.
    if (m_shownCity != city || !m_figures.debtsTakenAt.isValid() ||
        figures.debtsTakenAt >= m_figures.debtsTakenAt)
        showFigures(figures);
    if (takeAfter)
        takeDebtsAnew();
}

void OverviewWindow::showFigures(const OverviewFigures& figures) {
    m_figures = figures;
    m_shownCity = m_city->currentData();
    showTakenAt();
    // The numbers at once; the charts one page at a time, the page shown first and every other
    // in a later turn of the event loop, so that no turn holds all five (each chart is laid out
    // with every label of its axes measured when its view takes it).
    m_pages[0]->showTable(paymentsTable(m_figures));
    m_pages[1]->showTable(debtByCityTable(m_figures));
    m_pages[2]->showTable(debtByStreetTable(m_figures));
    m_pages[3]->showTable(debtorsTable(m_figures));
    m_pages[4]->showTable(collectionTable(m_figures));
    m_chartDue.fill(true, m_pages.size());
    showChart(m_tabs->currentIndex());
    m_chartTimer->start();
}

QChart* OverviewWindow::chartOf(int page) const {
    switch (page) {
    case 0:
        return paymentsChart(m_figures);
    case 1:
        return areaChart(m_figures.debtByCity, QStringLiteral("Долг по городам, руб."), false);
    case 2:
        return areaChart(m_figures.debtByStreet, QStringLiteral("Долг по улицам, руб."), true);
    case 3:
        return debtorsChart(m_figures);
    default:
        return collectionChart(m_figures);
    }
}

void OverviewWindow::showChart(int page) {
    if (page < 0 || page >= m_chartDue.size() || !m_chartDue[page])
        return;
    m_chartDue[page] = false;
    m_pages[page]->setChart(chartOf(page));
}

void OverviewWindow::showNextChart() {
    const auto due = std::find(m_chartDue.begin(), m_chartDue.end(), true);
    if (due == m_chartDue.end())
        return;
    showChart(int(due - m_chartDue.begin()));
    // A timer, not a posted call: the loop dispatches a zero timer once per turn, after the
    // input and the painting that came meanwhile.
    if (std::find(m_chartDue.begin(), m_chartDue.end(), true) != m_chartDue.end())
        m_chartTimer->start();
}

void OverviewWindow::showTakenAt(const QString& note) {
    QString text =
        QStringLiteral("Долги и начисления на %1")
            .arg(m_figures.debtsTakenAt.toLocalTime().toString(QStringLiteral("HH:mm dd.MM.yyyy")));
    if (!note.isEmpty())
        text += QStringLiteral(", ") + note;
    m_takenAt->setText(text);
}

void OverviewWindow::takeDebtsAnew() {
    if (m_taking)
        return;
    const db::Session& session = workstation().session();
    const QVariant city = m_city->currentData();
    const std::optional<int> cityId = city.isValid() ? std::optional<int>(city.toInt()) : std::nullopt;
    // What the thread hands back; read on this thread once it has finished.
    struct Taken {
        OverviewFigures figures;
        QString failure;
        // The taker's connection is made on the thread; a cancel before it is made is seen
        // once it is, and one after breaks its statement off on the server.
        std::mutex lock;
        bool cancelled = false;
        std::optional<db::Session::CancelHandle> cancel;
    };
    auto taken = std::make_shared<Taken>();
    m_cancelTaking = [taken] {
        const std::lock_guard hold(taken->lock);
        taken->cancelled = true;
        if (taken->cancel)
            taken->cancel->cancel();
    };
    m_taking = QThread::create([&session, taken, cityId] {
        try {
            const std::unique_ptr<db::Session> taker = session.openReader();
            {
                const std::lock_guard hold(taken->lock);
                if (taken->cancelled)
                    return;
                taken->cancel = taker->cancelHandle();
            }
            takeOverviewDebts(*taker);
            taken->figures = readOverview(*taker, cityId, 24, DebtsTaken::Kept);
        } catch (const errors::Failure& e) {
            taken->failure = e.message();
        } catch (const std::exception& e) {
            taken->failure = QString::fromLocal8Bit(e.what());
        }
        const std::lock_guard hold(taken->lock);
        taken->cancel.reset();
    });
    connect(m_taking, &QThread::finished, this, [this, taken, city] {
        m_taking->deleteLater();
        m_taking = nullptr;
        m_cancelTaking = {};
        const auto arrive = [this, taken, city] {
            if (!taken->failure.isEmpty())
                showTakenAt(QStringLiteral("не пересчитаны: ") + taken->failure);
            else if (m_city->currentData() == city)
                showFigures(taken->figures);
            else
                refresh(false); // another city was chosen meanwhile: its figures as just taken
        };
        // A page being drawn keeps its chart until it is drawn.
        if (m_rendering)
            m_afterRendering = arrive;
        else
            arrive();
    });
    showTakenAt(QStringLiteral("пересчитываются…"));
    m_taking->start();
}

QString OverviewWindow::heading(const ChartPage* page) const {
    return QStringLiteral("%1 — %2, на %3")
        .arg(page->title(), m_city->currentText(), m_figures.today.toString(QStringLiteral("dd.MM.yyyy")));
}

void OverviewWindow::renderPage(ChartPage* page, QPaintDevice& device) {
    showChart(int(m_pages.indexOf(page)));
    m_rendering = true;
    page->render(device, heading(page));
    m_rendering = false;
    if (m_afterRendering)
        std::exchange(m_afterRendering, {})();
}

void OverviewWindow::printPage() {
    ChartPage* page = currentPage();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialogs().showModal(&dialog) != QDialog::Accepted)
        return;
    renderPage(page, printer);
}

void OverviewWindow::savePage() {
    ChartPage* page = currentPage();
    int chosen = 0;
    QString path = dialogs().saveFileAs(QStringLiteral("Сохранить диаграмму"),
                                        QStringLiteral("PDF (*.pdf)|*.pdf|Рисунок PNG (*.png)|*.png"),
                                        QString(), &chosen);
    if (path.isEmpty())
        return;
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("pdf") && suffix != QLatin1String("png")) {
        suffix = chosen == 1 ? QStringLiteral("png") : QStringLiteral("pdf");
        path += QLatin1Char('.') + suffix;
    }
    // Through the one writer of output files: a device, a FIFO or a link to one is refused, the
    // file is readable by its owner only and replaces an earlier one only when whole.
    files::SafeFile file(path);
    bool written = file.open();
    if (written && suffix == QLatin1String("png")) {
        QImage picture(page->chartView()->size().expandedTo(QSize(800, 500)) * 2, QImage::Format_RGB32);
        renderPage(page, picture);
        written = picture.save(&file, "PNG");
    } else if (written) {
        QPdfWriter pdf(&file);
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setTitle(heading(page));
        renderPage(page, pdf);
    }
    if (!written || !file.commit())
        dialogs().message(ui::kFailureCaption, file.errorText().isEmpty()
                                                   ? QStringLiteral("Не удалось записать файл %1").arg(path)
                                                   : file.errorText());
}

void OverviewWindow::exportPage() {
    ChartPage* page = currentPage();
    int chosen = 0;
    QString path = dialogs().saveFileAs(ui::kExportCaption, ui::kExportFilter, QString(), &chosen);
    if (path.isEmpty())
        return;
    std::optional<spreadsheet::SheetFormat> format = spreadsheet::formatOfFile(path);
    if (!format) {
        format = chosen == 1 ? spreadsheet::SheetFormat::Csv : spreadsheet::SheetFormat::Xlsx;
        path += spreadsheet::suffixOf(*format);
    }
    QString error;
    if (!spreadsheet::writeSheet(page->table(), path, *format, &error))
        dialogs().message(ui::kFailureCaption, error);
}

} // namespace accountbook
