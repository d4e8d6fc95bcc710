// RequisitesWindow, BannerWindow and the contract commands, driven by key presses and clicks.
#include "contracts/core/contract_fields.h"
#include "contracts/windows/contract_commands.h"
#include "platform/db/dataset.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_line_edit.h"
#include "platform/ui/db_memo.h"
#include "platform/ui/window_color.h"
#include "requisites/windows/banner_window.h"
#include "requisites/windows/install_requisites_windows.h"
#include "requisites/windows/requisites_window.h"
#include "tests/platform/office/test_office.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/window_harness.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <cmath>

namespace {

// Stands in for the desktop's viewer: the files it was asked to open.
class ViewerStandIn : public QObject {
    Q_OBJECT
public:
    // Filled by open() in the order QDesktopServices hands over file URLs.
    QList<QUrl> opened;
public slots:
    // QDesktopServices::setUrlHandler calls a slot by name, so this must stay a slot called "open"
    // taking a QUrl.
    void open(const QUrl& url) { opened << url; }
};

} // namespace

using testsupport::WindowHarness;

// Every test builds its own Setup through make() from m_office or from a copy pointing at another
// soffice, pipe name and profile folder, so each broken office listens on a pipe name of its own.
class TestRequisitesWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void numberFieldsTakeDigitsOnly_data();
    void numberFieldsTakeDigitsOnly();
    void qrLimitsWarnedWhileTyping_data();
    void qrLimitsWarnedWhileTyping();
    void qrRequiredBlockWarnedWhileTyping();
    void qrWarningReadOnAnyWindowColour_data();
    void qrWarningReadOnAnyWindowColour();
    void addSaveAndDiscard();
    void changeJournalReadElsewhere();
    void selectedCompanyFillsContracts();
    void deleteAtOnce();
    void bannerFirstRowThenChange();
    void bannerThroughRealExec();
    void bannerChangedElsewhereIsKept_data();
    void bannerChangedElsewhereIsKept();
    void companyChangedElsewhereIsKept_data();
    void companyChangedElsewhereIsKept();
    void windowsOpenLargeEnough();
    void officeCannotStart_data();
    void officeCannotStart();
    void missingTemplateIsReported();
    void officeThatHangsIsEnded_data();
    void officeThatHangsIsEnded();
    void officeWithoutWindowsShowsAPdf();

private:
    // Members are destroyed in reverse order, so the installed windows go before the WindowHarness
    // whose context they were installed on; one heap object lets make() return both together.
    struct Setup {
        WindowHarness h;
        requisites::RequisitesWindows w;
    };
    // Installs the requisites windows on a new harness's context with the given office options;
    // every test calls it itself, so no test reuses another's harness or windows.
    std::unique_ptr<Setup> make(const office::OfficeOptions& options);
    void insertCompany(WindowHarness& h, const QString& name);

    // Set once in initTestCase and passed to endTestOffice in cleanupTestCase; tests that need
    // other office behaviour change a copy, never this.
    office::OfficeOptions m_office;
    // Holds the fake soffice scripts, their profile folders and the nonexistent soffice path of
    // officeCannotStart.
    QTemporaryDir m_dir;
};

void TestRequisitesWindows::initTestCase() {
    m_office = testsupport::testOfficeOptions();
}

void TestRequisitesWindows::cleanupTestCase() {
    testsupport::endTestOffice(m_office);
}

std::unique_ptr<TestRequisitesWindows::Setup>
TestRequisitesWindows::make(const office::OfficeOptions& options) {
    auto s = std::make_unique<Setup>();
    s->w = requisites::installRequisitesWindows(*s->h.context, options);
    return s;
}

// Inserts straight through the session with inn '77', which changeJournalReadElsewhere reads back
// and extends.
void TestRequisitesWindows::insertCompany(WindowHarness& h, const QString& name) {
    h.session().exec(QStringLiteral("insert into korvel.dann (nazvanie, inn) values (:n, '77')"),
                     {{QStringLiteral("n"), name}});
}

void TestRequisitesWindows::numberFieldsTakeDigitsOnly_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("shown");
    // DBEditEh1 keeps every character typed, while DBEditEh6 to DBEditEh12 keep only digits, so
    // "1a2b3" shows as "123" there.
    QTest::newRow("name") << "DBEditEh1"
                          << "1a2b3";
    for (int n = 6; n <= 12; ++n)
        QTest::newRow(qPrintable(QStringLiteral("DBEditEh%1").arg(n)))
            << QStringLiteral("DBEditEh%1").arg(n) << "123";
}

void TestRequisitesWindows::numberFieldsTakeDigitsOnly() {
    QFETCH(QString, edit);
    QFETCH(QString, shown);
    auto s = make(m_office);
    QDialog* window = s->h.run(shell::CommandId::Requisites);
    QVERIFY(window);
    // Button1 is clicked before typing in each of these tests, the same first step
    // addSaveAndDiscard takes before storing a new company.
    WindowHarness::click(window, QStringLiteral("Button1"));
    auto* e = WindowHarness::child<ui::DbLineEdit>(window, edit);
    QVERIFY(e);
    QTest::keyClicks(e, QStringLiteral("1a2b3"));
    QCOMPARE(e->text(), shown);
}

