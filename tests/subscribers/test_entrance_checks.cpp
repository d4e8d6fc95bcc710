// The checks of a new entrance: the first missing value decides the message.
#include "subscribers/core/entrance_checks.h"

#include <QDate>
#include <QtTest>

using subscribers::EntranceChecks;
using subscribers::NewEntrance;

class TestEntranceChecks : public QObject {
    Q_OBJECT
private slots:
    void firstMissing_data() {
        QTest::addColumn<int>("filled"); // how many of the six values, in check order, are given
        QTest::addColumn<QString>("message");
        const QStringList messages = {"Выберите город",
                                      "Выберите улицу",
                                      "Введите номер дома",
                                      "Ввведите номер подъезда",
                                      "Введите дату окончания гарантии",
                                      "Введите дату монтажа",
                                      ""};
        for (int i = 0; i <= 6; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i << messages[i];
    }
    void firstMissing() {
        QFETCH(int, filled);
        QFETCH(QString, message);
        NewEntrance e;
        // Later values are present, so only the order decides.
        e.houseNumber = filled > 2 ? QVariant(12) : QVariant();
        e.entranceNumber = filled > 3 ? QVariant(1) : QVariant();
        e.warrantyEnd = filled > 4 ? QVariant(QDate(2030, 1, 1)) : QVariant();
        e.installedOn = filled > 5 ? QVariant(QDate(2024, 1, 1)) : QVariant(QDate(2024, 1, 1));
        if (filled == 5)
            e.installedOn = QVariant();
        e.cityChosen = filled > 0;
        e.streetChosen = filled > 1;
        QCOMPARE(EntranceChecks::firstMissing(e), message);
    }
    void korpus() {
        QCOMPARE(EntranceChecks::korpusToStore(QVariant()).toString(), QStringLiteral("-"));
        QCOMPARE(EntranceChecks::korpusToStore(QString()).toString(), QStringLiteral("-"));
        QCOMPARE(EntranceChecks::korpusToStore(QStringLiteral("2")).toString(), QStringLiteral("2"));
    }
};

QTEST_MAIN(TestEntranceChecks)
#include "test_entrance_checks.moc"
