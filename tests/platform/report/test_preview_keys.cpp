// The print preview as an operator meets it: the keys of a viewer, a window that fits the screen
// with the page whole, and a proposed file name made of what is printed.
#include "platform/report/report.h"
#include "platform/report/table_data_source.h"
#include "platform/report/ui/page_view.h"
#include "platform/report/ui/preview_dialog.h"

#include <QComboBox>
#include <QScreen>
#include <QtTest>

using namespace report;

namespace {

// A report of `pages` pages, each page one row, on an A4 page in the orientation given.
std::shared_ptr<const PageSource> pagesOf(int pages, bool landscape = false) {
    const QByteArray xml =
        QByteArray(R"(<report version="1"><page size="A4" orientation=")") +
        (landscape ? "landscape" : "portrait") +
        R"("/><band type="master" dataset="d" height="280"><text x="0" y="0" w="100" h="8">)"
        R"(Стр. [d."n"]</text></band></report>)";
    Report r;
    if (!r.loadFromData(xml, QStringLiteral("pages.fr3")))
        return nullptr;
    auto rows = std::make_shared<TableDataSource>(QStringList{QStringLiteral("n")});
    for (int i = 0; i < pages; ++i)
        rows->appendRow({i + 1});
    r.setDataSource(QStringLiteral("d"), rows);
    return r.prepare(QStringLiteral("Извещения"));
}

} // namespace

class TestPreviewKeys : public QObject {
    Q_OBJECT

private slots:
    void proposedFileName_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("name");
        QTest::newRow("address and month") << "Извещения УФА ЛЕНИНА 5 под. 2 декабрь 2026"
                                           << "Извещения УФА ЛЕНИНА 5 под. 2 декабрь 2026.pdf";
        QTest::newRow("a slash is no folder") << "Извещения ЛЕНИНА 5/1"
                                              << "Извещения ЛЕНИНА 5 1.pdf";
        QTest::newRow("characters other systems refuse") << "a\\b:c*d?e\"f<g>h|i"
                                                         << "a b c d e f g h i.pdf";
        QTest::newRow("control characters and line breaks")
            << QString("один\nдва\tтри\x01четыре") << "один два три четыре.pdf";
        QTest::newRow("a parent folder's name") << "../../etc/passwd"
                                                << "etc passwd.pdf";
        QTest::newRow("hidden") << ".profile"
                                << "profile.pdf";
        QTest::newRow("already .pdf") << "Отчёт за май.PDF"
                                      << "Отчёт за май.pdf";
        QTest::newRow("nothing") << ""
                                 << "Отчёт.pdf";
        QTest::newRow("nothing but refused characters") << "/// ..."
                                                        << "Отчёт.pdf";
        QTest::newRow("very long") << QString(300, QChar(u'я')) << QString(120, QChar(u'я')) + ".pdf";
    }
    void proposedFileName() {
        QFETCH(QString, what);
        QFETCH(QString, name);
        QCOMPARE(ui::pdfFileName(what), name);
    }

    // "Сохранить в PDF" proposes the name in an existing folder: what is printed when given,
    // else the pages' title.
    void saveProposesWhatIsPrinted() {
        ui::PreviewDialog dialog(pagesOf(1));
        QCOMPARE(QFileInfo(dialog.proposedFilePath()).fileName(), QStringLiteral("Извещения.pdf"));
        QVERIFY(QFileInfo(dialog.proposedFilePath()).dir().exists());
        dialog.setProposedFileName(QStringLiteral("Извещения ЛЕНИНА 5 под. 2 май 2026"));
        QCOMPARE(QFileInfo(dialog.proposedFilePath()).fileName(),
                 QStringLiteral("Извещения ЛЕНИНА 5 под. 2 май 2026.pdf"));
    }

    // The keys of a viewer, with the focus where the window puts it.
    void keys() {
        ui::PreviewDialog dialog(pagesOf(5));
        int asked = 0;
        dialog.setSaveFileChooser([&](QWidget*) {
            ++asked;
            return QString(); // cancelled
        });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        ui::PageView* view = dialog.pageView();
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        };
        press(Qt::Key_PageDown);
        QCOMPARE(view->currentPage(), 1);
        press(Qt::Key_End);
        QCOMPARE(view->currentPage(), 4);
        press(Qt::Key_PageUp);
        QCOMPARE(view->currentPage(), 3);
        press(Qt::Key_Home);
        QCOMPARE(view->currentPage(), 0);
        press(Qt::Key_PageUp); // nothing before the first page
        QCOMPARE(view->currentPage(), 0);

        auto* zoom = dialog.findChild<QComboBox*>(QStringLiteral("zoomBox"));
        zoom->setCurrentIndex(zoom->findData(1.0));
        press(Qt::Key_Plus);
        QCOMPARE(view->zoom(), 1.25);
        press(Qt::Key_Minus);
        press(Qt::Key_Minus);
        QCOMPARE(view->zoom(), 0.75);
        zoom->setCurrentIndex(zoom->findData(3.0));
        press(Qt::Key_Plus); // the largest stays
        QCOMPARE(view->zoom(), 3.0);
        // From a fitted zoom between two steps, to the next step.
        zoom->setCurrentIndex(zoom->findData(-2.0));
        const double fitted = view->zoom();
        press(Qt::Key_Plus);
        QVERIFY(view->zoom() > fitted);

        press(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(asked, 1);
    }

    // The window never outgrows the screen, and the page shows whole across, portrait or landscape.
    void fitsTheScreen_data() {
        QTest::addColumn<bool>("landscape");
        QTest::newRow("portrait") << false;
        QTest::newRow("landscape") << true;
    }
    void fitsTheScreen() {
        QFETCH(bool, landscape);
        ui::PreviewDialog dialog(pagesOf(2, landscape));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect room = dialog.screen()->availableGeometry();
        QVERIFY2(dialog.frameGeometry().width() <= room.width() &&
                     dialog.frameGeometry().height() <= room.height(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(dialog.frameGeometry().width())
                                .arg(dialog.frameGeometry().height())
                                .arg(room.width())
                                .arg(room.height())));
        ui::PageView* view = dialog.pageView();
        QVERIFY2(
            view->zoom() <= view->fitWidthZoom() + 1e-9,
            qPrintable(
                QStringLiteral("zoom %1, width fits at %2").arg(view->zoom()).arg(view->fitWidthZoom())));
    }
};

QTEST_MAIN(TestPreviewKeys)
#include "test_preview_keys.moc"
