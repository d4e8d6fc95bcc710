// Scanner, import and accepted-files windows driven through their controls on a test database.
#include "bank/windows/install_bank_windows.h"
#include "bank/windows/scanner_window.h"
#include "billing/charge_statements.h"
#include "notices/codes/notice_codes.h"
#include "payments/core/payment_desk.h"
#include "payments/core/payment_recorder.h"
#include "payments/windows/install_payment_windows.h"
#include "payments/windows/payments_journal_window.h"
#include "platform/db/failure_text.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/statement_wait.h"
#include "tests/support/cashier_model.h"
#include "tests/support/test_files.h"
#include "tests/support/window_harness.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <optional>

using testsupport::Fixture;
using testsupport::WindowHarness;
using namespace testsupport::literals;

namespace {

// Expected text of the box shown when a scan cannot be read. The scan rows compare the captured
// messages against it exactly, including the embedded line break and the run of spaces before the
// second half, so any change to the window's wording has to be copied here.
const QString kReadError =
    QStringLiteral("Ошибка считывания данных сканера штрих-кода \n         повторите сканирование");
// Expected text for a scan whose account has no subscriber row. The "unknown account" row of scan
// and the journal state with account 100999 in scanStates both compare against it exactly.
const QString kUnknownAccount =
    QStringLiteral("Данный л. счет не зарегистрирован или \n такая запись в базе уже имеется");

} // namespace

// Qt Test class whose private slots are the tests. Each slot ending in _data supplies the rows of
// the slot with the same name without the suffix. init and cleanup run around every test function
// and every row, so each row starts with a new harness, freshly seeded subscribers and an empty
// temporary folder.
class TestBankWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void scan_data();
    void scan();
    void scanSequence_data();
    void scanSequence();
    void scanWithServerStopped();
    void scansFollowOneAnother();
    void scannerThroughExec();
    void scanStates_data();
    void scanStates();
    void scanInDoubt();
    void scanWhileServerWaits_data();
    void scanWhileServerWaits();
    void scanLostBeforeCommit();
    void cashierAtTheWindow_data();
    void cashierAtTheWindow();
    void importByFormat_data();
    void importByFormat();
    void importThroughExec();
    void cancelledImportRecordsNothing();
    void importRefusals();
    void ownLayout();
    void importSettingsKept();
    void acceptedFiles();

private:
    QString placeFile(const QString& sample);
    QString writeFile(const QString& name, const QString& text);
    QString payments();
    QString summa(qint64 account);
    // Chooses the file with "Обзор" and presses "Импорт".
    void importThroughWindow(QDialog* w, const QString& path);

    // Harness holding the windows, the scripted dialogs and the database session. init builds a
    // new one for every row, and scanInDoubt and cashierAtTheWindow replace it with
    // WindowHarness(true) before seeding their own data.
    std::unique_ptr<WindowHarness> h;
    // Temporary folder that sample and hand-written import files are placed in, so that file
    // dialogs can be answered with real paths.
    std::unique_ptr<QTemporaryDir> m_files;
    // Place of the subscribers seeded in init, kept so that scansFollowOneAnother can add a
    // subscriber with account 7 at the same place.
    Fixture::Place m_place{};
};

// Seeds three subscribers of one place and the taxpayer number that scans are checked against,
// then opens the lists and installs the bank windows. Later steps depend on this order: a window
// opened before installBankWindows would not be registered with the context.
void TestBankWindows::init() {
    h = std::make_unique<WindowHarness>();
    m_files = std::make_unique<QTemporaryDir>();
    Fixture f = h->fixture();
    m_place = f.place();
    Fixture::Subscriber s = Fixture::subscriberIn(m_place);
    // s is reused for all three subscribers, so 100245 owes 120.50 and both 100203 and 103177 keep
    // the 0 set for 100203. Only the account and apartment change for the third one.
    s.account = 100245;
    s.summa = 120.50_rub;
    f.subscriber(s);
    s.account = 100203;
    s.apartment = 2;
    s.summa = 0_rub;
    f.subscriber(s);
    s.account = 103177;
    s.apartment = 4;
    f.subscriber(s);
    // Single taxpayer number row that barcodes and QR codes are matched against. The scan rows and
    // scansFollowOneAnother overwrite it with update statements, which relies on there being
    // exactly this one row.
    h->session().exec(QStringLiteral("insert into korvel.dann (inn) values ('5050505050')"));
    h->workstation->openLists(); // as at start-up: the windows' closing re-reads them
    // Registers the scanner, import and accepted-files windows with the harness context, so the
    // CommandId runs below can open them.
    bank::installBankWindows(*h->context);
}

// Drops the harness before the temporary folder. QTemporaryDir removes its folder and the files in
// it when it is destroyed.
void TestBankWindows::cleanup() {
    h.reset();
    m_files.reset();
}

// Copies a named bank sample into the temporary folder under the same name and returns its path.
// Tests then script the file dialog to answer with that path.
QString TestBankWindows::placeFile(const QString& sample) {
    return testsupport::placeBankSample(sample, m_files->filePath(sample));
}

// Writes hand-made import contents under the given name through testsupport::writeCp1251File and
// returns the path. bad.csv, other.csv and own.txt are built this way.
QString TestBankWindows::writeFile(const QString& name, const QString& text) {
    return testsupport::writeCp1251File(m_files->filePath(name), text);
}

// Renders the payments register as one string. Each row is account, date, amount and prizn joined
// by spaces, and rows in oplata_id order are joined by " | ", for example "100203 2014-09-16
// 250.50 Банк | 100245 2014-09-17 300.00 Банк". An empty register gives an empty string, which is
// what the rows' recorded value "" expects.
QString TestBankWindows::payments() {
    const db::Result r = h->session().exec(
        QStringLiteral("select id_abonenta || ' ' || data_platega || ' ' || summa_platega || ' ' || prizn "
                       "from korvel.oplata order by oplata_id"));
    QStringList rows;
    for (int i = 0; i < r.rowCount(); ++i)
        rows << r.text(i, 0);
    return rows.join(QStringLiteral(" | "));
}

// Reads the subscriber's summa cast to text on the server, so the two decimal places come back as
// written. 120.50 plus a 350 scan compares as "470.50" with no floating-point rounding involved.
QString TestBankWindows::summa(qint64 account) {
    return h
        ->scalar(QStringLiteral("select summa::text from korvel.abonenti where id_abonenta = :a"),
                 {{QStringLiteral("a"), account}})
        .toString();
}

// The QCOMPARE on Edit2 checks that the scripted path reached the window before "Импорт" is
// pressed. If it fails, Qt Test returns from this helper only, and the calling test carries on to
// its own checks, which fail as well.
void TestBankWindows::importThroughWindow(QDialog* w, const QString& path) {
    h->dialogs.answerFile(path);
    WindowHarness::click(w, QStringLiteral("BitBtn2"));
    QCOMPARE(WindowHarness::child<QLineEdit>(w, QStringLiteral("Edit2"))->text(), path);
    WindowHarness::click(w, QStringLiteral("Button1"));
}

// Rows hold the taxpayer number, the digits the scanner types, the expected box text and the
// register afterwards. The scan is the taxpayer number, the account and then ten digits. As these
// rows bear out, the amount shown is those ten digits less 1000000000: 1000000350 shows 350, and
// 0999999500 shows -500.
void TestBankWindows::scan_data() {
    QTest::addColumn<QString>("inn");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: recorded
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QString>("labels"); // account, amount and counter labels
    // Payments recorded from a scan carry the window's date, which starts at today, so the
    // expected register text is built with the ISO form of today's date.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QTest::newRow("26 digits and Enter") << "5050505050"
                                         << "50505050501002451000000350"
                                         << ""
                                         << "100245 " + today + " 350.00 Офис"
                                         << "100245 350 1";
    // A 12-digit taxpayer number makes the scan 28 digits long. The account and amount still
    // follow the number, and the result matches the 26-digit row.
    QTest::newRow("12-digit taxpayer number") << "505050505050"
                                              << "5050505050501002451000000350"
                                              << ""
                                              << "100245 " + today + " 350.00 Офис"
                                              << "100245 350 1";
    // The amount -500 is refused with the nothing-to-pay text for -500. The labels still show the
    // account and -500, but the counter stays 0 and summa keeps 120.50.
    QTest::newRow("paid ahead") << "5050505050"
                                << "50505050501002450999999500"
                                << payments::PaymentDesk::nothingToPayText(-500) << ""
                                << "100245 -500 0";
    // A letter in the amount blanks both the account and amount labels. The three trimmed labels
    // "", "" and "0" joined by spaces give "  0".
    QTest::newRow("letter in the amount") << "5050505050"
                                          << "505050505010024510000003X0" << kReadError << ""
                                          << "  0";
    // Account 999999 has no subscriber. The labels still show the account and 350 read from the
    // scan, and the counter stays 0.
    QTest::newRow("unknown account") << "5050505050"
                                     << "50505050509999991000000350" << kUnknownAccount << ""
                                     << "999999 350 0";
}

