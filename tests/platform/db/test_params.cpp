// Translation of named parameters and the text form of bound values.
#include "platform/db/params.h"
#include "platform/money/money.h"

#include <QDate>
#include <QtTest>

// Checks two pure functions of the database layer with data-driven Qt tests.
// translateNamedParameters turns :name placeholders into numbered $n ones, leaving quoted
// literals, quoted identifiers, comments, dollar-quoted bodies and :: casts as written.
// parameterText turns a QVariant into the text bound for it, or into no value for NULL. Each
// *_data slot adds rows that the slot of the same name without _data fetches by column name, so
// the column names and types in both must match.
class TestParams : public QObject {
    Q_OBJECT
private slots:
    void translate_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "select * from t where a=:a and b = :b"
                               << "select * from t where a=$1 and b = $2" << QStringList{"a", "b"};
        // The first occurrence of a name fixes its number: x is $1 at both places and y is $2, and
        // names lists each once, in the order first seen.
        QTest::newRow("repeated name shares a number")
            << "where a=:x or b=:x or c=:y"
            << "where a=$1 or b=$1 or c=$2" << QStringList{"x", "y"};
        // The :: right after :v is a cast, not a second parameter, and x::text is left as it is.
        QTest::newRow("cast") << "select :v::numeric, x::text"
                              << "select $1::numeric, x::text" << QStringList{"v"};
        QTest::newRow("quoted literal") << "select ':no', 'it''s :no', :yes"
                                        << "select ':no', 'it''s :no', $1" << QStringList{"yes"};
        QTest::newRow("quoted identifier") << "select \":no\" from t where a=:a"
                                           << "select \":no\" from t where a=$1" << QStringList{"a"};
        QTest::newRow("line comment") << "select 1 -- :no\n, :a"
                                      << "select 1 -- :no\n, $1" << QStringList{"a"};
        QTest::newRow("block comment") << "select /* :no */ :a"
                                       << "select /* :no */ $1" << QStringList{"a"};
        QTest::newRow("dollar quoted") << "do $$ begin perform :no; end $$; select :a"
                                       << "do $$ begin perform :no; end $$; select $1" << QStringList{"a"};
        // A colon inside a quoted literal, as in '10:30', starts no parameter, so names stays
        // empty.
        QTest::newRow("date literal with colon") << "select '#2016-05-31#', time '10:30'"
                                                 << "select '#2016-05-31#', time '10:30'" << QStringList{};
        // Names are folded to lower case: :ID_Podezd is reported as id_podezd.
        QTest::newRow("case folded") << "where id_podezd=:ID_Podezd"
                                     << "where id_podezd=$1" << QStringList{"id_podezd"};
        // A colon followed by a space is left in the text and adds no name.
        QTest::newRow("lone colon") << "select a[1 : 2]"
                                    << "select a[1 : 2]" << QStringList{};
        QTest::newRow("cyrillic around") << "select 'Город', :город"
                                         << "select 'Город', $1" << QStringList{"город"};
    }
    void translate() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        // In every row here, the name at index i in names is the one numbered $(i+1).
        const db::TranslatedSql t = db::translateNamedParameters(sql);
        QCOMPARE(t.sql, expected);
        QCOMPARE(t.names, names);
    }

    void valueText_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("isNull");
        QTest::newRow("null") << QVariant() << QByteArray() << true;
        QTest::newRow("true") << QVariant(true) << QByteArray("t") << false;
        QTest::newRow("int64") << QVariant(qint64(100000000123)) << QByteArray("100000000123") << false;
        QTest::newRow("double keeps kopecks") << QVariant(250.5) << QByteArray("250.5") << false;
        QTest::newRow("amount with two decimals")
            << QVariant::fromValue(money::Money::fromKopecks(-25075)) << QByteArray("-250.75") << false;
        // 9007199254740993 is one above 2^53, so a double could not hold it, and the expected text
        // is the exact kopecks divided by 100.
        QTest::newRow("amount beyond a double's 53 bits")
            << QVariant::fromValue(money::Money::fromKopecks(9007199254740993))
            << QByteArray("90071992547409.93") << false;
        QTest::newRow("date") << QVariant(QDate(2016, 5, 31)) << QByteArray("2016-05-31") << false;
        // Invalid date, date-time and time values bind as NULL, the same as an empty QVariant.
        QTest::newRow("empty date") << QVariant(QDate()) << QByteArray() << true;
        QTest::newRow("empty date and time") << QVariant(QDateTime()) << QByteArray() << true;
        QTest::newRow("empty time") << QVariant(QTime()) << QByteArray() << true;
        QTest::newRow("time") << QVariant(QTime(9, 5)) << QByteArray("09:05:00.000") << false;
        QTest::newRow("text utf8") << QVariant(QStringLiteral("Ёлка")) << QStringLiteral("Ёлка").toUtf8()
                                   << false;
    }
    void valueText() {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, text);
        QFETCH(bool, isNull);
        const auto t = db::parameterText(value);
        // An empty optional stands for NULL, so its absence must match isNull.
        QCOMPARE(!t.has_value(), isNull);
        if (t)
            QCOMPARE(*t, text);
    }
};

QTEST_GUILESS_MAIN(TestParams)
#include "test_params.moc"