void TestRequisitesWindows::qrLimitsWarnedWhileTyping_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("warning"); // how the warning starts; empty: none
    // Each limit is tried at its length and one past it; the warning starts with the field and its
    // limit, e.g. 46 characters against the bank name's 45.
    QTest::newRow("bank name of 45 characters") << "DBEditEh5" << QString(45, QLatin1Char('B')) << "";
    QTest::newRow("bank name of 46 characters")
        << "DBEditEh5" << QString(46, QLatin1Char('B')) << "Название банка длиннее 45 символов";
    QTest::newRow("account of 20 digits") << "DBEditEh6" << QString(20, '4') << "";
    QTest::newRow("account of 21 digits") << "DBEditEh6" << QString(21, '4') << "Р. счет длиннее 20 цифр";
    QTest::newRow("correspondent account of 21 digits")
        << "DBEditEh7" << QString(21, '3') << "Кор. счет длиннее 20 цифр";
    QTest::newRow("BIC of 10 digits") << "DBEditEh10" << QString(10, '0') << "БИК длиннее 9 цифр";
}

// The warning follows the typing: it shows once a value is one character too long and goes away
// with a Backspace.
void TestRequisitesWindows::qrLimitsWarnedWhileTyping() {
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, warning);
    auto s = make(m_office);
    QDialog* window = s->h.run(shell::CommandId::Requisites);
    QVERIFY(window);
    WindowHarness::click(window, QStringLiteral("Button1"));
    auto* label = WindowHarness::child<QLabel>(window, QStringLiteral("LabelQrWarning"));
    QVERIFY(label);
    QVERIFY(label->isHidden());
    auto* e = WindowHarness::child<ui::DbLineEdit>(window, edit);
    QTest::keyClicks(e, typed);
    // The edit keeps the whole over-long value; the limit only raises the warning.
    QCOMPARE(e->text(), typed);
    QCOMPARE(label->isHidden(), warning.isEmpty());
    if (warning.isEmpty())
        return;
    QVERIFY2(label->text().startsWith(warning), qPrintable(label->text()));
    // The warning must fit on one line.
    QCOMPARE(label->text().count(QLatin1Char('\n')), 0);
    // One Backspace brings the value back to its limit, e.g. 46 to 45 characters, and the warning
    // must hide.
    QTest::keyClick(e, Qt::Key_Backspace);
    QVERIFY(label->isHidden());
}

// With every requisite filled, a long Cyrillic name takes the QR code's required block past its
// 300 bytes: the window says so while the name is typed, names the field to shorten and by how
// much, and the warning goes once the name is short enough.
void TestRequisitesWindows::qrRequiredBlockWarnedWhileTyping() {
    auto s = make(m_office);
    QDialog* window = s->h.run(shell::CommandId::Requisites);
    QVERIFY(window);
    WindowHarness::click(window, QStringLiteral("Button1"));
    auto* label = WindowHarness::child<QLabel>(window, QStringLiteral("LabelQrWarning"));
    // Account, correspondent account and BIC are filled to their limits of 20, 20 and 9 digits, so
    // no single-field warning shows and only the required block's size can raise one.
    QTest::keyClicks(WindowHarness::child<QWidget>(window, QStringLiteral("DBEditEh6")), QString(20, '4'));
    QTest::keyClicks(WindowHarness::child<QWidget>(window, QStringLiteral("DBEditEh7")), QString(20, '3'));
    QTest::keyClicks(WindowHarness::child<QWidget>(window, QStringLiteral("DBEditEh10")), QString(9, '0'));
    WindowHarness::type(WindowHarness::child<QWidget>(window, QStringLiteral("DBEditEh5")),
                        QStringLiteral("ПАО СБЕРБАНК"));
    auto* name = WindowHarness::child<ui::DbLineEdit>(window, QStringLiteral("DBEditEh1"));
    // U+0424 takes two bytes in UTF-8, so 87 letters are 174 bytes and the other requisites make
    // up the remaining 125 of the 299.
    WindowHarness::type(name, QString(87, QChar(0x0424))); // 299 bytes in all
    QVERIFY(label->isHidden());
    // Thirteen more letters add 26 bytes: 299 + 26 = 325, which is 25 over the 300 limit, the two
    // numbers the warning must state.
    WindowHarness::type(name, QString(13, QChar(0x0424)));
    QCOMPARE(name->text().size(), 100);
    QVERIFY(!label->isHidden());
    QVERIFY2(label->text().startsWith(
                 QStringLiteral("Обязательная часть QR-кода квитанции занимает 325 байт, "
                                "больше допустимых 300: сократите название фирмы на 25 байт")),
             qPrintable(label->text()));
    // Thirteen Backspaces return the name to 87 letters and 299 bytes, under the limit, so the
    // warning must hide.
    for (int i = 0; i < 13; ++i)
        QTest::keyClick(name, Qt::Key_Backspace);
    QVERIFY(label->isHidden());
}

void TestRequisitesWindows::qrWarningReadOnAnyWindowColour_data() {
    QTest::addColumn<QColor>("windowColour");
    // An invalid QColor leaves the style's window colour in place.
    QTest::newRow("the style's own") << QColor();
    QTest::newRow("dark red, the warning's hue") << QColor(0xb0, 0x00, 0x00);
    QTest::newRow("maroon") << QColor(0x80, 0x00, 0x00);
    QTest::newRow("black") << QColor(Qt::black);
    QTest::newRow("navy") << QColor(0x00, 0x00, 0x80);
    QTest::newRow("white") << QColor(Qt::white);
}

