// Print preview: a large report opens at once, only visible pages are drawn, the cache stays small.
#include "platform/report/report.h"
#include "platform/report/table_data_source.h"
#include "platform/report/ui/page_view.h"
#include "platform/report/ui/preview_dialog.h"
#include "tests/platform/report/held_pages.h"
#include "tests/platform/report/pdf_tools.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace report;

// Each private slot runs as a separate test case under QTEST_MAIN, and printedWholeOrCancelled
// runs once for each row added by printedWholeOrCancelled_data.
class TestReportPreview : public QObject {
    Q_OBJECT
private slots:
    void tenThousandPagesOnDemand();
    void saveAsPdf();
    void longSaveKeepsWindowsAliveAndCancelLeavesNoFile();
    void printedWholeOrCancelled_data();
    void printedWholeOrCancelled();
};

namespace {

// A window that counts the times it is painted.
class PaintCounter : public QWidget {
public:
    // longSaveKeepsWindowsAliveAndCancelLeavesNoFile compares this count before and after update()
    // to show that the GUI thread went on handling paint events while the save was held.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

// The test expects one page per data row: with a 280-high master band on an A4 page, 10000 rows
// must give a pageCount of 10000.
void TestReportPreview::tenThousandPagesOnDemand() {
    const QByteArray xml = R"(<report version="1"><page size="A4"/>
      <band type="master" dataset="frxDBDataset1" height="280"><text x="0" y="0" w="100" h="8">Абонент [frxDBDataset1."n"]</text></band></report>)";
    Report r;
    QVERIFY2(r.loadFromData(xml, QStringLiteral("big.fr3")), qPrintable(r.errorText()));
    auto rows = std::make_shared<TableDataSource>(QStringList{QStringLiteral("n")});
    for (int i = 0; i < 10000; ++i)
        rows->appendRow({i + 1});
    r.setDataSource(QStringLiteral("frxDBDataset1"), rows);

    // The dialog gets the prepared pages directly, so the test exercises only the preview and not
    // the report engine.
    ui::PreviewDialog dialog(r.prepare());
    dialog.resize(800, 900);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ui::PageView* view = dialog.pageView();
    QCOMPARE(view->pageCount(), 10000);
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("pageCountLabel"))->text(), QStringLiteral("из 10000"));
    // repaint() paints synchronously, so renderedCount reflects the visible pages at once; an
    // 800x900 window may show one page and part of the next, hence 1 or 2.
    view->viewport()->repaint();
    QVERIFY(view->renderedCount() >= 1 && view->renderedCount() <= 2);

    // Paging through: the page box follows, and only the pages shown are drawn.
    auto* pageBox = dialog.findChild<QSpinBox*>(QStringLiteral("pageBox"));
    // The page box counts from 1 and currentPage from 0, so a value of 5000 shows page 4999, and
    // one click on nextButton gives a box value of 5001.
    pageBox->setValue(5000);
    view->viewport()->repaint();
    QCOMPARE(view->currentPage(), 4999);
    dialog.findChild<QToolButton*>(QStringLiteral("nextButton"))->click();
    view->viewport()->repaint();
    QCOMPARE(pageBox->value(), 5001);
    dialog.findChild<QToolButton*>(QStringLiteral("lastButton"))->click();
    view->viewport()->repaint();
    QCOMPARE(pageBox->value(), 10000);
    // These 20 jumps go to pages 100, 137, …, 803, each one drawing at most a page or two, so the
    // total stays under 60 only if pages already passed over are never drawn.
    for (int i = 0; i < 20; ++i) {
        view->goToPage(100 + i * 37);
        view->viewport()->repaint();
    }
    QVERIFY(view->renderedCount() < 60);
    // However many pages were visited, the number of cached pages may not exceed kCacheSize.
    QVERIFY(view->cachedCount() <= ui::PageView::kCacheSize);

    // Zooming keeps the page and redraws at the new size.
    view->goToPage(42);
    dialog.findChild<QComboBox*>(QStringLiteral("zoomBox"))->setCurrentIndex(6); // 200%
    // After the zoom change, zoom must be exactly 2.0 and the view must still be on page 42.
    QCOMPARE(view->zoom(), 2.0);
    QCOMPARE(view->currentPage(), 42);
}

// Three outcomes are checked: a chosen name with no extension is saved with ".pdf" appended; an
// empty name counts as a cancel; a folder that does not exist fails. The single expected error
// shows that a cancel reports nothing.
void TestReportPreview::saveAsPdf() {
    Report r;
    QVERIFY(r.loadFromData(
        R"(<report><band type="master" height="20"><text w="50" h="8">один</text></band></report>)",
        QStringLiteral("one.fr3")));
    ui::PreviewDialog dialog(r.prepare());
    QTemporaryDir dir;
    QStringList errors;
    // Injected reporter and chooser callbacks replace the dialogs that need a user, so the test
    // runs unattended.
    dialog.setErrorReporter([&](QWidget*, const QString& text) { errors << text; });
    dialog.setSaveFileChooser([&](QWidget*) { return dir.filePath(QStringLiteral("копия")); });
    QVERIFY(dialog.savePdf());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("копия.pdf"))).size() > 0);
    dialog.setSaveFileChooser([&](QWidget*) { return QString(); }); // cancelled
    QVERIFY(!dialog.savePdf());
    dialog.setSaveFileChooser([&](QWidget*) { return dir.filePath(QStringLiteral("нет/такой/папки.pdf")); });
    QVERIFY(!dialog.savePdf());
    QCOMPARE(errors.size(), 1);
}

