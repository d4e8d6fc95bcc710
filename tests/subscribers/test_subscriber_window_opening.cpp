// The subscriber window as it opens and closes: where the focus starts, closing with typed input,
// and columns the window does not show.
#include "directories/windows/install_windows.h"
#include "subscribers/windows/install_subscriber_windows.h"
#include "subscribers/windows/subscriber_window.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

using shell::CommandId;
using testsupport::Fixture;
using testsupport::WindowHarness;
using namespace testsupport::literals;

class TestSubscriberWindowOpening : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> h;
    subscribers::SubscriberWindows windows{};
    qint64 petrov = 0;

    QDialog* openActive(CommandId command) {
        QDialog* w = h->run(command);
        if (!w)
            return nullptr;
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            return nullptr;
        return w;
    }
    QString stored(const QString& columns) {
        return h
            ->scalar("select " + columns + " from korvel.abonenti where id_abonenta = :a", {{"a", petrov}})
            .toString();
    }

private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        auto f = h->fixture();
        const int entrance = f.entrance(f.street(f.city("МОСКВА"), "ТВЕРСКАЯ"), 5, 1, QString(), "-");
        Fixture::Subscriber s;
        s.entrance = entrance;
        s.apartment = 1;
        s.fio = "ПЕТРОВ";
        s.tariff = f.tariff(300_rub, "ОБЫЧНЫЙ");
        s.benefit = f.benefit(0, "НЕТ");
        petrov = f.subscriber(s);
        directories::installWindows(*h->context);
        windows = subscribers::installSubscriberWindows(*h->context);
        h->workstation->openLists();
    }
    void cleanup() { h.reset(); }

    // A money or days field used last time, the window closed, opened again in any mode, a number
    // typed at once: it lands in the first field of the mode, never in the debt or the days.
    void everyOpeningStartsInTheFirstField_data() {
        QTest::addColumn<QString>("touched");
        QTest::addColumn<CommandId>("command");
        QTest::addColumn<QString>("first");
        const std::pair<CommandId, const char*> modes[] = {{CommandId::NewSubscriber, "DBLookupComboBox1"},
                                                           {CommandId::NewSubscriberInEntrance, "DBEditEh3"},
                                                           {CommandId::EditSubscriber, "DBEditEh3"}};
        for (const char* touched : {"DBEditEh14", "DBEditEh12"})
            for (const auto& [command, first] : modes)
                QTest::addRow("%s touched, then %s", touched, qPrintable(shell::commandName(command)))
                    << QString(touched) << command << QString(first);
    }
    void everyOpeningStartsInTheFirstField() {
        QFETCH(QString, touched);
        QFETCH(CommandId, command);
        QFETCH(QString, first);
        QDialog* w = openActive(CommandId::EditSubscriber);
        QVERIFY(w);
        auto* field = WindowHarness::child<QLineEdit>(w, touched);
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!w->isVisible());

        QCOMPARE(openActive(command), w);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), first);
        const QString debt = WindowHarness::child<QLineEdit>(w, "DBEditEh14")->text();
        const QString days = WindowHarness::child<QLineEdit>(w, "DBEditEh12")->text();
        QTest::keyClicks(focused, "15");
        QCOMPARE(WindowHarness::child<QLineEdit>(w, "DBEditEh14")->text(), debt);
        QCOMPARE(WindowHarness::child<QLineEdit>(w, "DBEditEh12")->text(), days);
        const bool typedIntoApartment = first == QLatin1String("DBEditEh3");
        // Typed after what the field shows (the apartment "1" of the subscriber changed).
        if (typedIntoApartment)
            QCOMPARE(WindowHarness::child<QLineEdit>(w, first)->text(),
                     command == CommandId::EditSubscriber ? QStringLiteral("115") : QStringLiteral("15"));
        // Leaving without storing: asked first where something was typed into the record.
        if (typedIntoApartment)
            h->dialogs.answerQuestion(true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        if (typedIntoApartment)
            QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Внимание"));
        QCOMPARE(h->dialogs.takeMessages().size(), typedIntoApartment ? 1 : 0);
        QCOMPARE(stored("dolg::text || '|' || d_otkl || '|' || n_kvartiri"), QStringLiteral("0.00|0|1"));
        QCOMPARE(h->count("select count(*) from korvel.abonenti"), 1);
    }

    // Typed changes are not dropped by Escape or the close box without a question; "Отмена" keeps
    // the window and the input, "OK" closes without storing.
    void closingWithTypedInputAsks_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("ok");
        QTest::newRow("Escape, Отмена") << false << false;
        QTest::newRow("Escape, OK") << false << true;
        QTest::newRow("close box, Отмена") << true << false;
        QTest::newRow("close box, OK") << true << true;
    }
    void closingWithTypedInputAsks() {
        QFETCH(bool, closeBox);
        QFETCH(bool, ok);
        QDialog* w = openActive(CommandId::EditSubscriber);
        QVERIFY(w);
        auto* name = WindowHarness::child<QLineEdit>(w, "DBEditEh2");
        name->setFocus();
        name->selectAll();
        WindowHarness::type(name, "СИДОРОВ");
        h->dialogs.answerQuestion(ok);
        if (closeBox)
            w->close();
        else
            QTest::keyClick(name, Qt::Key_Escape);
        const ui::ScriptedDialogs::Message asked = h->dialogs.takeLastMessage();
        QCOMPARE(asked.caption, QStringLiteral("Внимание"));
        QCOMPARE(asked.text, QStringLiteral("Введённые данные не сохранены. Закрыть окно без сохранения?"));
        // "Отмена" is the default: Escape followed by a reflexive Enter keeps what was typed.
        QVERIFY(asked.cautious);
        QCOMPARE(w->isVisible(), !ok);
        QCOMPARE(stored("fio"), QStringLiteral("ПЕТРОВ"));
        if (!ok) {
            // The input stays and is stored after all; nothing more is asked.
            QCOMPARE(name->text(), QStringLiteral("СИДОРОВ"));
            QTest::keyClick(name, Qt::Key_Return);
            QVERIFY(!w->isVisible());
            QCOMPARE(stored("fio"), QStringLiteral("СИДОРОВ"));
        }
        QCOMPARE(h->dialogs.takeMessages().size(), 1);
    }

    // A notice mailed to the subscriber while the window is open sets the mailing date, which the
    // window neither shows nor writes: the operator's change is stored and the date stays.
    void mailingDateSetMeanwhileStopsNoChange() {
        QDialog* w = openActive(CommandId::EditSubscriber);
        QVERIFY(w);
        auto* phone = WindowHarness::child<QLineEdit>(w, "DBEditEh4");
        phone->setFocus();
        QTest::keyClicks(phone, "555-12-12");
        h->database.connect()->exec(
            "update korvel.abonenti set data_rassilki = date '2026-12-01' where id_abonenta = :a",
            {{"a", petrov}});
        QTest::keyClick(phone, Qt::Key_Return);
        QVERIFY(!w->isVisible());
        QVERIFY(h->dialogs.messages().isEmpty());
        QCOMPARE(stored("n_phone || '|' || data_rassilki"), QStringLiteral("555-12-12|2026-12-01"));
    }
};

QTEST_MAIN(TestSubscriberWindowOpening)
#include "test_subscriber_window_opening.moc"