// The QR warning is read whatever colour the workstation gives its windows: its text stands on
// a box of its own, with the contrast of print.
void TestRequisitesWindows::qrWarningReadOnAnyWindowColour() {
    QFETCH(QColor, windowColour);
    auto s = make(m_office);
    QDialog* window = s->h.run(shell::CommandId::Requisites);
    QVERIFY(window);
    // Applied before the warning appears, so the label is drawn over the chosen window colour.
    ui::WindowColor::apply(window, windowColour);
    WindowHarness::click(window, QStringLiteral("Button1"));
    // A 21-digit account is one past its limit, enough to show the warning.
    QTest::keyClicks(WindowHarness::child<QWidget>(window, QStringLiteral("DBEditEh6")), QString(21, '4'));
    auto* label = WindowHarness::child<QLabel>(window, QStringLiteral("LabelQrWarning"));
    QVERIFY(label->isVisible());
    // WCAG's relative luminance and contrast ratio of the colours the text is drawn in.
    const auto luminance = [](const QColor& c) {
        // sRGB channel linearisation: values up to 0.03928 scale linearly, the rest follow the 2.4
        // power curve.
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        // Weighted sum giving relative luminance from 0 for black to 1 for white.
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const QImage drawn = label->grab().toImage();
    // The text colour comes from the label's palette, while the background is sampled from the
    // drawn pixels.
    const QColor text = label->palette().color(QPalette::WindowText);
    // The box is drawn in its own colour, not the window's: a corner inside the frame.
    const QColor box = drawn.pixelColor(drawn.width() - 3, 2);
    // The contrast ratio is (L1 + 0.05) / (L2 + 0.05); black on white gives 1.05 / 0.05 = 21, and
    // 4.5 is the least accepted.
    const double lighter = std::max(luminance(text), luminance(box)),
                 darker = std::min(luminance(text), luminance(box));
    QVERIFY2((lighter + 0.05) / (darker + 0.05) >= 4.5,
             qPrintable(text.name() + QStringLiteral(" on ") + box.name()));
    // With an explicit window colour the sampled box must differ from it, so the box does not just
    // take the window's colour; the invalid-colour row skips this.
    QVERIFY(!windowColour.isValid() || box != windowColour);
}

// "Добавить", typing, "Сохранить" stores a company; typing without "Сохранить" and closing
// discards the change.
void TestRequisitesWindows::addSaveAndDiscard() {
    auto s = make(m_office);
    WindowHarness& h = s->h;
    QDialog* window = h.run(shell::CommandId::Requisites);
    QVERIFY(window);
    WindowHarness::click(window, QStringLiteral("Button1"));
    WindowHarness::type(WindowHarness::child<QWidget>(window, QStringLiteral("DBEditEh1")),
                        QStringLiteral("ООО «ДОМ»"));
    QTest::keyClicks(WindowHarness::child<QWidget>(window, QStringLiteral("DBEditEh8")),
                     QStringLiteral("6901"));
    // The count is checked right after the click, so BitBtn1 must write the row with both name and
    // inn at once.
    WindowHarness::click(window, QStringLiteral("BitBtn1"));
    QCOMPARE(h.count(QStringLiteral(
                 "select count(*) from korvel.dann where nazvanie = 'ООО «ДОМ»' and inn = '6901'")),
             1);

    // Typing into the stored company starts an edit that Escape must discard, closing the window
    // and leaving the name as saved.
    WindowHarness::type(WindowHarness::child<QWidget>(window, QStringLiteral("DBEditEh1")),
                        QStringLiteral("X"));
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    QCOMPARE(h.scalar(QStringLiteral("select nazvanie from korvel.dann")).toString(),
             QStringLiteral("ООО «ДОМ»"));
    // After the discard the companies dataset is back in Browse rather than left editing.
    QCOMPARE(s->w.requisites->companies().state(), db::DataSetState::Browse);
    QCOMPARE(h.workstation->requisites().rowCount(), 1); // the notices read the new company
}

// The payee's taxpayer number changed at one workstation: the other's "Изменения" and `korvelctl
// journal` tell who changed it from what to what; nobody can rewrite the journal.
void TestRequisitesWindows::changeJournalReadElsewhere() {
    auto s = make(m_office);
    WindowHarness& h = s->h;
    insertCompany(h, QStringLiteral("ПЕРВАЯ"));
    QDialog* window = h.run(shell::CommandId::Requisites);
    QVERIFY(window);
    auto* inn = WindowHarness::child<QLineEdit>(window, QStringLiteral("DBEditEh8"));
    // The '77' comes from insertCompany; End puts the cursor after it, so "01" makes '7701'.
    QCOMPARE(inn->text(), QStringLiteral("77"));
    QTest::keyClick(inn, Qt::Key_End);
    QTest::keyClicks(inn, QStringLiteral("01"));
    WindowHarness::click(window, QStringLiteral("BitBtn1"));
    QCOMPARE(h.scalar(QStringLiteral("select inn from korvel.dann")).toString(), QStringLiteral("7701"));

    // The other workstation, on the same register.
    ui::ScriptedDialogs dialogs;
    shell::CommandRegistry commands;
    // A second workstation on its own connection to the same database, with its own ini file,
    // dialogs and command registry, stands for the other machine.
    shell::Workstation other(h.database.connect(), h.dir.filePath(QStringLiteral("other.ini")), h.dir.path());
    QWidget main;
    const shell::ShellContext context{other, dialogs, commands, &main};
    requisites::RequisitesWindows windows = requisites::installRequisitesWindows(context, m_office);
    QVERIFY(commands.run(shell::CommandId::Requisites));
    // The requisites window opened there is the last modal window ScriptedDialogs recorded.
    QDialog* elsewhere = dialogs.modalWindows().last();
    auto* journal = WindowHarness::child<QTableWidget>(elsewhere, QStringLiteral("GridChanges"));
    QVERIFY(journal);
    // The journal grid stays hidden until ButtonChanges is clicked.
    QVERIFY(!journal->isVisible());
    QTest::mouseClick(WindowHarness::child<QPushButton>(elsewhere, QStringLiteral("ButtonChanges")),
                      Qt::LeftButton);
    QVERIFY(journal->isVisible());
    // The expected author is the database login of the session that made the change.
    const QString who = h.scalar(QStringLiteral("select session_user")).toString();
    QStringList first;
    // Column 0 is left out; the rest are compared as author, section, "<id>: inn", old value and
    // new value.
    for (int column = 1; column < journal->columnCount(); ++column)
        first << journal->item(0, column)->text();
    QCOMPARE(first, (QStringList{who, QStringLiteral("Реквизиты"),
                                 h.scalar("select id from korvel.dann").toString() + QStringLiteral(": inn"),
                                 QStringLiteral("77"), QStringLiteral("7701")}));
    // Reading the journal must raise no message; on failure the last one is printed.
    QVERIFY2(dialogs.messages().isEmpty(), qPrintable(dialogs.lastMessage().text));
    QTest::keyClick(elsewhere, Qt::Key_Escape);

    // The command-line tool reads the newest journal entry of the same database, given by name.
    const testsupport::KorvelctlRun run =
        testsupport::korvelctl({QStringLiteral("journal"), QStringLiteral("--last"), QStringLiteral("1"),
                                QStringLiteral("--database"), h.database.name()});
    QCOMPARE(run.status, 0);
    // The output must carry the author and section between two-space separators, then the field's
    // old and new values joined by an arrow and a count of one change.
    QVERIFY2(run.out.contains(QStringLiteral("  %1  Реквизиты  ").arg(who)) &&
                 run.out.contains(QStringLiteral(": inn: 77 → 7701\nchanges: 1")),
             qPrintable(run.out));
}

void TestRequisitesWindows::selectedCompanyFillsContracts() {
    auto s = make(m_office);
    WindowHarness& h = s->h;
    insertCompany(h, QStringLiteral("ПЕРВАЯ"));
    insertCompany(h, QStringLiteral("ВТОРАЯ"));
    QDialog* window = h.run(shell::CommandId::Requisites);
    auto* grid = WindowHarness::child<ui::DbGrid>(window, QStringLiteral("DBGridEh1"));
    // The first company inserted is the one shown when the window opens.
    QCOMPARE(WindowHarness::child<QLineEdit>(window, QStringLiteral("DBEditEh1"))->text(),
             QStringLiteral("ПЕРВАЯ"));
    // Selecting the other grid row must move the edits to that company.
    QVERIFY(WindowHarness::selectRow(grid, QStringLiteral("ВТОРАЯ")));
    QCOMPARE(WindowHarness::child<QLineEdit>(window, QStringLiteral("DBEditEh1"))->text(),
             QStringLiteral("ВТОРАЯ"));
    QTest::keyClick(window, Qt::Key_Escape);

    testsupport::Fixture f = h.fixture();
    const qint64 account = f.subscriber(testsupport::Fixture::subscriberIn(f.place()));
    // The contracts window's company id decides which company fills the contract, so this shows
    // the selection made in the requisites window reached it.
    const auto fields = contracts::readContractFields(h.session(), account, s->w.contracts->companyId());
    // Entry 11 pairs a placeholder of the contract with its value, here the selected company's
    // name.
    QCOMPARE(fields.at(11).first, QStringLiteral("#ООО «Ваша организация»#"));
    QCOMPARE(fields.at(11).second, QStringLiteral("ВТОРАЯ"));
}

void TestRequisitesWindows::deleteAtOnce() {
    auto s = make(m_office);
    WindowHarness& h = s->h;
    insertCompany(h, QStringLiteral("ПЕРВАЯ"));
    insertCompany(h, QStringLiteral("ВТОРАЯ"));
    QDialog* window = h.run(shell::CommandId::Requisites);
    auto* grid = WindowHarness::child<ui::DbGrid>(window, QStringLiteral("DBGridEh1"));
    QVERIFY(WindowHarness::selectRow(grid, QStringLiteral("ПЕРВАЯ")));
    // Triggering N1 deletes the selected row straight away: afterwards only the other company is
    // stored and no dialog message, such as a confirmation, was shown.
    WindowHarness::child<QAction>(grid, QStringLiteral("N1"))->trigger();
    QCOMPARE(h.scalar(QStringLiteral("select string_agg(nazvanie, ',') from korvel.dann")).toString(),
             QStringLiteral("ВТОРАЯ"));
    QVERIFY(h.dialogs.messages().isEmpty());
}

// An empty table gets its first row when the window closes after typing; later the same row
// changes and no second one appears. Closing without typing adds nothing.
void TestRequisitesWindows::bannerFirstRowThenChange() {
    auto s = make(m_office);
    WindowHarness& h = s->h;
    QDialog* window = h.run(shell::CommandId::Banner);
    QVERIFY(window);
    // Closing without typing must not insert a row into the empty table.
    QTest::keyClick(window, Qt::Key_Escape);
    QCOMPARE(h.count(QStringLiteral("select count(*) from korvel.baner")), 0);

    window = h.run(shell::CommandId::Banner);
    auto* memo = WindowHarness::child<ui::DbMemo>(window, QStringLiteral("DBMemo1"));
    // Typing and closing with Escape stores the text as the first row.
    WindowHarness::type(memo, QStringLiteral("ОПЛАТА ДО 10 ЧИСЛА"));
    QTest::keyClick(window, Qt::Key_Escape);
    QCOMPARE(h.scalar(QStringLiteral("select string_agg(text_baner, '|') from korvel.baner")).toString(),
             QStringLiteral("ОПЛАТА ДО 10 ЧИСЛА"));

    window = h.run(shell::CommandId::Banner);
    // The memo found on the second opening is used again, which relies on the Banner command
    // reopening the same window.
    memo->moveCursor(QTextCursor::End);
    WindowHarness::type(memo, QStringLiteral("!"));
    QTest::keyClick(window, Qt::Key_Escape);
    // The text changes in place: string_agg still finds a single row.
    QCOMPARE(h.scalar(QStringLiteral("select string_agg(text_baner, '|') from korvel.baner")).toString(),
             QStringLiteral("ОПЛАТА ДО 10 ЧИСЛА!"));
}

// The window shown through the real modal loop, typed into and closed with Escape by the timer.
void TestRequisitesWindows::bannerThroughRealExec() {
    auto s = make(m_office);
    WindowHarness& h = s->h;
    // Two rows, so the result shows which one the window treats as the banner.
    h.session().exec(QStringLiteral("insert into korvel.baner (text_baner) values ('A'), ('B')"));
    requisites::BannerWindow* window = s->w.banner;
    // A zero-delay timer fires once exec() runs its event loop; using the window as context drops
    // the call if the window is gone first.
    QTimer::singleShot(0, window, [window] {
        auto* memo = WindowHarness::child<ui::DbMemo>(window, QStringLiteral("DBMemo1"));
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, QStringLiteral("1"));
        QTest::keyClick(window, Qt::Key_Escape);
    });
    // Blocks until the queued Escape closes the dialog.
    window->exec();
    // The first row by its key is the banner; the other stays as it was.
    QCOMPARE(h.scalar(QStringLiteral("select string_agg(text_baner, '|' order by id_ban) from korvel.baner"))
                 .toString(),
             QStringLiteral("A1|B"));
}

