// The print preview window.
#include "platform/report/ui/preview_dialog.h"

#include "platform/report/page_painter.h"
#include "platform/report/report.h"
#include "platform/report/ui/page_view.h"
#include "platform/report/ui/print_queue.h"
#include "platform/ui/background_job.h"
#include "platform/ui/modal_loop.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>
#include <mutex>

namespace report::ui {

namespace {

// The buttons are flat until hovered, and each gets an object name and a tooltip.
QToolButton* button(QWidget* parent, const QString& name, const QString& text, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

// The pages one thread at a time: a PDF or a print is laid out on a thread of its own while the
// preview goes on laying out the pages it shows, and the layout keeps caches of its own.
class OneAtATime : public PageSource {
public:
    // Every call is serialized on one mutex, so the preview's own page requests and a PDF or print
    // job on another thread never reach the wrapped source at the same time.
    explicit OneAtATime(std::shared_ptr<const PageSource> source) : m_source(std::move(source)) {}
    int pageCount() const override {
        const std::lock_guard lock(m_mutex);
        return m_source->pageCount();
    }
    QPageLayout pageLayout() const override {
        const std::lock_guard lock(m_mutex);
        return m_source->pageLayout();
    }
    PageDisplayList page(int index) const override {
        const std::lock_guard lock(m_mutex);
        return m_source->page(index);
    }
    QString title() const override {
        const std::lock_guard lock(m_mutex);
        return m_source->title();
    }

private:
    std::shared_ptr<const PageSource> m_source;
    // The mutex is mutable so the const overrides can lock it.
    mutable std::mutex m_mutex;
};

// A null source stays null instead of being wrapped, so the dialog's checks for a missing source
// still work.
std::shared_ptr<const PageSource> oneAtATime(std::shared_ptr<const PageSource> source) {
    if (!source)
        return source;
    return std::make_shared<OneAtATime>(std::move(source));
}

} // namespace

// The dialog keeps only the wrapped source. The page view and every job get this same pointer, so
// all page layout passes through one lock.
PreviewDialog::PreviewDialog(std::shared_ptr<const PageSource> source, QWidget* parent)
    : QDialog(parent), m_source(oneAtATime(std::move(source))) {
    setObjectName(QStringLiteral("PreviewDialog"));
    // An empty title gives the plain caption without a suffix.
    setWindowTitle(m_source && !m_source->title().isEmpty()
                       ? QStringLiteral("Предварительный просмотр - %1").arg(m_source->title())
                       : QStringLiteral("Предварительный просмотр"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    auto* printButton =
        button(this, QStringLiteral("printButton"), QStringLiteral("Печать"), QStringLiteral("Печать"));
    auto* pdfButton =
        button(this, QStringLiteral("pdfButton"), QStringLiteral("PDF"), QStringLiteral("Сохранить в PDF"));
    auto* firstButton =
        button(this, QStringLiteral("firstButton"), QStringLiteral("|<"), QStringLiteral("Первая страница"));
    auto* prevButton = button(this, QStringLiteral("prevButton"), QStringLiteral("<"),
                              QStringLiteral("Предыдущая страница"));
    auto* nextButton =
        button(this, QStringLiteral("nextButton"), QStringLiteral(">"), QStringLiteral("Следующая страница"));
    auto* lastButton = button(this, QStringLiteral("lastButton"), QStringLiteral(">|"),
                              QStringLiteral("Последняя страница"));
    auto* closeButton =
        button(this, QStringLiteral("closeButton"), QStringLiteral("Закрыть"), QStringLiteral("Закрыть"));

    m_view = new PageView(this);
    m_view->setObjectName(QStringLiteral("pageView"));
    m_view->setSource(m_source);

    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    // The spin box is one-based and runs 1..count. With no pages it runs 0..1 so it can show 0.
    m_pageBox->setRange(m_view->pageCount() ? 1 : 0, std::max(1, m_view->pageCount()));
    m_pageCount = new QLabel(QStringLiteral("из %1").arg(m_view->pageCount()), this);
    m_pageCount->setObjectName(QStringLiteral("pageCountLabel"));

    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("zoomBox"));
    // Each entry carries its zoom factor as item data. The two fitted entries carry -1 and -2,
    // which applyZoomChoice turns into a computed zoom.
    for (int percent : {25, 50, 75, 100, 125, 150, 200, 300})
        m_zoom->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    m_zoom->addItem(QStringLiteral("По ширине"), -1.0);
    m_zoom->addItem(QStringLiteral("Страница целиком"), -2.0);
    // Index 3 is 100 %. It is chosen before the zoom box is connected below, so no zoom change is
    // applied while the dialog is built.
    m_zoom->setCurrentIndex(3);

    auto* bar = new QHBoxLayout;
    bar->addWidget(printButton);
    bar->addWidget(pdfButton);
    bar->addSpacing(16);
    bar->addWidget(firstButton);
    bar->addWidget(prevButton);
    bar->addWidget(m_pageBox);
    bar->addWidget(m_pageCount);
    bar->addWidget(nextButton);
    bar->addWidget(lastButton);
    bar->addSpacing(16);
    bar->addWidget(m_zoom);
    bar->addStretch(1);
    bar->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);

    connect(printButton, &QToolButton::clicked, this, [this] { print(); });
    connect(pdfButton, &QToolButton::clicked, this, [this] { savePdf(); });
    connect(closeButton, &QToolButton::clicked, this, &QDialog::accept);
    connect(firstButton, &QToolButton::clicked, this, [this] { m_view->goToPage(0); });
    // Previous and next rely on goToPage clamping the index, so they do nothing past the first or
    // last page.
    connect(prevButton, &QToolButton::clicked, this, [this] { m_view->goToPage(m_view->currentPage() - 1); });
    connect(nextButton, &QToolButton::clicked, this, [this] { m_view->goToPage(m_view->currentPage() + 1); });
    connect(lastButton, &QToolButton::clicked, this, [this] { m_view->goToPage(m_view->pageCount() - 1); });
    // The comparison keeps the view from jumping back to the top of the page it is already on.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (page - 1 != m_view->currentPage())
            m_view->goToPage(page - 1);
    });
    // Each change of page in the view is shown in the spin box.
    connect(m_view, &PageView::currentPageChanged, this, &PreviewDialog::updatePageControls);
    connect(m_zoom, &QComboBox::currentIndexChanged, this, &PreviewDialog::applyZoomChoice);

