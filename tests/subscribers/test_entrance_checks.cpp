// The checks of a new entrance: the first missing value decides the message.
#include "subscribers/core/entrance_checks.h"

#include <QDate>
#include <QtTest>

using subscribers::EntranceChecks;
using subscribers::NewEntrance;

// Checks EntranceChecks without a window or database. firstMissing gets a NewEntrance filled up to
// a given count in check order and must return the message for the first gap, or an empty string
// when all six values are there. korpusToStore and letterToStore are checked on how typed building
// and letter text becomes the stored value. Each _data method builds rows that QTest hands one by
// one to the test of the same name through QFETCH.
class TestEntranceChecks : public QObject {
    Q_OBJECT
private slots:
    void firstMissing_data() {
        QTest::addColumn<int>("filled"); // how many of the six values, in check order, are given
        QTest::addColumn<QString>("message");
        // The seventh, empty entry is the expected result when all six values are given, so
        // messages[i] always belongs to the row where exactly the first i values are present.
        const QStringList messages = {"Выберите город",
                                      "Выберите улицу",
                                      "Введите номер дома",
                                      "Ввведите номер подъезда",
                                      "Введите дату окончания гарантии",
                                      "Введите дату монтажа",
                                      ""};
        // Each row is named by its count: row "3" has city, street and house set and expects the
        // entrance-number message.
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
        // The installation date is set by both branches above and cleared only here, so it is
        // missing in the one row where it is the first gap.
        if (filled == 5)
            e.installedOn = QVariant();
        // City and street are plain flags, not QVariants: filled 1 chooses a city but no street.
        e.cityChosen = filled > 0;
        e.streetChosen = filled > 1;
        QCOMPARE(EntranceChecks::firstMissing(e), message);
    }
    void korpus() {
        // A null QVariant and a null QString both come back as "-", the stored form of no
        // building, while real text passes through as typed.
        QCOMPARE(EntranceChecks::korpusToStore(QVariant()).toString(), QStringLiteral("-"));
        QCOMPARE(EntranceChecks::korpusToStore(QString()).toString(), QStringLiteral("-"));
        QCOMPARE(EntranceChecks::korpusToStore(QStringLiteral("2")).toString(), QStringLiteral("2"));
    }
    // The house letter and the building are stored trimmed of blanks of every kind and in capitals.
    void addressParts_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("building"); // stored as the building
        QTest::addColumn<QString>("letter");   // stored as the letter; "NULL" for none
        // Every row's typed text goes to both functions: "б" must come back as "Б" from
        // korpusToStore and from letterToStore alike.
        QTest::newRow("small letter") << "б"
                                      << "Б"
                                      << "Б";
        QTest::newRow("latin small letter") << "a"
                                            << "A"
                                            << "A";
        QTest::newRow("trailing blanks") << "2  "
                                         << "2"
                                         << "2";
        QTest::newRow("tab and no-break space") << QStringLiteral("\t2А\u00a0") << "2А"
                                                << "2А";
        QTest::newRow("zero-width blank pasted") << QStringLiteral("\u200bб\ufeff") << "Б"
                                                 << "Б";
        // Blanks alone give "-" as the building but a null letter, so the two functions differ
        // only on empty input.
        QTest::newRow("blanks only") << QStringLiteral(" \t\u00a0\u3000") << "-"
                                     << "NULL";
        // Only the ends are trimmed: the inner space of "2 А" stays in both stored forms.
        QTest::newRow("blank in the middle kept") << "2 А"
                                                  << "2 А"
                                                  << "2 А";
    }
    void addressParts() {
        QFETCH(QString, typed);
        QFETCH(QString, building);
        QFETCH(QString, letter);
        QCOMPARE(EntranceChecks::korpusToStore(typed).toString(), building);
        const QVariant stored = EntranceChecks::letterToStore(typed);
        // A null result is printed as "NULL" so one QString column can expect either text or no
        // letter.
        QCOMPARE(stored.isNull() ? QStringLiteral("NULL") : stored.toString(), letter);
    }
};

QTEST_MAIN(TestEntranceChecks)
#include "test_entrance_checks.moc"