// Another workstation stores a banner while this window is open on the text it read (or on the
// empty table): closing the window does not overwrite it, says so, and shows the stored text.
void TestRequisitesWindows::bannerChangedElsewhereIsKept_data() {
    QTest::addColumn<QString>("read");      // the banner when the window opened; empty: none
    QTest::addColumn<QString>("elsewhere"); // what the other workstation does
    // With the empty table, the other workstation inserts the first row while this window holds
    // none.
    QTest::newRow("typed into an empty table") << ""
                                               << "insert into korvel.baner (text_baner) values ('ЧУЖОЙ')";
    QTest::newRow("changed") << "A"
                             << "update korvel.baner set text_baner = 'ЧУЖОЙ'";
}

void TestRequisitesWindows::bannerChangedElsewhereIsKept() {
    QFETCH(QString, read);
    QFETCH(QString, elsewhere);
    auto s = make(m_office);
    WindowHarness& h = s->h;
    if (!read.isEmpty())
        h.session().exec(QStringLiteral("insert into korvel.baner (text_baner) values (:t)"),
                         {{QStringLiteral("t"), read}});
    QDialog* window = h.run(shell::CommandId::Banner);
    auto* memo = WindowHarness::child<ui::DbMemo>(window, QStringLiteral("DBMemo1"));
    // Runs on a fresh connection after the window has read the banner, standing for the other
    // workstation.
    h.database.connect()->exec(elsewhere);
    memo->moveCursor(QTextCursor::End);
    WindowHarness::type(memo, QStringLiteral("МОЙ"));
    QTest::keyClick(window, Qt::Key_Escape);
    // The conflict is reported when Escape tries to store "МОЙ".
    QCOMPARE(h.dialogs.takeLastMessage().text,
             QStringLiteral(
                 "Данные изменены на другом рабочем месте. Запись перечитана, изменения не сохранены."));
    // The window stays open, showing the reread text.
    QVERIFY(window->isVisible());
    QCOMPARE(memo->toPlainText(), QStringLiteral("ЧУЖОЙ"));
    QCOMPARE(h.scalar(QStringLiteral("select string_agg(text_baner, '|') from korvel.baner")).toString(),
             QStringLiteral("ЧУЖОЙ"));
    // Typed again on the stored text, the change is kept.
    memo->moveCursor(QTextCursor::End);
    WindowHarness::type(memo, QStringLiteral("!"));
    // Nothing changed elsewhere since the reread, so this Escape stores the text and closes the
    // window.
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    QCOMPARE(h.scalar(QStringLiteral("select string_agg(text_baner, '|') from korvel.baner")).toString(),
             QStringLiteral("ЧУЖОЙ!"));
}