    // The keys of a viewer: pages, printing, saving and zoom, wherever the focus is in the window.
    const auto key = [this](const QKeySequence& sequence, auto slot) {
        // Each shortcut belongs to the dialog and uses Qt's default window context, so it fires
        // wherever the focus is inside the window.
        auto* shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::Key_PageDown), [this] { m_view->goToPage(m_view->currentPage() + 1); });
    key(QKeySequence(Qt::Key_PageUp), [this] { m_view->goToPage(m_view->currentPage() - 1); });
    key(QKeySequence(Qt::Key_Home), [this] { m_view->goToPage(0); });
    key(QKeySequence(Qt::Key_End), [this] { m_view->goToPage(m_view->pageCount() - 1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { print(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { savePdf(); });
    // Plus with and without Ctrl, and Ctrl+= for layouts where plus needs Shift, all zoom in.
    for (const QKeySequence& in : {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                                   QKeySequence(Qt::CTRL | Qt::Key_Equal)})
        key(in, [this] { stepZoom(+1); });
    for (const QKeySequence& out : {QKeySequence(Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::Key_Minus)})
        key(out, [this] { stepZoom(-1); });
    // The tooltips are set again, now naming the keys bound above.
    printButton->setToolTip(QStringLiteral("Печать (Ctrl+P)"));
    pdfButton->setToolTip(QStringLiteral("Сохранить в PDF (Ctrl+S)"));
    firstButton->setToolTip(QStringLiteral("Первая страница (Home)"));
    prevButton->setToolTip(QStringLiteral("Предыдущая страница (PgUp)"));
    nextButton->setToolTip(QStringLiteral("Следующая страница (PgDn)"));
    lastButton->setToolTip(QStringLiteral("Последняя страница (End)"));
    m_zoom->setToolTip(QStringLiteral("Масштаб (+ и −)"));
    m_view->setFocus();

    // The file chooser and both message boxes are held as replaceable functions that savePdf and
    // printOn call through. When one is unset, that step is skipped: no file is chosen, or no
    // message is shown.
    m_chooseFile = [this](QWidget* parent) {
        return ::ui::chooseSaveFile(parent, QStringLiteral("Сохранить в PDF"), proposedFilePath(),
                                    QStringLiteral("Документ PDF (*.pdf)"));
    };
    m_reportError = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ошибка"), text, QMessageBox::Ok, parent);
        ::ui::execModal(box);
    };
    m_reportNotice = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Внимание"), text, QMessageBox::Ok, parent);
        ::ui::execModal(box);
    };
    // The spin box starts on page 1, or 0 when there are no pages, before the view reports any
    // scroll.
    updatePageControls(0);
    fitTheScreen();
}

// The window takes the screen's height (less a margin for the desktop's panels and the title bar)
// and the width of a page at 100 % where the screen has room for it; never more than the screen.
void PreviewDialog::fitTheScreen() {
    const QWidget* anchor = parentWidget() ? parentWidget()->window() : nullptr;
    // The screen of the parent's top-level window is preferred, and the dialog's own screen is
    // used otherwise. With no screen at all the size is left as it is.
    QScreen* screen = anchor && anchor->screen() ? anchor->screen() : this->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The frame the window system adds is not known before the window is shown.
    const int width = room.width() - 32, height = room.height() - 64;
    int wanted = width;
    if (m_source) {
        const QSizeF mm = m_source->pageLayout().fullRect(QPageLayout::Millimeter).size();
        // This is the page width at 100 % on this screen plus 80 px around it. For example, A4 at
        // 96 dpi gives 794 + 80 = 874 px.
        wanted = int(mm.width() * logicalDpiX() / 25.4) + 80;
    }
    // The width is the wanted width capped by the room, but at least 480 px where the room allows.
    // The height is always the room's height less 64. For example, a 1366×728 room gives 874×664
    // for A4.
    resize(std::max(std::min(wanted, width), std::min(480, width)), std::max(height, std::min(360, height)));
}

void PreviewDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window takes the keyboard as it opens. Without this, on an X display with no window
    // manager (or one that keeps the focus where it was) the keys stay with the window that asked
    // for the preview, and none of the preview's keys (Ctrl+S, Ctrl+P, the pages) reaches it.
    if (!event->spontaneous())
        activateWindow();
    // The rest runs only on the first show, so a later show keeps the zoom chosen since then.
    if (m_shownBefore)
        return;
    m_shownBefore = true;
    // A page wider than the window at 100 % (a landscape page on a small screen) opens at the
    // window's width instead of cut on the right.
    if (m_view->fitWidthZoom() < 1.0)
        m_zoom->setCurrentIndex(m_zoom->findData(-1.0));
}

