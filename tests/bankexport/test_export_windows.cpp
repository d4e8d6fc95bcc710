// The export window and the template window driven through their controls, down to the saved file's bytes.
#include "bankexport/core/register_export.h"
#include "bankexport/windows/export_template_window.h"
#include "bankexport/windows/install_export_windows.h"
#include "bankexport/windows/register_export_window.h"
#include "platform/settings/ini_file.h"
#include "tests/bankexport/register_fixture.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

using namespace exporttests;
using testsupport::WindowHarness;

// The test functions share one export window, opened in initTestCase, and run in declared order,
// so each relies on what earlier ones left. CheckBox1 is ticked in sberbankOfOneCityThenAll,
// unticked in badLengthKeepsTheRegisterShown and ticked again in realModalWindows. Memo2 must
// already hold a register for cancelledBuildKeepsTheRegisterShown.
class TestExportWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void freshTemplateWindowShowsDefaults();
    void paddingSidesAreExclusive();
    void templateLayoutBuiltAndSaved();
    void sberbankOfOneCityThenAll();
    void cancelledBuildKeepsTheRegisterShown();
    void badLengthKeepsTheRegisterShown();
    void realModalWindows();

private:
    // Edits are found by object name. As the tests use them, rows' left paddings are Edit51–62,
    // right paddings are Edit63–74 (row 3 is 65), and row n's length is Edit(38+n).
    QLineEdit* edit(QWidget* w, int number) {
        return WindowHarness::child<QLineEdit>(w, QStringLiteral("Edit%1").arg(number));
    }
    // Replaces the text of an edit through the keyboard: select all, then type.
    void retype(QLineEdit* e, const QString& text) {
        // Ctrl+A selects the whole text so that typing replaces it. For an empty text a Backspace
        // deletes the selection, since typing nothing would leave the old text in place. Real keys
        // pass through the edit's filters and change handlers, which setText would bypass.
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Backspace);
        else
            QTest::keyClicks(e, text);
    }
    QDialog* openTemplateWindow() {
        QTest::mouseClick(WindowHarness::child<QPushButton>(m_window, QStringLiteral("Button1")),
                          Qt::LeftButton);
        // Clicking Button1 shows the template window modally. The harness records modal windows,
        // so the last one is the window just opened.
        return h->dialogs.modalWindows().last();
    }
    void build() {
        QTest::mouseClick(WindowHarness::child<QPushButton>(m_window, QStringLiteral("BitBtn1")),
                          Qt::LeftButton);
    }
    void save(const QString& answer) {
        // The file answer is queued before the click, because the save dialog takes it while the
        // click is handled. A click with nothing queued acts as a cancelled dialog, which the end
        // of sberbankOfOneCityThenAll checks.
        h->dialogs.answerFile(answer);
        QTest::mouseClick(WindowHarness::child<QPushButton>(m_window, QStringLiteral("BitBtn2")),
                          Qt::LeftButton);
    }

    // Created once in initTestCase. It holds the database session, the workstation settings, the
    // answered dialogs and the folder where dat.ini and saved files go.
    std::unique_ptr<WindowHarness> h;
    QDialog* m_window = nullptr;
};