// Types the whole scan and Enter into Edit1 and checks five things: the box text or no box, the
// register, the subscriber's summa, the three labels, and that the field is emptied and keeps the
// focus for the next scan whatever the outcome.
void TestBankWindows::scan() {
    QFETCH(QString, inn);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, recorded);
    QFETCH(QString, labels);
    // The taxpayer number is set before the window opens, so the window's reading of it cannot
    // come from an earlier state.
    h->session().exec(QStringLiteral("update korvel.dann set inn = :inn"), {{QStringLiteral("inn"), inn}});
    QDialog* w = h->run(shell::CommandId::ScannerPayment);
    QVERIFY(w);
    auto* field = WindowHarness::child<QLineEdit>(w, QStringLiteral("Edit1"));
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    // An empty message column stands for no box at all, so it maps to an empty list and not to a
    // list holding one empty string.
    QCOMPARE(h->takeMessageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(payments(), recorded);
    // Only a recorded row changes the balance. 120.50 plus the 350 scanned gives 470.50, while a
    // refused scan leaves 120.50.
    QCOMPARE(summa(100245), recorded.isEmpty() ? QStringLiteral("120.50") : QStringLiteral("470.50"));
    QStringList shown;
    // Label4, Label5 and Label6 show the account, the amount and the count of payments recorded
    // since the window opened. They are trimmed before joining, so padding inside a label does not
    // matter.
    for (const char* name : {"Label4", "Label5", "Label6"})
        shown << WindowHarness::child<QLabel>(w, QLatin1String(name))->text().trimmed();
    QCOMPARE(shown.join(' '), labels);
    QVERIFY(field->text().isEmpty());
    QCOMPARE(w->focusWidget(), field);
}

void TestBankWindows::scanSequence_data() {
    // What the operator and the scanner do, step by step: "type:TEXT" (the scanner's characters,
    // into whatever has the focus), "fast:TEXT" (the same, 5 ms apart), "enter" and "tab" (the
    // scanner's terminating key), "f4" (the calendar from the keyboard), "arrow" (a click on the
    // date's arrow), "escape" (closes the calendar), "keyday" (Left and Enter in the calendar),
    // "mouseday" (a click on another day), "clickdate" (a click in the date's text).
    QTest::addColumn<QStringList>("steps");
    // Box texts expected in order. An entry ending in "…" matches any box whose text starts with
    // the part before it.
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("recorded"); // {date}: the date field's date at the end
    // Whole barcode for 100245 and 350. other below is a barcode for 100203 and 100.
    const QString scan = QStringLiteral("50505050501002451000000350");
    const QString paid = QStringLiteral("100245 {date} 350.00 Офис");
    const QString other = QStringLiteral("50505050501002031000000100");
    QTest::newRow("calendar closed with Escape")
        << QStringList{"arrow", "escape", "type:" + scan, "enter"} << QStringList{} << paid;
    QTest::newRow("calendar from F4, closed with Escape")
        << QStringList{"f4", "escape", "type:" + scan, "enter"} << QStringList{} << paid;
    QTest::newRow("day chosen with the keys")
        << QStringList{"f4", "keyday", "type:" + scan, "enter"} << QStringList{} << paid;
    // The click picks another day, so the payment carries that day, and the check at the end
    // demands a date other than today.
    QTest::newRow("day clicked") << QStringList{"arrow", "mouseday", "type:" + scan, "enter"} << QStringList{}
                                 << paid;
    // After the keyboard day is chosen, the calendar is opened and closed once more. The second
    // scan then carries the same chosen date, as {date} stands for one date in both payments.
    QTest::newRow("keyboard day, then the calendar closed again, two scans")
        << QStringList{"f4", "keyday", "type:" + scan, "enter", "arrow", "escape", "type:" + other, "enter"}
        << QStringList{} << paid + " | 100203 {date} 100.00 Офис";
    QTest::newRow("click in the date text")
        << QStringList{"clickdate", "type:" + scan, "enter"} << QStringList{} << paid;
    // Tab ends a scan as Enter does, and each of the two scans is recorded.
    QTest::newRow("scans ended with Tab") << QStringList{"type:" + scan, "tab", "type:" + other, "tab"}
                                          << QStringList{} << paid + " | 100203 {date} 100.00 Офис";
    QTest::newRow("fast keystrokes") << QStringList{"fast:" + scan, "enter"} << QStringList{} << paid;
    // The first 15 characters stop inside the account and are refused at once with the read error.
    // The whole scan after them is recorded, so the cut part is not kept and joined to it.
    QTest::newRow("cut scan refused at once; the next scan is whole")
        << QStringList{"type:" + scan.left(15), "enter", "type:" + scan, "enter"} << QStringList{kReadError}
        << paid;
    // The cut scan's remaining 11 characters, typed after the refusal, are refused too. That makes
    // two read-error boxes and nothing recorded.
    QTest::newRow("cut scan's rest refused too")
        << QStringList{"type:" + scan.left(15), "enter", "type:" + scan.mid(15), "enter"}
        << QStringList{kReadError, kReadError} << "";
    // Enter and Tab on an empty field give no box and record nothing.
    QTest::newRow("empty scan") << QStringList{"enter", "tab"} << QStringList{} << "";
    // Two scans typed back to back make 52 digits, and they are refused as one unreadable scan
    // with a single box.
    QTest::newRow("two scans run together")
        << QStringList{"type:" + scan + scan, "enter"} << QStringList{kReadError} << "";
    // Ten digits 3000000000 exceed 2147483647, the value the next row calls the largest the field
    // holds. They are refused with amountTooLargeText quoting the raw digits.
    QTest::newRow("amount beyond the field")
        << QStringList{"type:50505050501002453000000000", "enter"}
        << QStringList{payments::PaymentDesk::amountTooLargeText("3000000000")} << "";
    // An amount above the subscriber's debt and a year's fee asks first ("yes": the answer).
    QTest::newRow("largest amount the field holds, confirmed")
        << QStringList{"yes", "type:50505050501002452147483647", "enter"}
        << QStringList{"Записать платеж 1147483647,00 руб. на л. счет 100245?…"}
        << "100245 {date} 1147483647.00 Офис";
    // 1000900000 gives 900000 for 100203. No "yes" step is queued, and the row expects the
    // question to be shown and nothing recorded.
    QTest::newRow("large amount, Отмена")
        << QStringList{"type:50505050501002031000900000", "enter"}
        << QStringList{"Записать платеж 900000,00 руб. на л. счет 100203?…"} << "";
    // Ten digits 1000000000 give an amount of 0, which is refused with the nothing-to-pay text for
    // 0.
    QTest::newRow("nothing to pay") << QStringList{"type:50505050501002451000000000", "enter"}
                                    << QStringList{payments::PaymentDesk::nothingToPayText(0)} << "";
}

