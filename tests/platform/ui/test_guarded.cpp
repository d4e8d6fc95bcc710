// A slot run through the guarded helper shows its failure once as "Ошибка" and the window goes on.
#include "platform/db/error.h"
#include "platform/ui/guarded.h"
#include "platform/ui/scripted_dialogs.h"

#include <QPushButton>
#include <QtTest>
#include <stdexcept>

class TestGuarded : public QObject {
    Q_OBJECT
private slots:
    void failureShownOnceAndWindowGoesOn_data() {
        QTest::addColumn<bool>("serverError");
        QTest::addColumn<QString>("text");
        QTest::newRow("server's refusal")
            << true << QStringLiteral("ОШИБКА:  нарушение ограничения-проверки");
        QTest::newRow("other failure") << false << QStringLiteral("months per notice must be at least 1");
    }
    void failureShownOnceAndWindowGoesOn() {
        QFETCH(bool, serverError);
        QFETCH(QString, text);
        ui::ScriptedDialogs dialogs;
        QPushButton button;
        int runs = 0, finished = 0;
        QObject::connect(&button, &QPushButton::clicked, &button, ui::guardedSlot(dialogs, [&] {
            if (++runs == 1) {
                if (serverError)
                    throw db::Error(text, QStringLiteral("23514"));
                throw std::invalid_argument(text.toStdString());
            }
            ++finished;
        }));
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.lastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(dialogs.lastMessage().text, text);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 2);
        QCOMPARE(finished, 1);
        QCOMPARE(dialogs.messages().size(), 1);
    }

    void guardedTellsWhetherWorkFinished() {
        ui::ScriptedDialogs dialogs;
        QVERIFY(ui::guarded(dialogs, [] {}));
        QVERIFY(!ui::guarded(dialogs, [] { throw db::Error(QStringLiteral("нет связи")); }));
        QCOMPARE(dialogs.messages().size(), 1);
    }
};

QTEST_MAIN(TestGuarded)
#include "test_guarded.moc"