// A company changed or deleted on another workstation after the window read it: "Сохранить"
// writes nothing, says so, and the window shows the companies as stored now.
void TestRequisitesWindows::companyChangedElsewhereIsKept_data() {
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("stored"); // the companies afterwards
    // "deleted" expects an empty result: string_agg over no rows is NULL, which toString() gives
    // as "".
    QTest::newRow("deleted") << "delete from korvel.dann"
                             << "";
    QTest::newRow("phone changed") << "update korvel.dann set tel = '112'"
                                   << "ПЕРВАЯ|112";
}

void TestRequisitesWindows::companyChangedElsewhereIsKept() {
    QFETCH(QString, elsewhere);
    QFETCH(QString, stored);
    auto s = make(m_office);
    WindowHarness& h = s->h;
    insertCompany(h, QStringLiteral("ПЕРВАЯ"));
    QDialog* window = h.run(shell::CommandId::Requisites);
    auto* name = WindowHarness::child<QLineEdit>(window, QStringLiteral("DBEditEh1"));
    QCOMPARE(name->text(), QStringLiteral("ПЕРВАЯ"));
    // The change is made on a fresh connection after the window has read the company.
    h.database.connect()->exec(elsewhere);
    // The edit starts on a row that has since changed or gone, so the save must be refused.
    WindowHarness::type(name, QStringLiteral("-2"));
    WindowHarness::click(window, QStringLiteral("BitBtn1"));
    QCOMPARE(h.dialogs.takeLastMessage().text,
             QStringLiteral(
                 "Данные изменены на другом рабочем месте. Запись перечитана, изменения не сохранены."));
    // coalesce keeps a NULL phone from making the whole concatenation NULL, so a company without a
    // phone reads "ПЕРВАЯ|".
    const QString companies = QStringLiteral("select string_agg(nazvanie || '|' || coalesce(tel, ''), ',') "
                                             "from korvel.dann");
    QCOMPARE(h.scalar(companies).toString(), stored);
    QCOMPARE(s->w.requisites->companies().state(), db::DataSetState::Browse);
    // The dataset is reread: no rows after the delete, one after the phone change.
    QCOMPARE(s->w.requisites->companies().rowCount(), stored.isEmpty() ? 0 : 1);
    QCOMPARE(name->text(), stored.isEmpty() ? QString() : QStringLiteral("ПЕРВАЯ"));
    // Closing after the refusal must write nothing either.
    QTest::keyClick(window, Qt::Key_Escape);
    QCOMPARE(h.scalar(companies).toString(), stored);
}