// This steps to the nearest listed percentage above or below the current zoom, skipping the fitted
// entries, whose data is not positive. The 1e-6 margin keeps the current value from counting as a
// step. At a fitted 0.87, +1 gives 1.0 and -1 gives 0.75; at 3.0, +1 finds nothing and the zoom
// stays.
void PreviewDialog::stepZoom(int direction) {
    const double now = m_view->zoom();
    double best = 0;
    for (int i = 0; i < m_zoom->count(); ++i) {
        const double z = m_zoom->itemData(i).toDouble();
        if (z <= 0)
            continue;
        if (direction > 0 && z > now + 1e-6 && (best == 0 || z < best))
            best = z;
        if (direction < 0 && z < now - 1e-6 && z > best)
            best = z;
    }
    if (best > 0)
        m_zoom->setCurrentIndex(m_zoom->findData(best));
}

// An explicit proposed name wins over the report title. The folder is the documents location, or
// home when that is empty or not a directory.
QString PreviewDialog::proposedFilePath() const {
    const QString what = !m_proposedName.isEmpty() ? m_proposedName
                         : m_source                ? m_source->title()
                                                   : QString();
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::homePath();
    return dir + QLatin1Char('/') + pdfFileName(what);
}

// Control, format and path-reserved characters become spaces, and whitespace runs collapse.
// Leading dots are stripped, the length is capped at 120, and a trailing ".pdf" is dropped so it
// is not doubled. For example, "..x.PDF" gives "x.pdf" and "a/b: c" gives "a b c.pdf".
QString pdfFileName(const QString& what) {
    QString name;
    for (const QChar c : what) {
        const bool refused = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                             QStringLiteral("/\\:*?\"<>|").contains(c);
        name += refused ? QChar(QLatin1Char(' ')) : c;
    }
    name = name.simplified();
    // Neither hidden nor a parent folder's name.
    while (name.startsWith(QLatin1Char('.')))
        name = name.mid(1).trimmed();
    if (name.size() > 120)
        name = name.left(120).trimmed();
    if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name.chop(4);
    // A name left empty by the cleaning falls back to a fixed default.
    if (name.isEmpty())
        name = QStringLiteral("Отчёт");
    return name + QStringLiteral(".pdf");
}