void TestExportWindows::initTestCase() {
    h = std::make_unique<WindowHarness>();
    addGoldenRegister(h->session());
    // Settings check box 64 selects charging in arrears, which the arrears golden files expect.
    // korvelctlTakesWorkstationDefaults writes it false to get advance.
    h->workstation->settings().setCheckBox(64, true); // charging in arrears
    bankexport::installExportWindows(*h->context);
    // run returns the opened window without blocking, so the tests drive its controls directly.
    m_window = h->run(shell::CommandId::RegisterExport);
    QVERIFY(m_window);
    QCOMPARE(m_window->objectName(), QStringLiteral("TForm28"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Экспорт"));
}

void TestExportWindows::freshTemplateWindowShowsDefaults() {
    QDialog* t = openTemplateWindow();
    QCOMPARE(t->objectName(), QStringLiteral("TForm29"));
    QCOMPARE(t->windowTitle(), QStringLiteral("Выгрузка"));
    // Defaults are a ";" in each of the 75 edits, no selection in the 26 combo boxes and all 14
    // check boxes ticked. The ini sections checked after Escape count the same controls.
    for (int n = 1; n <= 75; ++n)
        QCOMPARE(edit(t, n)->text(), QStringLiteral(";"));
    for (int n = 1; n <= 26; ++n)
        QCOMPARE(WindowHarness::child<QComboBox>(t, QStringLiteral("ComboBox%1").arg(n))->currentIndex(), -1);
    for (int n = 1; n <= 14; ++n)
        QVERIFY(WindowHarness::child<QCheckBox>(t, QStringLiteral("CheckBox%1").arg(n))->isChecked());
    // Escape both closes the window and writes its controls to dat.ini in the harness folder.
    QTest::keyClick(t, Qt::Key_Escape);
    QVERIFY(!t->isVisible());
    // Closing wrote every control back.
    settings::IniFile ini(h->dir.filePath(QStringLiteral("dat.ini")));
    QCOMPARE(ini.readSection(QStringLiteral("ExportEdits")).size(), 75);
    QCOMPARE(ini.readInteger(QStringLiteral("ExportComboBox"), QStringLiteral("ComboBox26"), 0), -1);
    QCOMPARE(ini.readSection(QStringLiteral("ExportCheckBox")).size(), 14);
}

void TestExportWindows::paddingSidesAreExclusive() {
    QDialog* t = openTemplateWindow();
    // A right padding typed: every row with a right padding loses its left one.
    retype(edit(t, 65), QStringLiteral("_")); // row 3, right
    // Typing into one right padding emptied all twelve left paddings, Edit51–62, not just row 3's.
    for (int n = 1; n <= 12; ++n)
        QCOMPARE(edit(t, 50 + n)->text(), QString());
    QCOMPARE(edit(t, 65)->text(), QStringLiteral("_"));
    // Row 2's right padding keeps its ";": only left sides are cleared.
    QCOMPARE(edit(t, 64)->text(), QStringLiteral(";"));
    // A left padding typed into row 3 clears row 3's right one only.
    retype(edit(t, 53), QStringLiteral("0"));
    QCOMPARE(edit(t, 53)->text(), QStringLiteral("0"));
    QCOMPARE(edit(t, 65)->text(), QString());
    QCOMPARE(edit(t, 64)->text(), QStringLiteral(";"));
    // Row 12's right padding, Edit74, is also untouched.
    QCOMPARE(edit(t, 74)->text(), QStringLiteral(";"));
    // One character at most; a length takes digits and the comma only.
    retype(edit(t, 53), QStringLiteral("12"));
    // The edit holds one character, so typing "12" leaves "1".
    QCOMPARE(edit(t, 53)->text(), QStringLiteral("1"));
    retype(edit(t, 39), QStringLiteral("1a2,b"));
    // Letters are dropped as they are typed, leaving digits and the comma. "12," is accepted here
    // although it is no number; build() refuses such a length later, as
    // badLengthKeepsTheRegisterShown shows.
    QCOMPARE(edit(t, 39)->text(), QStringLiteral("12,"));
    QTest::keyClick(t, Qt::Key_Escape);
}

void TestExportWindows::templateLayoutBuiltAndSaved() {
    QDialog* t = openTemplateWindow();
    // Loads the golden line rows and header through the dialogs. These are the same two files
    // goldenTemplate reads in the database test.
    h->dialogs.answerFile(dataFile(QStringLiteral("lines.sxt")));
    QTest::mouseClick(WindowHarness::child<QPushButton>(t, QStringLiteral("Button2")), Qt::LeftButton);
    h->dialogs.answerFile(dataFile(QStringLiteral("header.zag")));
    QTest::mouseClick(WindowHarness::child<QPushButton>(t, QStringLiteral("Button4")), Qt::LeftButton);
    const auto& requests = h->dialogs.fileRequests();
    // Each load asks with its own filter. The request before last is the line rows' dialog, the
    // last one the header's.
    QCOMPARE(requests[requests.size() - 2].filter, QStringLiteral("sxt|*.sxt|Все файлы|*"));
    QCOMPARE(requests.last().filter, QStringLiteral("zag|*.zag|Все файлы|*"));
    QCOMPARE(requests.last().dir, h->dir.path() + QStringLiteral("/Do\u0441"));
    // Puts "." into Edit75, the value goldenTemplate gives currencySeparator, so this build must
    // match the same golden file.
    retype(edit(t, 75), QStringLiteral("."));
    QTest::keyClick(t, Qt::Key_Escape);

    build();
    const auto* memo = WindowHarness::child<QPlainTextEdit>(m_window, QStringLiteral("Memo2"));
    // The header shows the register's total and count: 350 + 120.50 − 100 = 370.50 over 3
    // subscribers.
    QVERIFY2(memo->toPlainText().startsWith(QStringLiteral("Реестр\nСумма 370.50;3\n001;")),
             qPrintable(memo->toPlainText()));
    const QString path = h->dir.filePath(QStringLiteral("банк"));
    // The name has no extension, so the save adds the first filter's .txt. That is why both the
    // message and the compared file use path + ".txt".
    save(path);
    QCOMPARE(h->dialogs.fileRequests().last().filter, QStringLiteral("txt|*.txt|202|*.202"));
    QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Успех"));
    QCOMPARE(h->dialogs.takeLastMessage().text,
             QStringLiteral("Реестр абонентов сохранен в файл ") + path + ".txt");
    QCOMPARE(fileBytes(path + ".txt"), golden(QStringLiteral("template_arrears.txt")));

    // The template saved on this workstation and loaded on another comes back whole.
    t = openTemplateWindow();
    // The template is saved under "bank". The sxt filter adds .sxt, which is why the other window
    // loads sxt + ".sxt".
    const QString sxt = h->dir.filePath(QStringLiteral("bank"));
    h->dialogs.answerFile(sxt);
    QTest::mouseClick(WindowHarness::child<QPushButton>(t, QStringLiteral("Button1")), Qt::LeftButton);
    QCOMPARE(h->dialogs.fileRequests().last().filter, QStringLiteral("sxt|*.sxt"));
    QTest::keyClick(t, Qt::Key_Escape);
    // A second window on the same settings and dialogs plays another workstation; only the loaded
    // file decides its template.
    bankexport::ExportTemplateWindow other(h->workstation->settings(), h->dialogs, h->dir.path());
    h->dialogs.answerFile(sxt + ".sxt");
    QTest::mouseClick(WindowHarness::child<QPushButton>(&other, QStringLiteral("Button2")), Qt::LeftButton);
    const bankexport::ExportTemplate a = static_cast<bankexport::ExportTemplateWindow*>(t)->exportTemplate(),
                                     b = other.exportTemplate();
    // For every line row, the separator, padding and field read back equal those of the window
    // that saved them.
    for (size_t n = 0; n < a.lines.size(); ++n) {
        QCOMPARE(b.lines[n].leftSeparator, a.lines[n].leftSeparator);
        QCOMPARE(b.lines[n].rightPadding, a.lines[n].rightPadding);
        QCOMPARE(b.lines[n].field, a.lines[n].field);
    }
}

void TestExportWindows::sberbankOfOneCityThenAll() {
    auto* city = WindowHarness::child<QComboBox>(m_window, QStringLiteral("DBLookupComboboxEh1"));
    // Ticking CheckBox1 selects the Sberbank layout, which the sberbank golden files hold.
    QTest::mouseClick(WindowHarness::child<QCheckBox>(m_window, QStringLiteral("CheckBox1")), Qt::LeftButton,
                      Qt::NoModifier, QPoint(4, 4));
    QVERIFY(WindowHarness::child<QCheckBox>(m_window, QStringLiteral("CheckBox1"))->isChecked());
    city->setFocus();
    // Typing a letter into the lookup picks the matching city, МОСКВА in this register.
    WindowHarness::type(city, QStringLiteral("М"));
    QCOMPARE(city->currentText(), QStringLiteral("МОСКВА"));
    build();
    const QString path = h->dir.filePath(QStringLiteral("сбер.202"));
    save(path);
    QCOMPARE(fileBytes(path), golden(QStringLiteral("sberbank_moscow.txt")));
    // No city: the whole register, saved over the same file.
    QTest::keyClick(city, Qt::Key_Delete);
    QCOMPARE(city->currentIndex(), -1);
    build();
    save(path);
    QCOMPARE(fileBytes(path), golden(QStringLiteral("sberbank_arrears.txt")));
    // A cancelled save dialog does nothing.
    const int messages = h->dialogs.takeMessages().size();
    QTest::mouseClick(WindowHarness::child<QPushButton>(m_window, QStringLiteral("BitBtn2")), Qt::LeftButton);
    QCOMPARE(h->dialogs.takeMessages().size(), messages);
}

// The register is read on a thread of its own: while the server holds the read (another session
// locks the subscribers) the export window repaints and shows its progress bar, and "Отмена"
// ends the building with the register shown before left as it was.
void TestExportWindows::cancelledBuildKeepsTheRegisterShown() {
    auto* memo = WindowHarness::child<QPlainTextEdit>(m_window, QStringLiteral("Memo2"));
    const QString shown = memo->toPlainText();
    QVERIFY(!shown.isEmpty());
    // A second session on the same settings takes an access exclusive lock inside a transaction.
    // The register's read of korvel.abonenti then blocks until rollback.
    db::Session locker(h->session().settings());
    locker.open();
    locker.exec(QStringLiteral("begin"));
    locker.exec(QStringLiteral("lock table korvel.abonenti in access exclusive mode"));
    const int messages = h->dialogs.takeMessages().size();
    bool barShown = false, repainted = false, cancelled = false;
    QTimer watcher;
    // The timer fires while build() waits in the progress dialog's event loop. It acts only once
    // the JobProgress dialog is the visible active modal window.
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* job = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (cancelled || !job || job->objectName() != QStringLiteral("JobProgress") || !job->isVisible())
            return;
        // On the first qualifying tick it records the progress bar's state and forces a repaint,
        // which must return while the read is blocked. The cancel waits for a later tick.
        if (!repainted) {
            barShown = WindowHarness::child<QWidget>(m_window, QStringLiteral("ProgressBar1"))->isVisible();
            // A paint of the export window goes through while the read waits.
            m_window->repaint();
            repainted = true;
            return;
        }
        QTest::mouseClick(WindowHarness::child<QPushButton>(job, QStringLiteral("CancelButton")),
                          Qt::LeftButton);
        // Rolling back after the click frees the lock, so the blocked read can end and build() can
        // return.
        locker.exec(QStringLiteral("rollback"));
        cancelled = true;
    });
    watcher.start(20);
    build();
    watcher.stop();
    // If the job dialog never appeared, the lock is released here so that later tests are not left
    // blocked.
    if (!cancelled)
        locker.exec(QStringLiteral("rollback"));
    QVERIFY(cancelled);
    QVERIFY(barShown);
    QCOMPARE(memo->toPlainText(), shown);
    QCOMPARE(h->dialogs.takeMessages().size(), messages); // a cancel is no failure
    // Once the build is cancelled, the progress bar is hidden again.
    QVERIFY(!WindowHarness::child<QWidget>(m_window, QStringLiteral("ProgressBar1"))->isVisible());
}