// The requisites window shows a company's values whole (it once opened 278 px wide, cutting
// them), the banner window a notice's lines (it once opened at 256×192).
void TestRequisitesWindows::windowsOpenLargeEnough() {
    auto s = make(m_office);
    WindowHarness& h = s->h;
    QDialog* requisites = h.run(shell::CommandId::Requisites);
    QVERIFY(requisites && requisites->isVisible());
    for (int n = 1; n <= 12; ++n) {
        auto* edit = WindowHarness::child<QLineEdit>(requisites, QStringLiteral("DBEditEh%1").arg(n));
        // Each edit must be wide enough for 30 zeros in its own font.
        QVERIFY2(edit->width() >= edit->fontMetrics().horizontalAdvance(QString(30, QLatin1Char('0'))),
                 qPrintable(QString::number(edit->width())));
    }
    requisites->close();
    QDialog* banner = h.run(shell::CommandId::Banner);
    QVERIFY(banner && banner->isVisible());
    auto* memo = WindowHarness::child<QWidget>(banner, "DBMemo1");
    // The memo must fit 60 zeros across and ten lines down.
    QVERIFY2(memo->width() >= memo->fontMetrics().horizontalAdvance(QString(60, QLatin1Char('0'))) &&
                 memo->height() >= memo->fontMetrics().lineSpacing() * 10,
             qPrintable(QStringLiteral("%1×%2").arg(memo->width()).arg(memo->height())));
    banner->close();
}

void TestRequisitesWindows::officeCannotStart_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("contract") << int(shell::CommandId::Contract);
    QTest::newRow("contract text") << int(shell::CommandId::ContractTemplate);
}

