// "Было отключено" while the subscriber window's operator ends and resumes a disconnection.
#include "subscribers/core/disconnection_days.h"

#include <QtTest>

class TestDisconnectionDays : public QObject {
    Q_OBJECT

private slots:
    // A script of the operator's steps on the shown figure: "end" clears "Отключен" (adding the
    // period's days), "resume" ticks it again, "type:X" types X over the figure. `shown` is the
    // figure at the end, `stored` what the store is given.
    void steps_data() {
        QTest::addColumn<QString>("initial");
        // A QVariant, so that an invalid value can stand for a disconnection period that was never
        // read.
        QTest::addColumn<QVariant>("periodDays");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");

        // 3 + 5 = 8 on screen; the store gets 8 − 5 = 3, because the added days are taken back.
        QTest::newRow("ended: added on screen, not stored") << "3" << QVariant(5) << "end"
                                                            << "8"
                                                            << "3";
        QTest::newRow("ended twice: added once") << "3" << QVariant(5) << "end end"
                                                 << "8"
                                                 << "3";
        QTest::newRow("resumed: taken back") << "3" << QVariant(5) << "end resume"
                                             << "3"
                                             << "3";
        QTest::newRow("resumed and ended again") << "3" << QVariant(5) << "end resume end"
                                                 << "8"
                                                 << "3";
        QTest::newRow("resumed without an end") << "3" << QVariant(5) << "resume"
                                                << "3"
                                                << "3";
        // After the end, 10 is typed over 8; the store gets 10 − 5 = 5.
        QTest::newRow("corrected by hand after the end: stored as shown")
            << "3" << QVariant(5) << "end type:10"
            << "10"
            << "5";
        // end gives 8 and the typed 2 replaces it; resume takes 5 back from 2, which is clamped to
        // 0.
        QTest::newRow("taken back, never below 0") << "3" << QVariant(5) << "end type:2 resume"
                                                   << "0"
                                                   << "0";
        QTest::newRow("blanks around the figure") << " 4 " << QVariant(6) << "end"
                                                  << "10"
                                                  << "4";
        QTest::newRow("no days in the period") << "3" << QVariant(0) << "end"
                                               << "3"
                                               << "3";
        QTest::newRow("no current disconnection read") << "3" << QVariant() << "end"
                                                       << "3"
                                                       << "3";
        QTest::newRow("figure is no number: left alone") << "abc" << QVariant(5) << "end"
                                                         << "abc"
                                                         << "abc";
        // Resuming over "x" forgets the added days, so the 7 typed next is stored as it stands.
        QTest::newRow("no number when resumed: days forgotten")
            << "3" << QVariant(5) << "end type:x resume type:7"
            << "7"
            << "7";
    }
    void steps() {
        QFETCH(QString, initial);
        QFETCH(QVariant, periodDays);
        QFETCH(QString, script);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        subscribers::DisconnectionDays days;
        QVariant figure = initial;
        // Steps are separated by single spaces; a step that yields no number leaves the figure as
        // it was.
        for (const QString& step : script.split(QLatin1Char(' '))) {
            // Reset on every step, so a value from a previous step is never applied twice.
            std::optional<qint64> next;
            if (step == "end")
                next = days.end(figure, periodDays);
            else if (step == "resume")
                next = days.resume(figure);
            else if (step.startsWith("type:"))
                figure = step.mid(5);
            else
                QFAIL(qPrintable("unknown step " + step));
            if (next)
                figure = *next;
        }
        QCOMPARE(figure.toString(), shown);
        // toStore uses only the remembered added days and the final figure, never the script.
        QCOMPARE(days.toStore(figure).toString(), stored);
    }

    // Another record starts with nothing added.
    void resetForgetsTheAddedDays() {
        subscribers::DisconnectionDays days;
        // "1" plus 9 gives 10, and those 9 days are remembered until reset.
        QCOMPARE(days.end(QStringLiteral("1"), 9), std::optional<qint64>(10));
        days.reset();
        QCOMPARE(days.added(), 0);
        QCOMPARE(days.toStore(10).toLongLong(), 10);
        // After the reset, only the 2 days of this end are added: 10 + 2 = 12.
        QCOMPARE(days.end(10, 2), std::optional<qint64>(12));
    }
};

QTEST_GUILESS_MAIN(TestDisconnectionDays)
#include "test_disconnection_days.moc"