// Replays the steps of a row. Characters and Enter or Tab go to whatever widget has the focus, as
// a real scanner's keys do, not to Edit1 directly. After every step, events are processed and the
// test requires that the calendar is hidden unless the step just opened it, and that the focus is
// back on Edit1.
void TestBankWindows::scanSequence() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(QString, recorded);
    QDialog* w = h->run(shell::CommandId::ScannerPayment);
    QVERIFY(w);
    w->activateWindow();
    auto* field = WindowHarness::child<QLineEdit>(w, QStringLiteral("Edit1"));
    auto* date = WindowHarness::child<ui::DbDateEdit>(w, QStringLiteral("DBDateTimeEditEh1"));
    // Day grid of the date field's calendar. Escape, keyboard days and day clicks are sent to this
    // table view.
    QCalendarWidget* calendar = date->calendarWidget();
    auto* days = calendar->findChild<QTableView*>();
    QVERIFY(days);
    // Falls back to the window when nothing in it has the focus, so key clicks still have a
    // receiver.
    auto focused = [w] { return w->focusWidget() ? w->focusWidget() : w; };
    // Works out the centre of the date field's drop-down arrow by asking the current style for the
    // combo box arrow sub-control. The click then hits the arrow whatever style and size the field
    // has.
    auto arrow = [date] {
        QStyleOptionComboBox option;
        option.initFrom(date);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        return date->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, date)
            .center();
    };
    for (const QString& step : steps) {
        // "yes" is not an input. It queues the answer to the next question and skips the per-step
        // checks, since nothing happened in the window.
        if (step == QLatin1String("yes")) {
            h->dialogs.answerQuestion(true);
            continue;
        }
        if (step.startsWith(QLatin1String("type:"))) {
            QTest::keyClicks(focused(), step.mid(5));
        } else if (step.startsWith(QLatin1String("fast:"))) {
            // Same characters as "type:" with a 5 ms delay after each key event, as a fast scanner
            // sends them.
            QTest::keyClicks(focused(), step.mid(5), Qt::NoModifier, 5);
        } else if (step == QLatin1String("enter")) {
            QTest::keyClick(focused(), Qt::Key_Return);
        } else if (step == QLatin1String("tab")) {
            QTest::keyClick(focused(), Qt::Key_Tab);
        } else if (step == QLatin1String("f4")) {
            QTest::keyClick(focused(), Qt::Key_F4);
            QVERIFY(calendar->isVisible());
        } else if (step == QLatin1String("arrow")) {
            QTest::mouseClick(date, Qt::LeftButton, {}, arrow());
            QVERIFY(calendar->isVisible());
        } else if (step == QLatin1String("escape")) {
            // Escape goes to the day grid because the open calendar holds the keyboard, not the
            // date field.
            QTest::keyClick(days, Qt::Key_Escape);
        } else if (step == QLatin1String("keyday")) {
            // Left moves the current day back by one and Return picks it, so the date ends one day
            // away from today.
            QTest::keyClick(days, Qt::Key_Left);
            QTest::keyClick(days, Qt::Key_Return);
        } else if (step == QLatin1String("mouseday")) {
            // The cell beside the chosen day, in the same week.
            const QModelIndex chosen = days->currentIndex();
            const int column = chosen.column() > 1 ? chosen.column() - 1 : chosen.column() + 1;
            QTest::mouseClick(days->viewport(), Qt::LeftButton, {},
                              days->visualRect(chosen.siblingAtColumn(column)).center());
        } else if (step == QLatin1String("clickdate")) {
            auto* text = date->findChild<QLineEdit*>();
            // Clicks 4 pixels from the left edge at half the height of the date's text field,
            // inside the text rather than on the arrow.
            QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(4, text->height() / 2));
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
        // Lets the popup close and the focus move back before the step's checks run.
        QCoreApplication::processEvents();
        // Only the step that opened the calendar may leave it visible. Any later step must have
        // closed it, whether by Escape, a chosen day or a scan typed into it.
        QVERIFY2(!calendar->isVisible() || step == QLatin1String("f4") || step == QLatin1String("arrow"),
                 qPrintable(step));
        // The step's name is printed on failure so that the failing step of the row can be seen.
        QVERIFY2(w->focusWidget() == field, qPrintable(step));
    }
    // A message ending in "…" is compared up to it.
    QStringList shown = h->takeMessageTexts();
    // Only positions present in both lists are relaxed, so a surplus or missing box still fails
    // the QCOMPARE below. For example, a shown "Записать платеж 900000,00 руб. на л. счет 100203?"
    // followed by more text is replaced by the expected entry, because it starts with that entry's
    // text minus the trailing "…".
    for (int i = 0; i < qMin(shown.size(), messages.size()); ++i)
        if (messages[i].endsWith(QStringLiteral("…")) && shown[i].startsWith(messages[i].chopped(1)))
            shown[i] = messages[i];
    QCOMPARE(shown, messages);
    h->dialogs.takeUnexpected();
    // {date} becomes the date field's final date in ISO form, the date the payments were recorded
    // with.
    QCOMPARE(payments(),
             QString(recorded).replace(QStringLiteral("{date}"), date->nullableDate().toString(Qt::ISODate)));
    // Only rows that choose a day move the date away from today. Every other row, including the
    // ones that just open and close the calendar, must leave it at today.
    if (steps.contains(QStringLiteral("keyday")) || steps.contains(QStringLiteral("mouseday")))
        QVERIFY(date->nullableDate() != QDate::currentDate());
    else
        QCOMPARE(date->nullableDate(), QDate::currentDate());
}

void TestBankWindows::scanWithServerStopped() {
    // One message naming the lost connection, nothing recorded, and the scan field ready.
    QDialog* w = h->run(shell::CommandId::ScannerPayment);
    auto* field = WindowHarness::child<QLineEdit>(w, QStringLiteral("Edit1"));
    // other is a separate connection handed back by stopServer. The register is counted through it
    // after serverBack, independent of the window's session.
    auto other = h->stopServer();
    QTest::keyClicks(field, QStringLiteral("50505050501002451000000350"));
    QTest::keyClick(field, Qt::Key_Return);
    h->serverBack();
    // Exactly one box is shown for the failed scan, with the error caption.
    QCOMPARE(h->dialogs.messages().size(), 1);
    QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
    QVERIFY2(
        h->dialogs.takeLastMessage().text.startsWith(QStringLiteral("Связь с сервером базы данных потеряна")),
        qPrintable(h->dialogs.takeLastMessage().text));
    // The count comes from other, not from the window's session, and must show that the payment
    // never reached the register.
    QCOMPARE(other->exec(QStringLiteral("select count(*) from korvel.oplata")).scalar().toLongLong(), 0);
    QVERIFY(field->text().isEmpty());
    QCOMPARE(w->focusWidget(), field);
}