// Nothing but the message: no other window, no other text.
void TestRequisitesWindows::officeCannotStart() {
    QFETCH(int, command);
    // A copy of m_office with its own pipe name and a soffice path that does not exist under
    // m_dir, so the office cannot be started.
    office::OfficeOptions nowhere = m_office;
    nowhere.pipeName += QStringLiteral("_nowhere");
    nowhere.soffice = m_dir.filePath(QStringLiteral("no/soffice"));
    auto s = make(nowhere);
    WindowHarness& h = s->h;
    testsupport::Fixture f = h.fixture();
    f.subscriber(testsupport::Fixture::subscriberIn(f.place()));
    // Opens the lists so a subscriber is current; the check below needs one before the command
    // runs.
    h.workstation->openLists();
    QVERIFY(h.workstation->subscribers().currentRow() >= 0);
    QVERIFY(h.commands.run(shell::CommandId(command)));
    // Exactly one message and, below, no modal window: the failure must leave nothing half opened.
    QCOMPARE(h.dialogs.messages().size(), 1);
    QCOMPARE(h.dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
    QCOMPARE(h.dialogs.takeLastMessage().text, QStringLiteral("Ошибка при открытии Word"));
    QCOMPARE(h.dialogs.modalWindows().size(), 0);
}

void TestRequisitesWindows::officeThatHangsIsEnded_data() {
    QTest::addColumn<QString>("office"); // what the started "soffice" does
    QTest::addColumn<QString>("action"); // what the operator does in the waiting window: waits,
                                         // presses "Отмена" ("button") or Escape
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("message"); // empty: none
    // The message gives the 1-second time-out; the "waits, set" row reaches it through the
    // workstation setting rather than the program option.
    const QString late =
        QStringLiteral("LibreOffice не ответил за 1 с, его процесс завершён вместе с открытыми в нём "
                       "документами. Повторите команду.");
    const int contract = int(shell::CommandId::Contract), text = int(shell::CommandId::ContractTemplate);
    QTest::newRow("never answers") << "hangs"
                                   << "waits" << contract << late;
    QTest::newRow("stopped") << "stops"
                             << "waits" << contract << late;
    QTest::newRow("contract text, stopped") << "stops"
                                            << "waits" << text << late;
    QTest::newRow("never answers, time-out set in dat.ini") << "hangs"
                                                            << "waits, set" << contract << late;
    QTest::newRow("cancelled with the button") << "hangs"
                                               << "button" << contract << "";
    QTest::newRow("cancelled with Escape") << "hangs"
                                           << "Escape" << contract << "";
}

// An office that never answers, or was stopped, is waited for off the GUI thread for the answer
// time-out only, or until the operator cancels; then it is ended (nothing of its pipe stays
// running to block the next contract) and the operator is told in Russian.
void TestRequisitesWindows::officeThatHangsIsEnded() {
    QFETCH(QString, office);
    QFETCH(QString, action);
    QFETCH(int, command);
    QFETCH(QString, message);
    // Named after the row's behaviour: "stops" suspends its own process with SIGSTOP, so it exists
    // but never runs; "hangs" replaces itself with a 600-second Python sleep that keeps the passed
    // arguments.
    const QString soffice = m_dir.filePath(QStringLiteral("hung/") + office);
    QVERIFY(QDir().mkpath(QFileInfo(soffice).absolutePath()));
    QFile w(soffice);
    QVERIFY(w.open(QIODevice::WriteOnly));
    // Its command line keeps the pipe it was asked to listen on, as LibreOffice's does.
    w.write(office == QLatin1String("stops")
                ? QByteArray("#!/bin/sh\nkill -STOP $$\n")
                : QStringLiteral("#!/bin/sh\nexec '%1' -c 'import time; time.sleep(600)' \"$@\"\n")
                      .arg(m_office.python)
                      .toUtf8());
    w.close();
    // Owner read, write and execute are enough for the options to start it.
    QVERIFY(w.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    office::OfficeOptions hung = m_office;
    hung.soffice = soffice;
    // Its own pipe name and profile folder keep this office apart from the one m_office starts.
    hung.pipeName += QStringLiteral("_hung");
    hung.profileDir = m_dir.filePath(QStringLiteral("hung_profile"));
    // Only "waits" gets a 1-second program time-out; the others get 300, so the 30-second bound
    // below can be met only through the setting or by cancelling.
    hung.answerTimeoutSeconds = action == QLatin1String("waits") ? 1 : 300;
    auto s = make(hung);
    WindowHarness& h = s->h;
    // The workstation's own setting stands over the program's time-out.
    if (action == QLatin1String("waits, set"))
        h.workstation->settings().file().writeInteger(QStringLiteral("Office"),
                                                      QStringLiteral("AnswerTimeout"), 1);
    testsupport::Fixture f = h.fixture();
    f.subscriber(testsupport::Fixture::subscriberIn(f.place()));
    h.workstation->openLists();
    bool waitingShown = false;
    // Once the office was started and is waited for: the waiting window is up, the workstation
    // still handles events.
    std::function<void()> act = [&] {
        // act re-arms itself every 20 ms until the waiting dialog is visible and
        // killTestOffice(hung, false) returns non-zero, then checks the cancel warning and acts;
        // the waiting rows do nothing more.
        QWidget* wait = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("OfficeWaitDialog") && top->isVisible())
                wait = top;
        if (!wait || testsupport::killTestOffice(hung, false) == 0) {
            QTimer::singleShot(20, act);
            return;
        }
        // Set once the dialog is found, and cleared again if the cancel warning is absent, hidden
        // or lacks the expected words.
        waitingShown = true;
        // The operator learns what "Отмена" costs before choosing it.
        auto* warning = WindowHarness::child<QLabel>(wait, "CancelWarning");
        if (!warning || !warning->isVisible() ||
            !warning->text().contains(QStringLiteral("закроет LibreOffice вместе со всеми открытыми")))
            waitingShown = false;
        if (action == QLatin1String("button"))
            QTest::mouseClick(WindowHarness::child<QPushButton>(wait, "CancelButton"), Qt::LeftButton);
        else if (action == QLatin1String("Escape"))
            QTest::keyClick(wait, Qt::Key_Escape);
    };
    // Queued before run() because the command blocks while it waits; act runs from the event loop
    // the workstation keeps going during that wait.
    QTimer::singleShot(0, act);
    QElapsedTimer took;
    took.start();
    QVERIFY(h.commands.run(shell::CommandId(command)));
    QVERIFY(waitingShown);
    // The wait must end well before the fake office's 600-second sleep would.
    QVERIFY2(took.elapsed() < 30000, qPrintable(QString::number(took.elapsed())));
    // Cancelling gives no message; each time-out row gives exactly the one expected.
    QCOMPARE(h.takeMessageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    // Nothing started with this pipe may still run after the command.
    QCOMPARE(testsupport::killTestOffice(hung), 0);
}

// LibreOffice runs, the template is not there: "Ошибка" with the reason, never silence.
void TestRequisitesWindows::missingTemplateIsReported() {
    auto s = make(m_office);
    WindowHarness& h = s->h;
    testsupport::Fixture f = h.fixture();
    f.subscriber(testsupport::Fixture::subscriberIn(f.place()));
    h.workstation->openLists();
    // No template has been placed at contractTemplatePath, so the contract command finds the
    // office running but no template.
    QVERIFY(h.commands.run(shell::CommandId::Contract));
    QCOMPARE(h.dialogs.messages().size(), 1);
    QCOMPARE(h.dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
    // The message must name the template path the workstation looked at.
    QVERIFY2(h.dialogs.takeLastMessage().text.contains(h.workstation->contractTemplatePath()),
             qPrintable(h.dialogs.takeLastMessage().text));
}

// Where LibreOffice has no windows (libreoffice-writer-nogui), "Договор на обслуживание" gives the
// contract as a PDF to the desktop's viewer, and the contract text says what to install instead of
// nothing at all.
void TestRequisitesWindows::officeWithoutWindowsShowsAPdf() {
    // Program folder without a window plug-in, as the nogui packages install it.
    const QString soffice = m_dir.filePath(QStringLiteral("nogui/soffice"));
    // The wrapper lives in a folder of its own and only execs the soffice found on PATH with all
    // its arguments.
    QVERIFY(QDir().mkpath(QFileInfo(soffice).absolutePath()));
    QFile w(soffice);
    QVERIFY(w.open(QIODevice::WriteOnly));
    w.write(QStringLiteral("#!/bin/sh\nexec '%1' \"$@\"\n")
                .arg(QStandardPaths::findExecutable(m_office.soffice))
                .toUtf8());
    w.close();
    QVERIFY(w.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    office::OfficeOptions nogui = m_office;
    nogui.soffice = soffice;
    nogui.headless = false;
    nogui.pipeName += QStringLiteral("_nogui");
    nogui.profileDir = m_dir.filePath(QStringLiteral("nogui_profile"));
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    // Pointed into m_dir for this test; the scope guard puts back the earlier value.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    ViewerStandIn viewer;
    // Every file URL given to QDesktopServices::openUrl now reaches viewer.open instead of a real
    // viewer.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &viewer, "open");
    // Runs on every exit from the test, including a failed QVERIFY, so the handler and the
    // variable do not leak into later tests.
    const auto restore = qScopeGuard([&] {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    });

    auto s = make(nogui);
    WindowHarness& h = s->h;
    QVERIFY(QDir().mkpath(QFileInfo(h.workstation->contractTemplatePath()).absolutePath()));
    // The template given at build time is copied to the path the workstation reads contracts from.
    QVERIFY(QFile::copy(QStringLiteral(KORVEL_CONTRACT_TEMPLATE), h.workstation->contractTemplatePath()));
    testsupport::Fixture f = h.fixture();
    f.subscriber(testsupport::Fixture::subscriberIn(f.place()));
    h.workstation->openLists();
    // The contract must come out with no message at all.
    QVERIFY(h.commands.run(shell::CommandId::Contract));
    QVERIFY2(h.dialogs.messages().isEmpty(), qPrintable(h.dialogs.lastMessage().text));
    // Exactly one file was handed to the viewer.
    QCOMPARE(viewer.opened.size(), 1);
    QFile pdf(viewer.opened.first().toLocalFile());
    QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(pdf.fileName()));
    // The first five bytes must be the PDF signature.
    QVERIFY(pdf.read(5) == "%PDF-");
    // The office is ended before the contract text command runs.
    QCOMPARE(testsupport::killTestOffice(nogui), 0);

    // Without windows the contract text command must report an error whose text gives the apt
    // install command.
    QVERIFY(h.commands.run(shell::CommandId::ContractTemplate));
    QCOMPARE(h.dialogs.messages().size(), 1);
    QCOMPARE(h.dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
    QVERIFY2(h.dialogs.takeLastMessage().text.contains(QStringLiteral("sudo apt install libreoffice-writer")),
             qPrintable(h.dialogs.takeLastMessage().text));
}

QTEST_MAIN(TestRequisitesWindows)
#include "test_requisites_windows.moc"
