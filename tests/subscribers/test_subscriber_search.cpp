// The main window's search opens the subscriber card for what it does not find among its lists.
#include "korvel/window_installers.h"
#include "platform/ui/scripted_dialogs.h"
#include "shell/core/workstation.h"
#include "shell/windows/main_window.h"
#include "tests/support/test_database.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

class TestSubscriberSearch : public QObject {
    Q_OBJECT
private slots:
    void searchOpensTheCard_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        // "ACCOUNT" is a marker: the test swaps it for the account number the fixture returns,
        // which exists only once the subscriber is stored.
        QTest::newRow("account") << "ACCOUNT"
                                 << "Абонент";
        QTest::newRow("name") << "ФЕДОРОВ"
                              << "Абонент";
        // A name with no subscriber still opens the card, but it is titled "Ошибка".
        QTest::newRow("nobody") << "НИКТО"
                                << "Ошибка";
    }
    void searchOpensTheCard() {
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        testsupport::TestDatabase database;
        QTemporaryDir dir;
        // The settings file and working directory sit in the temporary directory, so each data row
        // starts without settings left by an earlier one.
        shell::Workstation ws(database.connect(), dir.filePath("dat.ini"), dir.path());
        testsupport::Fixture f(ws.session());
        auto place = f.place();
        auto s = testsupport::Fixture::subscriberIn(place);
        s.fio = "ФЕДОРОВ";
        const qint64 account = f.subscriber(s);
        if (typed == "ACCOUNT")
            typed = QString::number(account);
        ui::ScriptedDialogs dialogs;
        shell::CommandRegistry commands;
        shell::MainWindow window(ws, dialogs, commands);
        korvel::installWindows(window.context());
        ws.openLists();
        auto* search = window.findChild<QLineEdit*>("Edit1");
        QVERIFY(search);
        // Each character goes in as a key press with key code 0 that carries only its text, so
        // Cyrillic letters reach the edit whatever keyboard layout is active.
        for (const QChar c : typed) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(search, &press);
        }
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(!dialogs.modalWindows().isEmpty());
        // The card is the last modal window the scripted dialogs recorded.
        QDialog* card = dialogs.modalWindows().last();
        QCOMPARE(card->objectName(), QStringLiteral("TForm5"));
        QCOMPARE(card->windowTitle(), caption);
        // The account label is checked only on a found card, where it must show the stored
        // account.
        if (caption == "Абонент")
            QCOMPARE(card->findChild<QLabel*>("id_abonenta")->text(), QString::number(account));
        card->close();
    }
};

QTEST_MAIN(TestSubscriberSearch)
#include "test_subscriber_search.moc"