void PreviewDialog::updatePageControls(int page) {
    // Blocking the spin box's signals keeps this update from being sent back to the view as a
    // goToPage.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(m_view->pageCount() ? page + 1 : 0);
}

void PreviewDialog::applyZoomChoice() {
    const double choice = m_zoom->currentData().toDouble();
    // The fitted zooms are computed from the viewport at the moment of the choice, so they do not
    // follow later resizes.
    m_view->setZoom(choice == -1.0   ? m_view->fitWidthZoom()
                    : choice == -2.0 ? m_view->fitPageZoom()
                                     : choice);
}

bool PreviewDialog::savePdf() {
    // A cancelled choice, an unset chooser or a missing source ends without writing anything.
    QString path = m_chooseFile ? m_chooseFile(this) : QString();
    if (path.isEmpty() || !m_source)
        return false;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    // Off this thread, so that the windows keep painting; a cancelled save leaves no file.
    QString error;
    // The job captures a local copy of the shared pointer, which holds the source for as long as
    // the job runs.
    const std::shared_ptr<const PageSource> source = m_source;
    const ::ui::JobOutcome outcome = ::ui::runJob(
        this, QStringLiteral("Сохранить в PDF"), QStringLiteral("Сохранение в файл %1").arg(path),
        [&](::ui::JobControl& job) {
            // The PDF is written at 600 dpi. The progress callback passes each page to the job,
            // and its return value lets a cancel stop the writing.
            return PagePainter::writePdf(*source, path, &error, 600,
                                         [&job](int done, int total) { return job.step(done, total); });
        });
    // Only a failure is reported here; a cancel is silent and returns false like a failure.
    if (outcome == ::ui::JobOutcome::Failed && m_reportError)
        m_reportError(this,
                      error.isEmpty() ? QStringLiteral("Не удалось записать файл %1").arg(path) : error);
    return outcome == ::ui::JobOutcome::Done;
}

bool PreviewDialog::print() {
    if (!m_source || !m_source->pageCount())
        return false;
    // The printer starts with the report's own page layout and title, so the print dialog opens on
    // the report's paper.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_source->pageLayout());
    printer.setDocName(m_source->title());
    QPrintDialog dialog(&printer, this);
    // The range in the dialog is one-based, 1..pageCount, and both a page range and the current
    // page may be chosen.
    dialog.setMinMax(1, m_source->pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    if (::ui::execModal(dialog) != QDialog::Accepted)
        return false;
    // from and to stay 0 for all pages, which printOn reads as the whole document. The current
    // page is turned into the one-based number the printer uses.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_view->currentPage() + 1;
    }
    return printOn(printer, from, to);
}

