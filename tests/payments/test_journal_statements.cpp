// The journal's filters select the same rows as the texts with the typed values written into them,
// on the register and on an archive, and typed text cannot break the statement.
#include "payments/core/journal_statements.h"
#include "payments/core/payment_archiver.h"
#include "payments/core/payment_recorder.h"
#include "platform/db/error.h"
#include "platform/money/money.h"
#include "tests/support/test_database.h"

#include <QtTest>

using payments::JournalFilter;
using payments::JournalStatements;
using namespace testsupport::literals;

namespace {

// Runs the statement and collects the oplata_id column of every returned row, sorted ascending, so
// two statements can be compared as sets of payments whatever order their rows come back in; the
// statement must return a column named oplata_id.
QList<qint64> ids(db::Session& s, const QString& sql, const db::Params& params = {}) {
    const db::Result r = s.exec(sql, params);
    QList<qint64> out;
    for (int row = 0; row < r.rowCount(); ++row)
        out << r.value(row, QStringLiteral("oplata_id")).toLongLong();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

class TestJournalStatements : public QObject {
    Q_OBJECT
private:
    // The database and the session are created once in initTestCase and shared by every data row
    // of filtered and by nameFilterTakesAnyText; archiveSuffix builds its own database instead.
    std::unique_ptr<testsupport::TestDatabase> m_database;
    std::unique_ptr<db::Session> m_session;
    qint64 m_account = 0;

private slots:
    void initTestCase() {
        m_database = std::make_unique<testsupport::TestDatabase>();
        m_session = m_database->connect();
        // Six payments over two subscribers: three for account 100245 (2016-02-29 Банк, 2016-03-01
        // Офис, 2016-03-15 Банк) and three for 100246 (2016-03-01 Банк, 2016-04-01 Почта,
        // 2016-04-02 with lowercase банк). The expected row counts in filtered_data are counted
        // from these.
        testsupport::Fixture f(*m_session);
        const auto place = f.place();
        auto a = f.subscriberIn(place);
        a.account = 100245;
        // The apostrophe in the name is what nameFilterTakesAnyText searches for, so it has to
        // survive as a value rather than end the quoted text.
        a.fio = QStringLiteral("О'НИЛ Д.");
        m_account = f.subscriber(a);
        auto b = f.subscriberIn(place);
        b.apartment = 2;
        b.account = 100246;
        const qint64 other = f.subscriber(b);
        f.payment(m_account, QDate(2016, 2, 29), 100_rub, QStringLiteral("Банк"));
        f.payment(m_account, QDate(2016, 3, 1), 200_rub, QStringLiteral("Офис"));
        f.payment(m_account, QDate(2016, 3, 15), 300_rub, QStringLiteral("Банк"));
        f.payment(other, QDate(2016, 3, 1), 400_rub, QStringLiteral("Банк"));
        f.payment(other, QDate(2016, 4, 1), 500_rub, QStringLiteral("Почта"));
        f.payment(other, QDate(2016, 4, 2), 600_rub, QStringLiteral("банк"));
    }
    // The session is released first, while the database it was opened on still exists.
    void cleanupTestCase() {
        m_session.reset();
        m_database.reset();
    }

    // Each row: the filter, and the text the journal would have run with the values written in.
    void filtered_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("spliced");
        QTest::addColumn<int>("rows");

        QTest::newRow("nothing") << ""
                                 << "" << QDate() << QDate() << "select * from korvel.d_oplata;" << 6;
        // Банк matches two payments of 100245 and the 2016-03-01 payment of 100246; the 2016-04-02
        // one is written банк and is not counted, so place matching is case-sensitive.
        QTest::newRow("place only") << ""
                                    << "Банк" << QDate() << QDate()
                                    << "select * from korvel.d_oplata where prizn='Банк';" << 3;
        // Of the three payments of 100245, the ones on 2016-03-01 and 2016-03-15 are on or after
        // the from date; 2016-02-29 is not.
        QTest::newRow("account and from date")
            << "100245"
            << "" << QDate(2016, 3, 1) << QDate()
            << "select * from korvel.d_oplata where id_abonenta='100245' and data_platega >= '#2016-03-01#';"
            << 2;
        // Counts 2016-02-29 plus both payments dated 2016-03-01, so a payment on the to date
        // itself is included.
        QTest::newRow("to date, inclusive")
            << ""
            << "" << QDate() << QDate(2016, 3, 1)
            << "select * from korvel.d_oplata where data_platega <= '#2016-03-01#';" << 3;
        // Of 100246's payments, only 2016-03-01 Банк passes all four conditions: 2016-04-01 is
        // Почта and 2016-04-02 is lowercase банк.
        QTest::newRow("all four")
            << "100246"
            << "Банк" << QDate(2016, 3, 1) << QDate(2016, 4, 30)
            << "select * from korvel.d_oplata where id_abonenta='100246' and prizn='Банк' and "
               "data_platega >= '#2016-03-01#' and data_platega <= '#2016-04-30#';"
            << 1;
        // A from date after the to date is passed through as given, and no date satisfies both
        // conditions.
        QTest::newRow("dates the wrong way round") << ""
                                                   << "" << QDate(2016, 4, 1) << QDate(2016, 3, 1)
                                                   << "select * from korvel.d_oplata where data_platega >= "
                                                      "'#2016-04-01#' and data_platega <= '#2016-03-01#';"
                                                   << 0;
        QTest::newRow("account nobody has")
            << "5"
            << "" << QDate() << QDate() << "select * from korvel.d_oplata where id_abonenta='5';" << 0;
    }
    void filtered() {
        QFETCH(QString, account);
        QFETCH(QString, place);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, spliced);
        QFETCH(int, rows);

        // The filter's values travel in st.params, not inside st.sql.
        const auto st = JournalStatements().filtered({account, place, from, to});
        const QList<qint64> got = ids(*m_session, st.sql, st.params);
        QCOMPARE(got.size(), rows);
        // Comparing the sorted id lists, not just their sizes, checks that the parameterised
        // statement and the hand-written text pick exactly the same payments.
        QCOMPARE(got, ids(*m_session, spliced));
    }