// Saving runs on a thread of its own: while it is half way the other windows repaint and timers
// fire, the progress window shows how far it got, and "Отмена" stops it without a file.
void TestReportPreview::longSaveKeepsWindowsAliveAndCancelLeavesNoFile() {
    // The assertions below expect a 50-page job whose progress shows 3 done when reached can be
    // acquired, and which stays held until go is released.
    auto pages = std::make_shared<HeldPages>(50, 3);
    PaintCounter mainWindow;
    mainWindow.resize(200, 100);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    ui::PreviewDialog dialog(pages);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTemporaryDir dir;
    QStringList errors;
    dialog.setErrorReporter([&](QWidget*, const QString& text) { errors << text; });
    dialog.setSaveFileChooser([&](QWidget*) { return dir.filePath(QStringLiteral("извещения.pdf")); });

    // step drives the watcher: 0 waits for the visible JobProgress dialog and the held save, 1
    // waits for a repaint of mainWindow and a set progress maximum, and 2 means Cancel was clicked
    // and the save released.
    int paintsBefore = 0, shownTotal = 0, shownDone = 0, step = 0;
    QTimer watcher;
    // The timer can fire only if events are processed while the modal progress dialog is up during
    // the click, so reaching step 2 proves the GUI stayed responsive.
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* job = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (step == 0 && job && job->objectName() == QStringLiteral("JobProgress") && job->isVisible() &&
            pages->reached.tryAcquire()) {
            paintsBefore = mainWindow.paints;
            mainWindow.update();
            step = 1;
        } else if (step == 1 && mainWindow.paints > paintsBefore && job &&
                   job->findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->maximum() > 0) {
            auto* bar = job->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
            shownTotal = bar->maximum();
            shownDone = bar->value();
            // Cancel is clicked before go is released, so the save sees the cancel as soon as it
            // resumes.
            QTest::mouseClick(job->findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
            pages->go.release();
            step = 2;
        }
    });
    watcher.start(20);
    // The click returns only after the save has ended; meanwhile the watcher drives the cancel.
    QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("pdfButton")), Qt::LeftButton);
    watcher.stop();
    if (step < 2)
        pages->go.release(); // never leave the save's thread waiting

    QCOMPARE(step, 2); // the timer fired and the window repainted while the save was half way
    QCOMPARE(shownTotal, 50);
    QCOMPARE(shownDone, 3);
    QVERIFY(errors.isEmpty()); // a cancel is no failure
    // Hidden entries are listed too, so a partial or temporary file left behind would also fail
    // the comparison.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    // Once cancelled, no modal window may remain and the busy cursor must have been restored.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!QApplication::overrideCursor());
}

// A print to a file: printed whole it has every page; "Отмена" after the fourth page leaves no
// file at all, and the operator is told that nothing was sent.
void TestReportPreview::printedWholeOrCancelled_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("printed whole") << false;
    QTest::newRow("cancelled half way") << true;
}

void TestReportPreview::printedWholeOrCancelled() {
    QFETCH(bool, cancel);
    auto pages = std::make_shared<HeldPages>(50, 3);
    ui::PreviewDialog dialog(pages);
    QStringList errors, notices;
    dialog.setErrorReporter([&](QWidget*, const QString& text) { errors << text; });
    dialog.setNoticeReporter([&](QWidget*, const QString& text) { notices << text; });
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("queue.pdf"));
    // A PDF printer that writes to a file lets pdftools count the printed pages without a real
    // printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);

    // The watch is stopped as soon as printOn returns, before the result is checked.
    HeldPageWatch watch(*pages, cancel);
    const bool whole = dialog.printOn(printer);
    watch.stop();
    QVERIFY(watch.reachedWhileShown());
    QVERIFY(errors.isEmpty());
    if (!cancel) {
        QVERIFY(whole);
        QVERIFY(notices.isEmpty());
        // A whole print has every page of the 50-page job.
        QCOMPARE(pdftools::pageCount(out), 50);
        return;
    }
    QVERIFY(!whole);
    // A cancelled print gives exactly one notice and no error.
    QCOMPARE(notices, QStringList{QStringLiteral("Печать отменена. На принтер ничего не отправлено.")});
    QVERIFY(!QFileInfo::exists(out));
    // The folder must be empty, not just missing out: a partial file under another name would fail
    // this check too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_MAIN(TestReportPreview)
#include "test_report_preview.moc"