bool PreviewDialog::printOn(QPrinter& printer, int from, int to) {
    if (!m_source || !m_source->pageCount())
        return false;
    const std::shared_ptr<const PageSource> source = m_source;
    const int count = source->pageCount();
    // This is the number of pages to produce from a one-based, inclusive range, with 0 meaning
    // open-ended. For example, with 10 pages, from 3 and to 0 give 8, and from 2 and to 5 give 4.
    const int pages = (to > 0 ? std::min(to, count) : count) - (from > 0 ? from - 1 : 0);
    QString error;
    QString stopped; // what the operator is told after "Отмена"
    ::ui::JobOutcome outcome;
    // When the printer is set to write a PDF file, the file is written directly with writePdf over
    // the chosen range.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // "Print to file": the file appears whole or not at all.
        const QString path = printer.outputFileName();
        outcome = ::ui::runJob(
            this, QStringLiteral("Печать"), QStringLiteral("Печать документа %1").arg(source->title()),
            [&](::ui::JobControl& job) {
                return PagePainter::writePdf(
                    *source, path, &error, 600, [&job](int done, int total) { return job.step(done, total); },
                    from, to);
            });
        // The notice shown after a cancel is built before the job runs; only the spooled branch
        // below may replace it.
        stopped = PagePainter::stoppedText(true, 0, pages);
    } else {
        // The pages are drawn into a spool of our own and reach the queue only once every one is
        // drawn: "Отмена" while drawing sends nothing. A job handed over already is asked back.
        const PrintOrder order = printOrderFor(printer, from > 0 || to > 0);
        // The spool is a temporary file in the system temp folder, removed when it goes out of
        // scope at the end of this branch.
        QTemporaryFile spool(QDir::temp().filePath(QStringLiteral("korvel-print-XXXXXX.pdf")));
        // Without a spool nothing is printed, and the reason is shown.
        if (!spool.open()) {
            if (m_reportError)
                m_reportError(this,
                              QStringLiteral("Не удалось подготовить печать: %1").arg(spool.errorString()));
            return false;
        }
        stopped = PagePainter::stoppedText(true, 0, pages);
        outcome = ::ui::runJob(
            this, QStringLiteral("Печать"), QStringLiteral("Печать документа %1").arg(source->title()),
            [&](::ui::JobControl& job) {
                // Every page is drawn into the spool first, so a cancel or failure here returns
                // before anything reaches the print queue.
                if (!PagePainter::spoolPdf(*source, spool, &error, from, to,
                                           [&job](int done, int total) { return job.step(done, total); }))
                    return false;
                // The spool is flushed so the queue reads the whole file from disk.
                if (!spool.flush()) {
                    error = QStringLiteral("Не удалось подготовить печать: %1").arg(spool.errorString());
                    return false;
                }
                // A cancel that comes after drawing but before submission still sends nothing.
                if (job.cancelled())
                    return false;
                QString id;
                // The submission returns an id, and that id is what a later cancel uses to
                // withdraw the job.
                if (!submitPrintJob(order, spool.fileName(), &id, &error))
                    return false;
                // A cancel after submission asks the queue to withdraw the job. If that fails, the
                // notice is rebuilt by stoppedText with all pages counted as done.
                if (!job.cancelled())
                    return true;
                if (!cancelPrintJob(id))
                    stopped = PagePainter::stoppedText(false, pages, pages);
                return false;
            });
    }
    // A failure shows the job's error, or a generic interruption text when it has none. A cancel
    // shows the notice prepared above.
    if (outcome == ::ui::JobOutcome::Failed && m_reportError)
        m_reportError(this, error.isEmpty() ? QStringLiteral("Печать прервана") : error);
    if (outcome == ::ui::JobOutcome::Cancelled && m_reportNotice)
        m_reportNotice(this, stopped);
    return outcome == ::ui::JobOutcome::Done;
}

// The preview runs modally, and this returns once it is closed.
void showPreview(std::shared_ptr<const PageSource> source, QWidget* parent) {
    PreviewDialog dialog(std::move(source), parent);
    ::ui::execModal(dialog);
}

void showPreview(const Report& report, QWidget* parent) {
    // The report is laid out by prepare(), and its pages are previewed.
    showPreview(report.prepare(), parent);
}

} // namespace report::ui