    void nameFilterTakesAnyText() {
        const JournalStatements j;
        // All three payments of the subscriber with the apostrophe in the name are found.
        auto st = j.paymentsByName(QStringLiteral("О'НИЛ Д."));
        QCOMPARE(ids(*m_session, st.sql, st.params).size(), 3);
        // The text is matched as a name and finds nothing.
        st = j.paymentsByName(QStringLiteral("'; delete from korvel.oplata; --"));
        QCOMPARE(ids(*m_session, st.sql, st.params).size(), 0);
        // All six payments are still there afterwards, so the delete in the typed text was never
        // run.
        QCOMPARE(ids(*m_session, JournalStatements().filtered({}).sql).size(), 6);
    }

    // On an archive the archive-aware statements read the archive's view; a suffix that is not an
    // archive name never reaches a statement.
    void archiveSuffix() {
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        const auto place = f.place();
        const qint64 a = f.subscriber(f.subscriberIn(place));
        payments::PaymentRecorder recorder(*s);
        // 35000 and 15050 kopecks are 350.00 and 150.50; both dates fall before the archiving date
        // used on the next line.
        recorder.recordPayment(a, QDate(2016, 11, 1), money::Money::fromKopecks(35000),
                               QStringLiteral("Офис"));
        recorder.recordPayment(a, QDate(2016, 11, 2), money::Money::fromKopecks(15050),
                               QStringLiteral("Банк"));
        // Moves the two November payments into the archive for 11_2016, leaving the register empty
        // until the next payment.
        payments::PaymentArchiver(*s).archive(QDate(2016, 11, 15));
        // Recorded after archiving, this payment stays in the register and must not show up in the
        // archive's results.
        recorder.recordPayment(a, QDate(2016, 12, 1), money::Money::fromKopecks(100), QStringLiteral("Офис"));

        const JournalStatements archive(QStringLiteral("11_2016"));
        QVERIFY(archive.showsArchive());
        // Only the two archived payments are seen, not the December one in the register.
        QCOMPARE(ids(*s, archive.filtered({}).sql).size(), 2);
        const auto bank = archive.filtered({QString(), QStringLiteral("Банк"), QDate(), QDate()});
        QCOMPARE(ids(*s, bank.sql, bank.params).size(), 1);
        // The street and entrance statements take their ids as named parameters, and on the
        // archive they find both November payments.
        QCOMPARE(ids(*s, archive.paymentsOfStreet(), {{QStringLiteral("id_street"), place.street}}).size(),
                 2);
        QCOMPARE(
            ids(*s, archive.paymentsOfEntrance(), {{QStringLiteral("id_podezd"), place.entrance}}).size(), 2);
        // The same entrance statement without a suffix reads the register and finds only the
        // December payment.
        QCOMPARE(
            ids(*s, JournalStatements().paymentsOfEntrance(), {{QStringLiteral("id_podezd"), place.entrance}})
                .size(),
            1);

        // The suffix is checked when the object is constructed: trailing text after a valid
        // month_year, or a year with no month, throws before any statement exists.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 JournalStatements(QStringLiteral("11_2016 o; drop table x")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, JournalStatements(QStringLiteral("2016")));
    }
};

QTEST_GUILESS_MAIN(TestJournalStatements)
#include "test_journal_statements.moc"