void TestBankWindows::scansFollowOneAnother() {
    // Scans of different account widths follow one another; the counter starts again at 0 on
    // every opening.
    Fixture::Subscriber s = Fixture::subscriberIn(m_place);
    // A one-digit account makes the scan 21 digits: the 10-digit taxpayer number, "7" and ten
    // amount digits.
    s.account = 7;
    s.apartment = 3;
    h->fixture().subscriber(s);
    QDialog* w = h->run(shell::CommandId::ScannerPayment);
    auto* field = WindowHarness::child<QLineEdit>(w, QStringLiteral("Edit1"));
    auto* counter = WindowHarness::child<QLabel>(w, QStringLiteral("Label6"));
    // Three scans in a row: 350 for 100245, 20 for 7 and 100 for 100203. Each must be recorded
    // without the window being reopened.
    for (const QString& scan :
         {QStringLiteral("50505050501002451000000350"), QStringLiteral("505050505071000000020"),
          QStringLiteral("50505050501002031000000100")}) {
        QTest::keyClicks(field, scan);
        QTest::keyClick(field, Qt::Key_Return);
    }
    QCOMPARE(counter->text(), QStringLiteral("3"));
    QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.oplata")), 3);
    w->close();
    // Running the command again reopens the same window object, and its counter shows 0 again.
    QVERIFY(h->run(shell::CommandId::ScannerPayment) == w);
    QCOMPARE(counter->text(), QStringLiteral("0"));

    // A taxpayer number of 11 digits reads no barcode: each scan is refused with the reason, and
    // nothing of it is kept.
    h->session().exec(QStringLiteral("update korvel.dann set inn = '50505050500'"));
    QTest::keyClicks(field, QStringLiteral("505050505001002451000000350"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(field->text().isEmpty());
    QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.oplata")), 3);
    // Exactly one box is shown, the text of noTaxpayerNumberText.
    QCOMPARE(h->takeMessageTexts(), QStringList{payments::PaymentDesk::noTaxpayerNumberText()});
}

void TestBankWindows::scannerThroughExec() {
    // The real modal loop: a scan typed while the window runs, Escape closes it.
    QDialog* w = nullptr;
    // Intercepts the next modal window instead of showing it directly. The zero-delay timer fires
    // only once d->exec() has started its own event loop, so the scan and the Escape go through
    // that loop. Escape ends exec, and that lets commands.run return.
    h->dialogs.onNextModal([&](QDialog* d) {
        w = d;
        QTimer::singleShot(0, d, [d] {
            auto* field = d->findChild<QLineEdit*>(QStringLiteral("Edit1"));
            QTest::keyClicks(field, QStringLiteral("50505050501002451000000350"));
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(d, Qt::Key_Escape);
        });
        return d->exec();
    });
    // commands.run must return true once the modal loop has ended.
    QVERIFY(h->commands.run(shell::CommandId::ScannerPayment));
    // w is set only if the modal hook ran, and the window must be hidden after Escape.
    QVERIFY(w && !w->isVisible());
    QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.oplata where summa_platega = 350")), 1);
    // The scan went through the modal loop all the way to the balance: 120.50 plus 350 gives
    // 470.50.
    QCOMPARE(summa(100245), QStringLiteral("470.50"));
}

void TestBankWindows::scanStates_data() {
    // The scanner types into whatever has the keyboard: the open calendar, or the scan field
    // again right after a payment (a double trigger). "calendar": F4 first, the scan typed into
    // the calendar; "twice:N": the same notice scanned again, the question answered N (0 No, 1 Yes);
    // "qr": the notice's QR code. Every scan ends in a payment or a message.
    QTest::addColumn<QString>("state");
    // Register expected at the end, with {date} standing for the date the window opened with.
    QTest::addColumn<QString>("recorded");
    // Boxes expected for the state. Only their count is compared at the end, and each state checks
    // the texts itself.
    QTest::addColumn<QStringList>("asked");
    const QString once = QStringLiteral("100245 {date} 350.00 Офис");
    QTest::newRow("calendar open") << "calendar" << once << QStringList{};
    QTest::newRow("message box up") << "box" << once << QStringList{};
    QTest::newRow("message box answered with Space") << "boxspace" << once << QStringList{};
    QTest::newRow("digits typed by a person first") << "typed" << once << QStringList{};
    QTest::newRow("journal on top") << "journal" << once << QStringList{};
    // 100999 replaces the account digits of the barcode. As an unknown account it gives one box
    // and no payment, and the test returns early after checking that.
    QTest::newRow("journal on top, unknown account")
        << "journal:100999" << QString() << QStringList{"unknown"};
    // Both answers still leave one payment from the first scan. Only the answer Yes to the repeat
    // question adds a second, identical row.
    QTest::newRow("same notice again, No") << "twice:0" << once << QStringList{"repeat"};
    QTest::newRow("same notice again, Yes") << "twice:1" << once + " | " + once << QStringList{"repeat"};
    // Sum=158333 in the QR code is in kopecks and gives 1583.33. It differs from the amount due,
    // so the queued yes answers the question about the sum.
    QTest::newRow("QR code, its sum confirmed")
        << "qr" << QStringLiteral("100245 {date} 1583.33 Офис") << QStringList{"qrsum"};
    // The QR code's payee number is replaced, so the scan is refused with one box.
    QTest::newRow("QR code of another payee") << "foreignqr" << QString() << QStringList{"foreign"};
}

// Puts the window into the row's state, scans notice 100245 for 350, and checks the common result:
// the account label shows 100245, the date is unchanged, the register matches the row, and Edit1
// is empty and focused.
void TestBankWindows::scanStates() {
    QFETCH(QString, state);
    QFETCH(QString, recorded);
    QFETCH(QStringList, asked);
    QDialog* w = h->run(shell::CommandId::ScannerPayment);
    auto* field = WindowHarness::child<QLineEdit>(w, QStringLiteral("Edit1"));
    auto* date = WindowHarness::child<ui::DbDateEdit>(w, QStringLiteral("DBDateTimeEditEh1"));
    // Date the window opened with. Every state must leave it as it is, including the calendar
    // state, where the scan is typed into the open calendar.
    const QDate chosen = date->nullableDate();
    const QString barcode = QStringLiteral("50505050501002451000000350");
    // Pipe-separated QR text. The checks below bear out how its fields are used: PayeeINN must
    // equal the register's taxpayer number, PersAcc gives the account, and Sum is in kopecks.
    QString qr =
        QStringLiteral("ST00012|Name=OOO|PersonalAcc=|BankName=|BIC=|CorrespAcc=|PayeeINN=5050505050|"
                       "PersAcc=100245|Sum=158333|PayerAddress=G,UL,1,,1");
    if (state == QLatin1String("calendar")) {
        // F4 in the scan field opens the date's calendar, which then holds the keyboard.
        QTest::keyClick(field, Qt::Key_F4);
        auto* days = date->calendarWidget()->findChild<QTableView*>();
        QVERIFY(days->isVisible());
        // The scan goes into the day grid. The checks below require that Enter closes the
        // calendar, that the payment is recorded and that the date stays as chosen.
        QTest::keyClicks(days, barcode);
        QTest::keyClick(days, Qt::Key_Return);
        QVERIFY(!days->isVisible());
    } else if (state == QLatin1String("box")) {
        // A box (of a refused scan, say) is up when the next notice is scanned: its Enter does
        // not close the box, and the scan is recorded once the cashier has closed it.
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ошибка"), QStringLiteral("Ошибка"),
                        QMessageBox::Ok, w);
        box.show();
        // Keys go to the box's focused button, or to the box itself if nothing in it has the
        // focus.
        QTest::keyClicks(box.focusWidget() ? box.focusWidget() : &box, barcode);
        QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_Return);
        QVERIFY(box.isVisible());
        QCOMPARE(payments(), QString());
        box.close();
        // QTRY_VERIFY polls until the payment appears, so the scan may be taken by the window only
        // after the box closes.
        QTRY_VERIFY(!payments().isEmpty());
    } else if (state == QLatin1String("boxspace")) {
        // A box of the window is answered with Space, as a person answers it; the next scan is
        // taken as usual.
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ошибка"), QStringLiteral("Ошибка"),
                        QMessageBox::Ok, w);
        box.show();
        // Waits until the box's button has the keyboard before pressing Space, because a Space
        // sent earlier would not reach it.
        QTRY_VERIFY(box.focusWidget());
        QTest::keyClick(box.focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(!box.isVisible());
        QTest::keyClicks(field, barcode);
        QTest::keyClick(field, Qt::Key_Return);
    } else if (state == QLatin1String("typed")) {
        // Digits a person typed into the hidden field, then the scanner's keys a moment later:
        // the digits are dropped, not joined to the scan.
        QTest::keyClicks(field, QStringLiteral("77"));
        // The first scanner key arrives kTypedPauseMs plus 100 ms after "77". That pause is longer
        // than the window's limit, so "77" is dropped rather than prefixed to the scan, which
        // would make 28 characters.
        QTest::keyPress(field, barcode.at(0).toLatin1(), Qt::NoModifier,
                        bank::ScannerWindow::kTypedPauseMs + 100);
        QTest::keyRelease(field, barcode.at(0).toLatin1());
        QTest::keyClicks(field, barcode.mid(1));
        QTest::keyClick(field, Qt::Key_Return);
    } else if (state.startsWith(QLatin1String("journal"))) {
        // The journal opened from here is on top, its account filter has the keyboard: what a
        // person types (150 ms a key) stays in the filter, a scan (its keys back to back, then
        // Enter) belongs to this window.
        const payments::PaymentWindows journals = payments::installPaymentWindows(*h->context);
        // "BitBtn2" of the scanner window opens the payments journal on top of it.
        WindowHarness::click(w, QStringLiteral("BitBtn2"));
        QTRY_VERIFY(journals.journal->isVisible());
        auto* filter = WindowHarness::child<QLineEdit>(journals.journal, QStringLiteral("Edit2"));
        filter->setFocus();
        // 150 ms between keys stands for a person typing, and those four digits must stay in the
        // journal's filter.
        QTest::keyClicks(filter, QStringLiteral("1002"), Qt::NoModifier, 150);
        QTRY_COMPARE(filter->text(), QStringLiteral("1002"));
        const QString account = state.section(QLatin1Char(':'), 1);
        // Positions 10 to 15 of the barcode hold the account after the 10-digit taxpayer number.
        // replace(10, 6, "100999") gives "50505050501009991000000350". The zero delay makes the
        // keys arrive back to back, as a scanner sends them.
        QTest::keyClicks(filter, account.isEmpty() ? barcode : QString(barcode).replace(10, 6, account),
                         Qt::NoModifier, 0);
        QTest::keyClick(filter, Qt::Key_Return);
        // Waits until the scan has produced exactly one outcome, either one box or one payment.
        QTRY_COMPARE(qint64(h->dialogs.takeMessages().size()) +
                         h->count(QStringLiteral("select count(*) from korvel.oplata")),
                     qint64(1));
        // The filter still reads "1002", so none of the scan's characters were left in it.
        QCOMPARE(filter->text(), QStringLiteral("1002"));
        if (!account.isEmpty()) {
            QCOMPARE(h->dialogs.takeLastMessage().text, kUnknownAccount);
            // The scanner window, not the journal, took the scan: its account label shows the
            // unknown account.
            QCOMPARE(WindowHarness::child<QLabel>(w, QStringLiteral("Label4"))->text(), account);
            QCOMPARE(payments(), QString());
            return;
        }
    } else if (state.startsWith(QLatin1String("twice:"))) {
        // One answer is queued before both scans. Only the second scan asks, because the first
        // finds the notice unpaid.
        h->dialogs.answerQuestion(state.endsWith(QLatin1Char('1')));
        for (int i = 0; i < 2; ++i) {
            QTest::keyClicks(field, barcode);
            QTest::keyClick(field, Qt::Key_Return);
        }
        // The question names the first payment, as the register holds it.
        const QString asked = h->dialogs.takeLastMessage().text;
        // The question names the first payment's oplata_id, taken as min(oplata_id), and the
        // window's date in dd.MM.yyyy form.
        QVERIFY2(
            asked ==
                QStringLiteral("Извещение уже оплачено: л. счет 100245, 350,00 руб. (№%1 от %2, Офис). "
                               "Записать новый платеж?")
                    .arg(h->scalar(QStringLiteral("select min(oplata_id) from korvel.oplata")).toLongLong())
                    .arg(chosen.toString(QStringLiteral("dd.MM.yyyy"))),
            qPrintable(asked));
    } else {
        // The foreign QR code swaps the payee's taxpayer number. Every other QR state confirms the
        // question about the sum.
        if (state == QLatin1String("foreignqr"))
            qr.replace(QStringLiteral("5050505050"), QStringLiteral("7707083893"));
        else
            h->dialogs.answerQuestion(true); // the sum is not the register's amount due
        QTest::keyClicks(field, qr);
        QTest::keyClick(field, Qt::Key_Return);
        if (state == QLatin1String("foreignqr"))
            QCOMPARE(h->dialogs.takeLastMessage().text,
                     payments::PaymentDesk::foreignPayeeText("7707083893", ""));
        else
            QCOMPARE(WindowHarness::child<QLabel>(w, QStringLiteral("Label5"))->text(),
                     QStringLiteral("1583,33"));
    }
    // Each state must show as many boxes as its asked list has entries: none for the plain states,
    // and one for a repeat question, a sum question or a foreign payee.
    QCOMPARE(h->dialogs.takeMessages().size(), asked.size());
    QCOMPARE(WindowHarness::child<QLabel>(w, QStringLiteral("Label4"))->text(), QStringLiteral("100245"));
    QCOMPARE(date->nullableDate(), chosen);
    QCOMPARE(payments(), QString(recorded).replace(QStringLiteral("{date}"), chosen.toString(Qt::ISODate)));
    QVERIFY(field->text().isEmpty());
    QCOMPARE(w->focusWidget(), field);
}