void TestExportWindows::badLengthKeepsTheRegisterShown() {
    auto* box = WindowHarness::child<QCheckBox>(m_window, QStringLiteral("CheckBox1"));
    box->setFocus();
    // Space unticks CheckBox1, left ticked by sberbankOfOneCityThenAll, so the build uses the
    // template layout, where the row lengths are read.
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(!box->isChecked());
    const QString shown =
        WindowHarness::child<QPlainTextEdit>(m_window, QStringLiteral("Memo2"))->toPlainText();
    QDialog* t = openTemplateWindow();
    retype(edit(t, 44), QStringLiteral("1,5")); // row 6
    QTest::keyClick(t, Qt::Key_Escape);
    build();
    QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
    // "1,5" passes the edit's digit-and-comma filter but is no whole number. The build stops with
    // an error naming the row and leaves no new register.
    QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Длина поля в строке 6 не является числом"));
    QCOMPARE(WindowHarness::child<QPlainTextEdit>(m_window, QStringLiteral("Memo2"))->toPlainText(), shown);
    QVERIFY(!WindowHarness::child<QWidget>(m_window, QStringLiteral("ProgressBar1"))->isVisible());
}

void TestExportWindows::realModalWindows() {
    // Hides the window shown since initTestCase so that exec() can show it again as a modal
    // window.
    m_window->hide();
    auto* window = static_cast<bankexport::RegisterExportWindow*>(m_window);
    bankexport::ExportTemplateWindow* t = window->templateWindow();
    // The template window in its own event loop: a text typed, Escape closes it, dat.ini has it.
    QTimer::singleShot(0, t, [this, t] {
        retype(edit(t, 1), QStringLiteral(" ab "));
        QTest::keyClick(t, Qt::Key_Escape);
    });
    t->exec();
    QFile ini(h->dir.filePath(QStringLiteral("dat.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The value is written in quotes so that its leading and trailing blanks survive.
    QVERIFY(ini.readAll().contains("Edit1=\" ab \"\n"));
    ini.close();
    // The export window: a Sberbank register built by a click, then Escape.
    QTimer::singleShot(0, window, [window] {
        auto* box = WindowHarness::child<QCheckBox>(window, QStringLiteral("CheckBox1"));
        // badLengthKeepsTheRegisterShown left CheckBox1 unticked, so this click ticks it and the
        // build uses the Sberbank layout. The city was cleared earlier, so the whole register is
        // built.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        QTest::mouseClick(WindowHarness::child<QPushButton>(window, QStringLiteral("BitBtn1")),
                          Qt::LeftButton);
        QTest::keyClick(window, Qt::Key_Escape);
    });
    // Escape rejects the dialog, so exec() returns Rejected.
    QCOMPARE(window->exec(), int(QDialog::Rejected));
    // encode turns the shown register text into file bytes, so it is compared with the golden file
    // without saving.
    QCOMPARE(bankexport::RegisterExport::encode(window->registerText()),
             golden(QStringLiteral("sberbank_arrears.txt")));
}

QTEST_MAIN(TestExportWindows)
#include "test_export_windows.moc"
