// Money: parsing typed amounts, rounding doubles from the database, formatting.
#include "platform/money/money.h"

#include <QtTest>

using money::Money;

// Checks the kopeck-based Money value at each way in: typed text through parse, database doubles
// through fromDouble, the database's decimal text through fromDecimal, and exact values through
// fromKopecks. It also checks the way back out through toString, toFileString and toLocaleString.
// Each data function lists rows that the slot of the same name fetches and runs; in a row whose ok
// is false only the empty optional is checked, and its kopecks column is ignored. The format rows
// also parse the screen text back, so formatting and parsing are shown to meet.
class TestMoney : public QObject {
    Q_OBJECT
private slots:
    // Typed amounts take a comma or a dot before at most two decimals and an optional minus.
    // Blanks are allowed only as single separators of three-digit groups; anything else gives no
    // value.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("kopecks");
        QTest::newRow("comma") << "250,50" << true << qint64(25050);
        QTest::newRow("dot") << "250.50" << true << qint64(25050);
        // One decimal is tenths of a rouble: 250,5 is 250 roubles 50 kopecks, 25050.
        QTest::newRow("one decimal") << "250,5" << true << qint64(25050);
        QTest::newRow("whole") << "250" << true << qint64(25000);
        QTest::newRow("trailing separator") << "250," << true << qint64(25000);
        // An empty whole part counts as zero, so ,05 is 5 kopecks.
        QTest::newRow("no whole part") << ",05" << true << qint64(5);
        QTest::newRow("negative") << "-12,30" << true << qint64(-1230);
        // Outer blanks are trimmed, and a no-break space separates groups as a plain blank does: 1
        // 250 000,01 becomes 125000001 kopecks.
        QTest::newRow("blanks and groups")
            << QString::fromUtf8(" 1 250\u00a0000,01 ") << true << qint64(125000001);
        QTest::newRow("groups of three") << "12 345 678" << true << qint64(1234567800);
        // Once groups are used, every group after the first must have exactly three digits, so
        // 1234 567 and the next rows fail.
        QTest::newRow("one group after four digits") << "1234 567" << false << qint64(0);
        QTest::newRow("groups of one") << "1 2 3" << false << qint64(0);
        QTest::newRow("group of two") << "1 50" << false << qint64(0);
        QTest::newRow("group of four") << "1 2500" << false << qint64(0);
        QTest::newRow("two blanks between groups") << "1  250" << false << qint64(0);
        QTest::newRow("blank before the decimals") << "1 250 ,50" << false << qint64(0);
        // A third decimal is refused when typed, where fromDouble and fromDecimal round it.
        QTest::newRow("three decimals") << "1,005" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
        QTest::newRow("letters") << "12р" << false << qint64(0);
        QTest::newRow("two separators") << "1.2.3" << false << qint64(0);
        // Twenty nines times a hundred kopecks is beyond qint64, so the text is refused rather
        // than wrapped.
        QTest::newRow("too large") << "99999999999999999999" << false << qint64(0);
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, kopecks);
        // parse returns an optional; kopecks are read only when a value came back.
        const auto m = Money::parse(text);
        QCOMPARE(m.has_value(), ok);
        if (ok)
            QCOMPARE(m->kopecks(), kopecks);
    }

    // Doubles are rounded to the nearest kopeck, halves away from zero, judged by the decimal the
    // double was written as.
    void fromDouble_data() {
        QTest::addColumn<double>("roubles");
        QTest::addColumn<qint64>("kopecks");
        QTest::newRow("exact") << 749.25 << qint64(74925);
        // The double nearest 0.285 lies a little below it, so rounding the stored value exactly
        // would give 28 kopecks; 29 is expected.
        QTest::newRow("half up although the double lies below") << 0.285 << qint64(29);
        QTest::newRow("third decimal rounds") << 123.456 << qint64(12346);
        QTest::newRow("third decimal below half") << 123.454 << qint64(12345);
        // -0.125 is exact in binary and lies on the half, so it goes away from zero to -13
        // kopecks.
        QTest::newRow("negative half away from zero") << -0.125 << qint64(-13);
        // 0.1 + 0.2 is 0.30000000000000004 as a double; the stray digits round off to 30 kopecks.
        QTest::newRow("sum of decimals") << 0.1 + 0.2 << qint64(30);
        QTest::newRow("barcode offset") << 1000000650.0 << qint64(100000065000);
        QTest::newRow("tiny") << 1e-9 << qint64(0);
        // NaN gives zero kopecks, since fromDouble returns a Money, not an optional.
        QTest::newRow("not a number") << qQNaN() << qint64(0);
    }
    void fromDouble() {
        QFETCH(double, roubles);
        QFETCH(qint64, kopecks);
        QCOMPARE(Money::fromDouble(roubles).kopecks(), kopecks);
    }

    // Screen text uses a comma and file text a dot. Neither groups thousands, and a negative
    // amount under a rouble keeps its sign.
    void format_data() {
        QTest::addColumn<qint64>("kopecks");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << qint64(25050) << "250,50"
                               << "250.50";
        QTest::newRow("zero") << qint64(0) << "0,00"
                              << "0.00";
        QTest::newRow("kopecks only") << qint64(5) << "0,05"
                                      << "0.05";
        QTest::newRow("negative below a rouble") << qint64(-5) << "-0,05"
                                                 << "-0.05";
        QTest::newRow("large") << qint64(123456789012) << "1234567890,12"
                               << "1234567890.12";
    }
    void format() {
        QFETCH(qint64, kopecks);
        QFETCH(QString, screen);
        QFETCH(QString, file);
        const Money m = Money::fromKopecks(kopecks);
        QCOMPARE(m.toString(), screen);
        QCOMPARE(m.toFileString(), file);
        // The screen form must parse back to the same Money, so what is shown can be typed again.
        QCOMPARE(Money::parse(screen), std::optional<Money>(m));
    }

    // The database's decimal text: exact to the kopeck, further digits rounded half away from
    // zero as round() rounds; other forms and values beyond kopecks give nothing.
    void fromDecimal_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("kopecks");
        QTest::newRow("kopecks") << QByteArray("1250.50") << true << qint64(125050);
        QTest::newRow("whole") << QByteArray("12") << true << qint64(1200);
        QTest::newRow("one decimal") << QByteArray("-0.5") << true << qint64(-50);
        QTest::newRow("half a kopeck up") << QByteArray("0.005") << true << qint64(1);
        // -2.675 lies on the half between -267 and -268 kopecks and goes away from zero. The
        // nearest double lies just off the half and would give -267, which reading the text
        // avoids.
        QTest::newRow("half a kopeck away from zero") << QByteArray("-2.675") << true << qint64(-268);
        QTest::newRow("below half a kopeck") << QByteArray("0.0049999") << true << qint64(0);
        QTest::newRow("no whole part") << QByteArray(".05") << true << qint64(5);
        // 9007199254740993 is one above 2^53, the first integer a double cannot hold. This row
        // passes only if the digits are read exactly.
        QTest::newRow("beyond a double's 53 bits")
            << QByteArray("90071992547409.93") << true << qint64(9007199254740993);
        // These digits make 12345678901234567812 kopecks, past the largest qint64 of about
        // 9.22e18, so nothing is returned.
        QTest::newRow("beyond kopecks") << QByteArray("123456789012345678.12") << false << qint64(0);
        QTest::newRow("not a number") << QByteArray("NaN") << false << qint64(0);
        // Only digits with an optional sign and one dot are read; exponents, commas, blanks and
        // words give nothing.
        QTest::newRow("exponent") << QByteArray("1e5") << false << qint64(0);
        QTest::newRow("comma") << QByteArray("1,5") << false << qint64(0);
        QTest::newRow("blank") << QByteArray(" 1.5") << false << qint64(0);
        QTest::newRow("empty") << QByteArray() << false << qint64(0);
        QTest::newRow("sign only") << QByteArray("-") << false << qint64(0);
    }
    void fromDecimal() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(qint64, kopecks);
        const std::optional<Money> m = Money::fromDecimal(text);
        QCOMPARE(m.has_value(), ok);
        if (ok)
            QCOMPARE(m->kopecks(), kopecks);
    }

    // The locale form follows the locale: the Russian one groups thousands with no-break spaces
    // and uses a comma, while the C one does not group and uses a dot.
    void localeText_data() {
        QTest::addColumn<qint64>("kopecks");
        QTest::addColumn<QString>("russian");
        QTest::addColumn<QString>("c");
        QTest::newRow("grouped") << qint64(123456789) << QString::fromUtf8("1\u00a0234\u00a0567,89")
                                 << "1234567.89";
        QTest::newRow("negative below a rouble") << qint64(-5) << "-0,05"
                                                 << "-0.05";
        QTest::newRow("zero") << qint64(0) << "0,00"
                              << "0.00";
    }
    void localeText() {
        QFETCH(qint64, kopecks);
        QFETCH(QString, russian);
        QFETCH(QString, c);
        const Money m = Money::fromKopecks(kopecks);
        QCOMPARE(m.toLocaleString(QLocale(QLocale::Russian, QLocale::Russia)), russian);
        QCOMPARE(m.toLocaleString(QLocale::c()), c);
    }

    // Ten additions of 0,10 must give exactly 100 kopecks, with no drift from repeated sums.
    void arithmeticIsExact() {
        Money total;
        for (int i = 0; i < 10; ++i)
            total += *Money::parse("0,10");
        QCOMPARE(total, Money::fromKopecks(100));
        // 30000 kopecks doubled is 60000; less the 25000 parsed from 250, that leaves 35000, shown
        // as 350,00.
        QCOMPARE((Money::fromKopecks(30000) * 2 - *Money::parse("250")).toString(), QStringLiteral("350,00"));
        // A default Money compares as zero: one kopeck below zero is less than it.
        QVERIFY(Money::fromKopecks(-1) < Money());
    }
};

QTEST_APPLESS_MAIN(TestMoney)
#include "test_money.moc"