void TestBankWindows::scanInDoubt() {
    // The answer to the payment's COMMIT is lost: the notice's key, looked up once reconnected,
    // tells that it is recorded; scanning the notice again asks before a second payment.
    h = std::make_unique<WindowHarness>(true);
    Fixture f = h->fixture();
    Fixture::Subscriber s = Fixture::subscriberIn(f.place());
    s.account = 100245;
    f.subscriber(s);
    h->session().exec(QStringLiteral("insert into korvel.dann (inn) values ('5050505050')"));
    bank::installBankWindows(*h->context);
    QDialog* w = h->run(shell::CommandId::ScannerPayment);
    auto* field = WindowHarness::child<QLineEdit>(w, QStringLiteral("Edit1"));
    // The next COMMIT's answer is lost, while the payment itself still reaches the server, as the
    // one register row below bears out.
    h->cutter->cutNextCommit();
    QTest::keyClicks(field, QStringLiteral("50505050501002451000000350"));
    QTest::keyClick(field, Qt::Key_Return);
    // cut() confirms that the COMMIT's answer really was cut during this scan.
    QVERIFY(h->cutter->cut());
    const qint64 id = h->scalar(QStringLiteral("select oplata_id from korvel.oplata")).toLongLong();
    // The box names the id of the single row actually in the register, so the window reported the
    // doubtful payment as recorded.
    QCOMPARE(h->dialogs.takeLastMessage().text, payments::PaymentDesk::recordedAfterDoubtText(id));
    // The counter counts the payment recorded despite the lost answer.
    QCOMPARE(WindowHarness::child<QLabel>(w, QStringLiteral("Label6"))->text(), QStringLiteral("1"));
    // No to the repeat question: the second scan asks and records nothing. The register stays at
    // one row and the counter at 1.
    h->dialogs.answerQuestion(false);
    QTest::keyClicks(field, QStringLiteral("50505050501002451000000350"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(h->dialogs.takeLastMessage().text.startsWith(QStringLiteral("Извещение уже оплачено")));
    QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.oplata")), 1);
    QCOMPARE(WindowHarness::child<QLabel>(w, QStringLiteral("Label6"))->text(), QStringLiteral("1"));
    QCOMPARE(w->focusWidget(), field);
}

void TestBankWindows::scanWhileServerWaits_data() {
    QTest::addColumn<bool>("intoWaitingWindow");
    QTest::newRow("into the waiting window") << true;
    QTest::newRow("before the waiting window comes up") << false;
}

void TestBankWindows::scanWhileServerWaits() {
    // Another session holds the first subscriber's row, so the first payment waits (the window
    // gives the event loop back meanwhile) and the waiting window comes up; the next notice is
    // scanned into it, or into the window before it comes up. Its Enter does not press "Отмена",
    // no second statement goes to the busy connection, and the scan is taken once the first
    // payment is recorded.
    QFETCH(bool, intoWaitingWindow);
    // Another session holds 100245's row with FOR UPDATE inside an open transaction, so the
    // payment for that account has to wait for it.
    auto other = h->database.connect();
    other->exec(QStringLiteral("begin"));
    other->exec(QStringLiteral("select 1 from korvel.abonenti where id_abonenta = 100245 for update"));
    // In PostgreSQL a lock_timeout of 0 means no limit, so the first payment waits until the row
    // is released rather than failing.
    h->session().setParameter(QStringLiteral("lock_timeout"), QStringLiteral("0"));
    // Watches statements on the session. wait.window() is the waiting window once it has been
    // created.
    ui::StatementWait wait(h->session());
    const QString second = QStringLiteral("50505050501002031000000100");
    // Polls every 50 ms and acts once, when the waiting window is visible. It types the second
    // scan into that window with Enter and then releases the row, so the first payment can finish.
    QTimer typer;
    bool typed = false;
    connect(&typer, &QTimer::timeout, this, [&] {
        if (typed || !wait.window() || !wait.window()->isVisible())
            return;
        typed = true;
        QTest::keyClicks(wait.window(), second, Qt::NoModifier, 0);
        QTest::keyClick(wait.window(), Qt::Key_Return);
        other->exec(QStringLiteral("rollback"));
    });
    // The timer runs only for the row that scans into the waiting window. The other row scans
    // before that window comes up.
    if (intoWaitingWindow)
        typer.start(50);
    QDialog* w = h->run(shell::CommandId::ScannerPayment);
    auto* field = WindowHarness::child<QLineEdit>(w, QStringLiteral("Edit1"));
    QTest::keyClicks(field, QStringLiteral("50505050501002451000000350"));
    QTest::keyClick(field, Qt::Key_Return);
    if (!intoWaitingWindow) {
        // The scan's Enter came back while its payment waits for the row.
        QVERIFY(ui::StatementWait::busy(h->session()));
        QTest::keyClicks(field, second, Qt::NoModifier, 0);
        QTest::keyClick(field, Qt::Key_Return);
        // The second scan is taken out of the field at once, even though its payment cannot start
        // while the connection is busy.
        QCOMPARE(field->text(), QString());
        // typed is set here as well, so the QTRY_VERIFY below does not wait on the timer, which
        // never started for this row.
        typed = true;
        other->exec(QStringLiteral("rollback"));
    }
    QTRY_VERIFY(typed);
    QTRY_VERIFY(!ui::StatementWait::busy(h->session()));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Both payments are recorded, the first one first and the queued scan after it.
    QCOMPARE(payments(), "100245 " + today + " 350.00 Офис | 100203 " + today + " 100.00 Офис");
    QCOMPARE(WindowHarness::child<QLabel>(w, QStringLiteral("Label6"))->text(), QStringLiteral("2"));
    // No boxes, so the Enter typed into the waiting window did not act as "Отмена".
    QVERIFY(h->takeMessageTexts().isEmpty());
    QCOMPARE(w->focusWidget(), field);
}

void TestBankWindows::scanLostBeforeCommit() {
    // The connection breaks while the payment waits for a row another session holds, before its
    // COMMIT went out: the window says that nothing was written (not that it may be), and nothing is.
    auto other = h->database.connect();
    other->exec(QStringLiteral("begin"));
    other->exec(QStringLiteral("select 1 from korvel.abonenti where id_abonenta = 100245 for update"));
    h->session().setParameter(QStringLiteral("lock_timeout"), QStringLiteral("0"));
    // Process id of the window session's server connection, ended from another connection below.
    const int pid = h->session().backendPid();
    ui::StatementWait wait(h->session());
    QTimer breaker;
    bool broken = false;
    // Fires once, when the waiting window is visible. pg_terminate_backend then ends the window's
    // server process while the payment is still blocked on the row, before any COMMIT is sent.
    connect(&breaker, &QTimer::timeout, this, [&] {
        if (broken || !wait.window() || !wait.window()->isVisible())
            return;
        broken = true;
        h->database.connect()->exec(QStringLiteral("select pg_terminate_backend(:pid)"),
                                    {{QStringLiteral("pid"), pid}});
    });
    breaker.start(50);
    QDialog* w = h->run(shell::CommandId::ScannerPayment);
    auto* field = WindowHarness::child<QLineEdit>(w, QStringLiteral("Edit1"));
    QTest::keyClicks(field, QStringLiteral("50505050501002451000000350"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(broken);
    QTRY_VERIFY(!ui::StatementWait::busy(h->session()));
    // The held row is released only after the window has given up, so the payment never got past
    // waiting.
    other->exec(QStringLiteral("rollback"));
    const auto said = h->dialogs.takeMessage();
    QCOMPARE(said.caption, QStringLiteral("Ошибка"));
    // The text starts with notWrittenText followed by ":\n" and further detail, rather than a text
    // saying the payment may have been written.
    QVERIFY2(said.text.startsWith(payments::PaymentRecorder::notWrittenText() + QStringLiteral(":\n")),
             qPrintable(said.text));
    QCOMPARE(payments(), QString());
    // The counter stays 0 because nothing was recorded.
    QCOMPARE(WindowHarness::child<QLabel>(w, QStringLiteral("Label6"))->text(), QStringLiteral("0"));
    QCOMPARE(w->focusWidget(), field);
}

void TestBankWindows::cashierAtTheWindow_data() {
    // Seeds of the random desk; a seed that once failed stays here as a row of its own.
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("waiting"); // the statements wait as the workstation waits for them
    // Four seeds without and four with a StatementWait on the session make eight rows, each
    // replaying a fixed series of steps.
    for (quint32 seed = 1; seed <= 4; ++seed)
        QTest::addRow("seed %u", seed) << seed << false;
    for (quint32 seed = 1; seed <= 4; ++seed)
        QTest::addRow("seed %u, on the waiting thread", seed) << seed << true;
}

void TestBankWindows::cashierAtTheWindow() {
    // A random cashier at F8: notices with and without kopecks scanned whole or cut, by barcode
    // or QR code, foreign ones, repeats, the box answered yes or no, the window closed and opened
    // again, the same notice taken at a second workstation, an answer to COMMIT lost, a row held
    // by another session. After each step: a notice is recorded at most once unless the cashier
    // confirmed a repeat, every scan ends in a payment or in a box that says why not, and the
    // money in SQL is the model's.
    QFETCH(quint32, seed);
    QFETCH(bool, waiting);
    // Seeding the generator makes each row replay the same steps every time, so a failing seed can
    // be rerun as it is.
    QRandomGenerator random(seed);
    h = std::make_unique<WindowHarness>(true);
    Fixture f = h->fixture();
    // Model of the notices and payments the SQL must match, with the three amounts given to it.
    // The harness is rebuilt first with WindowHarness(true), because the steps below use its
    // cutter.
    testsupport::CashierModel model(f, h->session(), {916.67_rub, 1234.56_rub, 350_rub}, false);
    // In PostgreSQL this is milliseconds, so a scan for a held row gives up after 100 ms instead
    // of waiting for the holder.
    h->session().setParameter(QStringLiteral("lock_timeout"), QStringLiteral("100"));
    std::optional<ui::StatementWait> wait;
    if (waiting)
        wait.emplace(h->session());
    bank::installBankWindows(*h->context);
    // observer reads the register and balances. holder locks rows, and elsewhere acts as the
    // second workstation, so none of them shares the window's session.
    auto observer = h->database.connect();
    auto holder = h->database.connect();
    auto elsewhere = h->database.connect(); // the second workstation
    // Dereferences the parsed result directly, so a summa text that Money cannot parse is not
    // handled here.
    const auto paidOf = [&](qint64 account) {
        return *money::Money::parse(
            observer
                ->exec(QStringLiteral("select summa::text from korvel.abonenti where id_abonenta = :a"),
                       {{QStringLiteral("a"), account}})
                .scalar()
                .toString());
    };
    const auto registered = [&] {
        return observer->exec(QStringLiteral("select count(*) from korvel.oplata")).scalar().toInt();
    };
    const auto amountOf = [&](qint64 paymentId) {
        return *money::Money::parse(
            observer
                ->exec(QStringLiteral("select summa_platega::text from korvel.oplata where oplata_id = :id"),
                       {{QStringLiteral("id"), paymentId}})
                .scalar()
                .toString());
    };
    QDialog* w = h->run(shell::CommandId::ScannerPayment);
    auto* field = WindowHarness::child<QLineEdit>(w, QStringLiteral("Edit1"));
    auto* counter = WindowHarness::child<QLabel>(w, QStringLiteral("Label6"));
    int shownCounter = 0;
    bool armed = false;
    // Thirty steps per seed. bounded(12) gives actions 0 to 11: 0 closes and reopens the window, 1
    // cuts the scan, 2 arms a lost COMMIT, 3 holds the row, 4 has the other workstation take the
    // notice first, and 5 to 11 are plain scans. For example, action 7 scans a whole notice with
    // nothing else going on.
    for (int step = 0; step < 30; ++step) {
        const int action = int(random.bounded(12));
        if (action == 0) {
            w->close();
            QVERIFY(h->run(shell::CommandId::ScannerPayment) == w);
            shownCounter = 0;
            QCOMPARE(counter->text(), QStringLiteral("0"));
            continue;
        }
        const int n = model.pick(random);
        const auto& notice = model.notices().at(n);
        // A foreign notice is always scanned as a QR code, and any other notice is scanned as one
        // half the time.
        const bool qr = notice.foreign || random.bounded(2) == 1;
        const bool cut = action == 1;
        const QString text = model.scan(n, qr, cut, random);
        // At most one lost COMMIT is armed at a time. armed clears only after a recording shows
        // that the cut happened.
        if (action == 2 && !armed) {
            h->cutter->cutNextCommit();
            armed = true;
        }
        const bool held = action == 3;
        if (held) {
            holder->exec(QStringLiteral("begin"));
            holder->exec(QStringLiteral("select 1 from korvel.abonenti where id_abonenta = :a for update"),
                         {{QStringLiteral("a"), notice.account}});
        }
        // The other workstation uses a PaymentDesk on its own connection with the Repeat and QrSum
        // flags. When it records, the model notes the payment with the amount read back from SQL.
        if (action == 4 && !notice.foreign) {
            // The same notice taken a moment ago at the other workstation.
            payments::PaymentDesk other(*elsewhere, billing::ChargingMode::InAdvance, 1, 12);
            payments::DeskAnswer a = other.scan(text, QDate::currentDate(), QString(),
                                                payments::DeskAnswer::Repeat | payments::DeskAnswer::QrSum);
            if (a.kind == payments::DeskAnswer::Kind::Record) {
                const payments::DeskResult r = other.record(a);
                if (r.kind == payments::DeskResult::Kind::Recorded)
                    model.recorded(n, model.paid(n), amountOf(r.paymentId));
            }
        }
        const bool yes = random.bounded(2) == 1;
        // One answer is queued per step, whether or not the step asks.
        h->dialogs.answerQuestion(yes);
        const int before = registered();
        const money::Money paidBefore = paidOf(notice.account);
        const QString where = QStringLiteral("seed %1 step %2: %3").arg(seed).arg(step).arg(text);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        // Waits until the window's statement is done before releasing the held row, so a held step
        // ends by lock timeout and not by the release.
        QTRY_VERIFY(!ui::StatementWait::busy(h->session()));
        if (held)
            holder->exec(QStringLiteral("rollback"));
        // Messages are taken, and the script's unexpected notes and state are cleared, so each
        // step's checks see only that step's boxes.
        const QVector<ui::ScriptedDialogs::Message> shown = h->dialogs.takeMessages();
        h->dialogs.takeUnexpected();
        h->dialogs.clear();
        int questions = 0;
        QStringList said;
        for (const auto& m : shown) {
            questions += m.question ? 1 : 0;
            said << m.text;
        }
        const int added = registered() - before;
        // One scan adds at most one payment.
        QVERIFY2(added == 0 || added == 1, qPrintable(where));
        const bool wasPaid = model.paid(n);
        // A cut or foreign scan gives exactly one box, no question and no payment.
        if (cut || notice.foreign) {
            QVERIFY2(added == 0 && questions == 0 && shown.size() == 1,
                     qPrintable(where + " | " + said.join('|')));
        } else {
            // The repeat is asked exactly when the notice is in the register, and first.
            QVERIFY2(wasPaid ==
                         (questions > 0 && said.first().startsWith(QStringLiteral("Извещение уже оплачено"))),
                     qPrintable(where + " | " + said.join('|')));
        }
        if (added == 1) {
            // Recorded only with every question answered yes (one queued answer: one question).
            QVERIFY2(questions == 0 || (questions == 1 && yes), qPrintable(where + " | " + said.join('|')));
            // Counts as a confirmed repeat only when a question was answered and the notice was
            // already paid. The amount is read from the newest row.
            model.recorded(n, questions == 1 && wasPaid,
                           amountOf(observer->exec(QStringLiteral("select max(oplata_id) from korvel.oplata"))
                                        .scalar()
                                        .toLongLong()));
            // The counter goes up by one for each payment recorded since the window was last
            // opened.
            QCOMPARE(counter->text(), QString::number(++shownCounter));
            // When the armed cut happened, the last box must say that the payment was recorded
            // despite the break, and arming is allowed again. Otherwise the only boxes allowed are
            // the questions.
            if (!(armed && h->cutter->cut())) {
                QVERIFY2(shown.size() == questions, qPrintable(where + " | " + said.join('|')));
            } else {
                armed = false;
                QVERIFY2(
                    said.last().startsWith(QStringLiteral("Связь с сервером прервалась в момент записи, но "
                                                          "платеж записан")),
                    qPrintable(where + " | " + said.join('|')));
            }
        } else {
            // Nothing recorded without a box that says so (or asked and answered no).
            QVERIFY2(!shown.isEmpty(), qPrintable(where));
            // Without a payment, the subscriber's balance and the counter stay as they were.
            QCOMPARE(paidOf(notice.account), paidBefore);
            QCOMPARE(counter->text(), QString::number(shownCounter));
        }
        // The notices recorded and the money in SQL are the model's.
        const QString wrong = model.mismatch(*observer);
        // After each step the model's notices and money must match SQL exactly.
        QVERIFY2(wrong.isEmpty(), qPrintable(where + " | " + wrong));
        QVERIFY(field->text().isEmpty());
        QCOMPARE(w->focusWidget(), field);
    }
}

void TestBankWindows::importByFormat_data() {
    QTest::addColumn<QString>("file");
    // Position in the format list, counting from 1. Rows with 0 leave the list alone, and the
    // import picks the format from the file's extension.
    QTest::addColumn<int>("item"); // of the format list, from 1; 0: not chosen
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QString>("result");
    QTest::newRow("csv by its extension")
        << "payments.csv" << 0 << "100203 2014-09-16 250.50 Банк | 100245 2014-09-17 300.00 Банк"
        << "Принято платежей: 2 на сумму 550,50";
    QTest::newRow("dbf by its extension")
        << "sberbank.dbf" << 1 << "100203 2014-02-01 50.00 банк | 100245 2014-02-02 120.35 банк"
        << "Принято платежей: 2 на сумму 170,35";
    QTest::newRow("Sberbank text with a header")
        << "sberbank_header.txt" << 2
        << "103177 2010-09-16 20.90 Банк | 100245 2010-09-16 350.00 Банк | 100203 2010-09-17 1200.05 Банк"
        << "Принято платежей: 3 на сумму 1570,95";
    QTest::newRow("NCC") << "ncc.txt" << 4 << "100203 2014-12-10 27.50 Банк | 100245 2014-12-11 1400.00 Банк"
                         << "Принято платежей: 2 на сумму 1427,50";
    QTest::newRow("ERIP") << "erip.210" << 5
                          << "100203 2014-09-15 13000.00 Банк | 100245 2014-09-16 250.45 Банк"
                          << "Принято платежей: 2 на сумму 13250,45";
    QTest::newRow("erp by its extension")
        << "payments.erp" << 0 << "100203 2014-09-16 300.00 Банк | 100245 2014-09-17 45.10 Банк"
        << "Принято платежей: 2 на сумму 345,10";
    // The same ERIP file read with item 6 gives the same rows, but with "Почта" in the prizn
    // column instead of "Банк".
    QTest::newRow("item 6: Belarus post")
        << "erip.210" << 6 << "100203 2014-09-15 13000.00 Почта | 100245 2014-09-16 250.45 Почта"
        << "Принято платежей: 2 на сумму 13250,45";
    QTest::newRow("item 7: Kaluga") << "123456789012_40702810000000000001_40_001_y20052015.txt" << 7
                                    << "100203 2015-05-20 160.00 Банк | 100245 2015-05-20 320.50 Банк"
                                    << "Принято платежей: 2 на сумму 480,50";
    QTest::newRow("item 8: Bashkortostan")
        << "bashkortostan.txt" << 8 << "100203 2016-03-14 33.00 Банк | 100245 2016-03-14 33.15 Банк"
        << "Принято платежей: 2 на сумму 66,15";
}

// Chooses the format list, optionally an item of it, then imports the sample through the window.
// It checks the success box, the register, the result label, the full bar and a non-empty log,
// then checks that choosing files afterwards resets the outcome.
void TestBankWindows::importByFormat() {
    QFETCH(QString, file);
    QFETCH(int, item);
    QFETCH(QString, recorded);
    QFETCH(QString, result);
    QDialog* w = h->run(shell::CommandId::PaymentImport);
    QVERIFY(w);
    // RadioButton1 selects the list of known formats that ComboBox1 holds.
    QTest::mouseClick(WindowHarness::child<QRadioButton>(w, QStringLiteral("RadioButton1")), Qt::LeftButton);
    auto* formats = WindowHarness::child<QComboBox>(w, QStringLiteral("ComboBox1"));
    if (item > 0) {
        formats->setFocus();
        QTest::keyClick(formats, Qt::Key_Home);
        // Home goes to the first item, then item minus 1 Down keys follow. Item 5 gives four Downs
        // and index 4.
        for (int i = 1; i < item; ++i)
            QTest::keyClick(formats, Qt::Key_Down);
        QCOMPARE(formats->currentIndex(), item - 1);
        // Memo3's description of the chosen format starts with characters 2 to 11 of the item's
        // text.
        QVERIFY(WindowHarness::child<QPlainTextEdit>(w, QStringLiteral("Memo3"))
                    ->toPlainText()
                    .startsWith(formats->currentText().mid(2, 10)));
    }
    importThroughWindow(w, placeFile(file));
    QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Успех"));
    QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Импорт успешно завершен."));
    QCOMPARE(payments(), recorded);
    QCOMPARE(WindowHarness::child<QLabel>(w, QStringLiteral("Label9"))->text(), result);
    // The bar ends at 100 after a successful import.
    QCOMPARE(WindowHarness::child<QProgressBar>(w, QStringLiteral("ProgressBar1"))->value(), 100);
    QVERIFY(!WindowHarness::child<QPlainTextEdit>(w, QStringLiteral("Memo2"))->toPlainText().isEmpty());

    // A file dialog cancelled keeps the outcome; another file chosen starts with neither the
    // previous file's line nor its full bar.
    h->dialogs.answerFile(QString()); // "Отмена"
    WindowHarness::click(w, QStringLiteral("BitBtn2"));
    QCOMPARE(WindowHarness::child<QLabel>(w, QStringLiteral("Label9"))->text(), result);
    // Any readable file chosen clears Label9 and the bar before it is imported.
    h->dialogs.answerFile(writeFile(QStringLiteral("next.txt"), QStringLiteral("1;2\n")));
    WindowHarness::click(w, QStringLiteral("BitBtn2"));
    QCOMPARE(WindowHarness::child<QLabel>(w, QStringLiteral("Label9"))->text(), QString());
    QCOMPARE(WindowHarness::child<QProgressBar>(w, QStringLiteral("ProgressBar1"))->value(), 0);

    // The import staged its payments in a table of its own transaction: nothing is left.
    QCOMPARE(h->count(QStringLiteral("select count(*) from pg_class where relname = 'staged_payments' or "
                                     "relname like 'oplatar%'")),
             0);
    // Closed here so that the window does not stay open into cleanup.
    w->close();
}

// The import runs on a thread of its own: while the server holds it (another session locks the
// register of imported files) the window's timers run, and "Отмена" ends it with nothing recorded,
// the file free to be imported again.
void TestBankWindows::cancelledImportRecordsNothing() {
    QDialog* w = h->run(shell::CommandId::PaymentImport);
    QVERIFY(w);
    // Separate session with the same settings, so its lock is held apart from the window's
    // connection.
    db::Session locker(h->session().settings());
    locker.open();
    locker.exec(QStringLiteral("begin"));
    // An access exclusive lock on the register of imported files makes the import block until it
    // is released.
    locker.exec(QStringLiteral("lock table korvel.reestr in access exclusive mode"));
    // Boxes already shown, so the cancel can be proved to add none.
    const int messages = h->dialogs.takeMessages().size();
    bool cancelled = false;
    QTimer watcher;
    // Every 20 ms, looks for the visible modal "JobProgress" window. Once it is found, presses its
    // CancelButton, releases the lock and stops acting.
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* job = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (cancelled || !job || job->objectName() != QStringLiteral("JobProgress") || !job->isVisible())
            return;
        QTest::mouseClick(job->findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
        locker.exec(QStringLiteral("rollback"));
        cancelled = true;
    });
    watcher.start(20);
    // Returns after the cancelled import, because the modal progress window runs its own loop
    // while the timer works.
    importThroughWindow(w, placeFile(QStringLiteral("payments.csv")));
    watcher.stop();
    // If the progress window was never found, the lock is released anyway so the later queries do
    // not block.
    if (!cancelled)
        locker.exec(QStringLiteral("rollback"));
    QVERIFY(cancelled);
    QCOMPARE(h->dialogs.takeMessages().size(), messages); // a cancel is no failure
    QCOMPARE(payments(), QString());
    // Neither payments nor an entry in the register of files were left behind.
    QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.reestr")), 0);
    QCOMPARE(WindowHarness::child<QProgressBar>(w, QStringLiteral("ProgressBar1"))->value(), 0);
    // Imported afterwards as if never tried.
    WindowHarness::click(w, QStringLiteral("Button1"));
    QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Импорт успешно завершен."));
    QCOMPARE(payments(), QStringLiteral("100203 2014-09-16 250.50 Банк | 100245 2014-09-17 300.00 Банк"));
    w->close();
}

void TestBankWindows::importThroughExec() {
    // The real modal loop: a file chosen and imported while the window runs, Escape closes it and
    // the staging table goes with it.
    h->dialogs.answerFile(placeFile(QStringLiteral("payments.csv")));
    h->dialogs.onNextModal([](QDialog* d) {
        QTimer::singleShot(0, d, [d] {
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
            // Escape ends exec after the import's success box.
            QTest::keyClick(d, Qt::Key_Escape);
        });
        return d->exec();
    });
    QVERIFY(h->commands.run(shell::CommandId::PaymentImport));
    QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Импорт успешно завершен."));
    // payments.csv pays 300.00 to 100245: 120.50 plus 300.00 gives 420.50.
    QCOMPARE(summa(100245), QStringLiteral("420.50"));
    // No oplatar staging table is left once the window has closed.
    QCOMPARE(h->count(QStringLiteral("select count(*) from pg_tables where tablename like 'oplatar%'")), 0);
}

void TestBankWindows::importRefusals() {
    QDialog* w = h->run(shell::CommandId::PaymentImport);
    // "Импорт" with no file chosen does nothing.
    WindowHarness::click(w, QStringLiteral("Button1"));
    // With no file chosen, "Импорт" shows no box at all.
    QVERIFY(h->dialogs.messages().isEmpty());

    const QString file = placeFile(QStringLiteral("payments.csv"));
    importThroughWindow(w, file);
    QVERIFY(h->dialogs.expectMessage(QStringLiteral("Импорт успешно завершен.")));
    // The same file again is refused as an already-loaded register.
    importThroughWindow(w, file);
    QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
    QCOMPARE(h->dialogs.takeLastMessage().text,
             QStringLiteral("Файл реестра с данным номером уже был загружен в базу!"));

    // "2O.00" has a letter O in place of a zero. The box quotes the line number, the whole line
    // and why the sum cannot be read.
    importThroughWindow(
        w, writeFile(QStringLiteral("bad.csv"), QStringLiteral("16.09.2014;1;100203;И;2O.00\n")));
    QCOMPARE(
        h->dialogs.takeLastMessage().text,
        QStringLiteral("Ошибка чтения файла.\nСтрока 1: 16.09.2014;1;100203;И;2O.00\n"
                       "сумма «2O.00» записана неверно (нужны цифры, точка и не больше двух знаков копеек)"));
    // Account 555 has no subscriber. The import fails as a whole, and Label9 names the account.
    importThroughWindow(w,
                        writeFile(QStringLiteral("other.csv"), QStringLiteral("16.09.2014;1;555;И;20.00\n")));
    QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Ошибка импорта информации!"));
    QCOMPARE(WindowHarness::child<QLabel>(w, QStringLiteral("Label9"))->text(),
             QStringLiteral("Лицевой счет 555 не зарегистрирован"));
    // A .sql file with contents of no known format is refused as unrecognised.
    importThroughWindow(w, writeFile(QStringLiteral("notes.sql"), QStringLiteral("select 1;\n")));
    QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Формат файла не распознан"));
    // Only the first import's two payments and its one register entry remain, so none of the
    // refused files recorded anything.
    QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.oplata")), 2);
    QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.reestr")), 1);
}

void TestBankWindows::ownLayout() {
    QDialog* w = h->run(shell::CommandId::PaymentImport);
    // RadioButton2 switches to the user's own layout and leaves the format list with no item
    // chosen.
    QTest::mouseClick(WindowHarness::child<QRadioButton>(w, QStringLiteral("RadioButton2")), Qt::LeftButton);
    QCOMPARE(WindowHarness::child<QComboBox>(w, QStringLiteral("ComboBox1"))->currentIndex(), -1);
    // Values typed into Edit3 to Edit7. "2x" goes into a digits-only field, which keeps only the
    // "2".
    const QList<std::pair<const char*, QString>> typed = {
        {"Edit3", "2"}, {"Edit4", "|"}, {"Edit5", "2x"}, {"Edit6", "3"}, {"Edit7", "Касса ТСЖ"}};
    for (const auto& [name, text] : typed) {
        auto* e = WindowHarness::child<QLineEdit>(w, QLatin1String(name));
        // Selecting all first makes the typed value replace the field's default instead of joining
        // it.
        e->selectAll();
        WindowHarness::type(e, text);
    }
    // The digit-only fields swallowed the letter.
    QCOMPARE(WindowHarness::child<QLineEdit>(w, QStringLiteral("Edit5"))->text(), QStringLiteral("2"));
    // A header line and two "|"-separated rows. The second row's amount 7 has no kopecks.
    const QString file =
        writeFile(QStringLiteral("own.txt"), QStringLiteral("шапка\nА|100245|12.34|\nБ|100203|7|\n"));
    h->dialogs.answerFile(file);
    WindowHarness::click(w, QStringLiteral("BitBtn2"));
    // "Button3" builds a preview of "account;amount;date;source" lines in Memo1 without recording
    // anything, as the zero count shows.
    WindowHarness::click(w, QStringLiteral("Button3"));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QCOMPARE(WindowHarness::child<QPlainTextEdit>(w, QStringLiteral("Memo1"))->toPlainText(),
             "100245;12.34;" + today + ";Касса ТСЖ\n100203;7;" + today + ";Касса ТСЖ");
    QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.oplata")), 0);
    WindowHarness::click(w, QStringLiteral("Button1"));
    QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Импорт успешно завершен."));
    // The payments match the preview, and 7 is stored as 7.00.
    QCOMPARE(payments(), "100245 " + today + " 12.34 Касса ТСЖ | 100203 " + today + " 7.00 Касса ТСЖ");
}

void TestBankWindows::importSettingsKept() {
    QDialog* w = h->run(shell::CommandId::PaymentImport);
    QTest::mouseClick(WindowHarness::child<QRadioButton>(w, QStringLiteral("RadioButton2")), Qt::LeftButton);
    auto* separator = WindowHarness::child<QLineEdit>(w, QStringLiteral("Edit4"));
    // The separator is replaced with a single space, so the settings file must be shown to keep a
    // value that is only whitespace.
    separator->selectAll();
    QTest::keyClick(separator, Qt::Key_Space);
    // Closing the window writes the edits and radio buttons to the workstation settings under the
    // Form24Edits and Form24RadioButtons sections.
    w->close();
    QCOMPARE(
        h->workstation->settings().file().readString(QStringLiteral("Form24Edits"), QStringLiteral("Edit4")),
        QStringLiteral(" "));
    QVERIFY(h->workstation->settings().file().readBool(QStringLiteral("Form24RadioButtons"),
                                                       QStringLiteral("RadioButton2"), false));
    // Changed while the window is closed. Reopening must bring " " back from the settings.
    separator->setText(QStringLiteral("x"));
    QVERIFY(h->run(shell::CommandId::PaymentImport) == w);
    QCOMPARE(separator->text(), QStringLiteral(" "));
    QVERIFY(WindowHarness::child<QRadioButton>(w, QStringLiteral("RadioButton2"))->isChecked());
    // Reopened with the own layout, the format list again has no item chosen.
    QCOMPARE(WindowHarness::child<QComboBox>(w, QStringLiteral("ComboBox1"))->currentIndex(), -1);
}

void TestBankWindows::acceptedFiles() {
    // A file imported through the import window is the first row of the list.
    for (const char* name : {"r1.txt", "r2.txt"})
        h->session().exec(QStringLiteral("insert into korvel.reestr (n_reestra) values (:n)"),
                          {{QStringLiteral("n"), QLatin1String(name)}});
    QDialog* importer = h->run(shell::CommandId::PaymentImport);
    importThroughWindow(importer, placeFile(QStringLiteral("payments.csv")));
    importer->close();

    QDialog* w = h->run(shell::CommandId::AcceptedFiles);
    QVERIFY(w);
    auto* grid = WindowHarness::child<ui::DbGrid>(w, QStringLiteral("DBGridEh1"));
    // Text of the grid's current cell, the file name of the selected row.
    auto current = [&] { return grid->currentIndex().data().toString(); };
    QCOMPARE(current(), QStringLiteral("payments.csv"));
    QCOMPARE(grid->model()->rowCount(), 3);

    // Search: exact and case-sensitive; no match leaves the cursor.
    auto* name = WindowHarness::child<QLineEdit>(w, QStringLiteral("Edit1"));
    // "R1.txt" differs from "r1.txt" only in case, and it finds nothing.
    QTest::keyClicks(name, QStringLiteral("R1.txt"));
    WindowHarness::click(w, QStringLiteral("BitBtn1"));
    QCOMPARE(current(), QStringLiteral("payments.csv"));
    name->clear();
    QTest::keyClicks(name, QStringLiteral("r1.txt"));
    WindowHarness::click(w, QStringLiteral("BitBtn1"));
    QCOMPARE(current(), QStringLiteral("r1.txt"));

    // Delete asks; Cancel keeps the row, OK deletes it.
    h->dialogs.answerQuestion(false);
    // The first Delete has No queued, so the row stays. The second Delete has Yes queued, and the
    // row goes from both the table and the grid.
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Внимание!"));
    QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Вы уверены, что хотите удалить эту запись?"));
    QCOMPARE(grid->model()->rowCount(), 3);
    h->dialogs.answerQuestion(true);
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.reestr where n_reestra = 'r1.txt'")), 0);
    QCOMPARE(grid->model()->rowCount(), 2);

    // The context menu deletes at once; the file can then be imported again.
    WindowHarness::selectRow(grid, QStringLiteral("payments.csv"));
    const int questions = h->dialogs.takeMessages().size();
    // The grid's first action, from its context menu, deletes the selected payments.csv row
    // without asking, so the number of boxes is unchanged.
    grid->actions().first()->trigger();
    QCOMPARE(h->dialogs.takeMessages().size(), questions);
    QCOMPARE(grid->model()->rowCount(), 1);
    w->close();
    // The reopened import window still holds the payments.csv path. "Импорт" accepts the file
    // again and brings the register to 2 plus 2 payments.
    importer = h->run(shell::CommandId::PaymentImport);
    WindowHarness::click(importer, QStringLiteral("Button1"));
    QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Импорт успешно завершен."));
    QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.oplata")), 4);
}

// Creates the application object that the windows need and runs every test slot of the class.
QTEST_MAIN(TestBankWindows)
#include "test_bank_windows.moc"
