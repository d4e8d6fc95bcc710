// A slot run through the guarded helper shows its failure once as "Ошибка" and the window goes on.
#include "platform/db/error.h"
#include "platform/errors/failure.h"
#include "platform/ui/guarded.h"
#include "platform/ui/scripted_dialogs.h"

#include <QPushButton>
#include <QtTest>
#include <stdexcept>

// Checks that ui::guardedSlot and ui::guarded catch what the wrapped work throws, report it once
// through the dialogs seam and leave the caller able to run the work again.
class TestGuarded : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the kind of failure, the text it carries and the exact text the message must
    // show; the two database rows gain a leading sentence chosen by their SQL state, the other two
    // show their text unchanged.
    void failureShownOnceAndWindowGoesOn_data() {
        QTest::addColumn<QString>("sqlState"); // empty: not a database error; "-": a failure of a core
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString refusal = QStringLiteral("ОШИБКА:  нарушение ограничения-проверки");
        QTest::newRow("server's refusal")
            << "23514" << refusal
            << QStringLiteral("Сервер базы данных отказался записать изменения:\n") + refusal;
        const QString lost = QStringLiteral("server closed the connection unexpectedly");
        QTest::newRow("lost connection") << "08006" << lost
                                         << QStringLiteral("Связь с сервером базы данных потеряна; то, что "
                                                           "записывалось, могло не сохраниться:\n") +
                                                lost;
        // A core's refusal is shown as the operator's text it carries; what lies behind it stays out.
        QTest::newRow("core's refusal") << "-"
                                        << "Неверная сумма платежа"
                                        << "Неверная сумма платежа";
        QTest::newRow("other failure") << ""
                                       << "months per notice must be at least 1"
                                       << "months per notice must be at least 1";
    }
    void failureShownOnceAndWindowGoesOn() {
        QFETCH(QString, sqlState);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // A "-" state marks a core's refusal; any other non-empty state is a database error with
        // that state; an empty one falls through to a plain standard exception.
        const bool coreRefusal = sqlState == QLatin1String("-");
        const bool serverError = !sqlState.isEmpty() && !coreRefusal;
        ui::ScriptedDialogs dialogs;
        QPushButton button;
        int runs = 0, finished = 0;
        // The lambda throws only on its first run, so the second click shows whether the
        // connection still works after a failure.
        QObject::connect(&button, &QPushButton::clicked, &button, ui::guardedSlot(dialogs, [&] {
            if (++runs == 1) {
                if (serverError)
                    throw db::Error(text, sqlState);
                if (coreRefusal)
                    throw errors::Failure(text, QStringLiteral("relation \"oplata\" is locked"));
                throw std::invalid_argument(text.toStdString());
            }
            ++finished;
        }));
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        // Exactly one message proves the failure was reported once, not once by the slot and again
        // by Qt.
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(dialogs.takeLastMessage().text, shown);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 2);
        QCOMPARE(finished, 1);
        QCOMPARE(dialogs.messages().size(), 1); // the second run showed nothing more
    }

    // guarded returns true when the work runs to its end and false when it throws, after showing
    // the failure.
    void guardedTellsWhetherWorkFinished() {
        ui::ScriptedDialogs dialogs;
        QVERIFY(ui::guarded(dialogs, [] {}));
        QVERIFY(!ui::guarded(dialogs, [] { throw db::Error(QStringLiteral("нет связи")); }));
        QCOMPARE(dialogs.messages().size(), 1);
        const ui::ScriptedDialogs::Message shown = dialogs.takeMessage();
        QCOMPARE(shown.caption, QStringLiteral("Ошибка"));
        // A db::Error with no state still shows its text, so only containment is checked, not the
        // exact wording around it.
        QVERIFY2(shown.text.contains(QStringLiteral("нет связи")), qPrintable(shown.text));
    }
};

QTEST_MAIN(TestGuarded)
#include "test_guarded.moc"
