// Paged reading: one snapshot for every page, a refused or lost reader connection broken and
// never complete, and a data set that never takes the rows read before the break for the whole.
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/paged_reader.h"
#include "platform/db/session.h"
#include "platform/money/money.h"
#include "platform/ui/grid_footer.h"
#include "tests/support/dataset_values.h"
#include "tests/support/test_database.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <thread>

using db::DataSet;
using db::PagedReader;

namespace {

// The tables this test makes are its own, in the schema public: its sessions look there (a
// program's session looks in the catalog only and names the register's objects in full).
std::unique_ptr<db::Session> scratchSession(const testsupport::TestDatabase& db) {
    auto s = db.connect();
    s->setParameter(QStringLiteral("search_path"), QStringLiteral("public"));
    return s;
}

constexpr int kRows = 1000;
constexpr int kPage = 100;
const QString kSelect = QStringLiteral("select id, amount from t order by id");
// The rows of kSelect, each held up while another session holds the advisory lock 4242.
const QString kHeldSelect =
    QStringLiteral("select id, amount, (select count(*) from (select pg_advisory_lock_shared(4242)) l) as "
                   "waited from t order by id");

} // namespace

class TestPagedReader : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_s;

    // Ends every other connection to the test database (the readers) and waits until they are gone.
    void killReaders() {
        const qint64 killed =
            m_s->exec(QStringLiteral("select count(pg_terminate_backend(pid, 10000)) from pg_stat_activity "
                                     "where datname = current_database() and pid <> pg_backend_pid()"))
                .scalar()
                .toLongLong();
        QVERIFY(killed > 0);
    }

    // The database closed to new connections (from the server's own database: one cannot close
    // itself to others while connected to it).
    void allowConnections(bool allow) {
        db::ConnectionSettings s = m_db->settings();
        s.database = QStringLiteral("postgres");
        db::Session admin(s);
        admin.open();
        admin.exec(QStringLiteral("ALTER DATABASE \"%1\" WITH ALLOW_CONNECTIONS %2")
                       .arg(m_db->name(), allow ? QStringLiteral("true") : QStringLiteral("false")));
    }

    // Besides the test's session and the lock's holder, one connection is left on the test
    // database, and it waits for the advisory lock: a reader held up, every other one gone.
    bool onlyTheNewerReaderLeft(db::Session& holder) {
        const db::Result r =
            m_s->exec(QStringLiteral(
                          "select count(*), count(*) filter (where wait_event_type = 'Lock' and wait_event = "
                          "'advisory') from pg_stat_activity where datname = current_database() and "
                          "backend_type = 'client backend' and pid <> pg_backend_pid() and pid <> %1")
                          .arg(holder.backendPid()));
        return r.value(0, 0).toInt() == 1 && r.value(0, 1).toInt() == 1;
    }

    std::unique_ptr<DataSet> pagedList() {
        auto d = db::keyedList(*m_s, kSelect, QStringLiteral("id"));
        d->setPageRows(kPage);
        return d;
    }

    qint64 ids(const db::Result& r) {
        qint64 sum = 0;
        for (int i = 0; i < r.rowCount(); ++i)
            sum += r.value(i, 0).toLongLong();
        return sum;
    }

private slots:
    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_s = scratchSession(*m_db);
        // Amounts id + 0.25: the whole sums to 500 750,00.
        m_s->exec(QStringLiteral("create table t (id int primary key, amount numeric(12,2))"));
        m_s->exec(
            QStringLiteral("insert into t select n, n + 0.25 from generate_series(1, %1) n").arg(kRows));
    }
    void cleanup() {
        db::DataSet::setLongWorkRunner({});
        allowConnections(true);
        m_s.reset();
        m_db.reset();
    }

    // What another session changes after the first page is not seen by the pages that follow:
    // every page comes from the snapshot of the first.
    void pagesComeFromOneSnapshot_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qint64>("idSum"); // of every row read
        QTest::addColumn<QString>("lastAmount");
        const qint64 all = qint64(kRows) * (kRows + 1) / 2;
        QTest::newRow("insert") << "insert into t values (5000, 1)" << all << "1000.25";
        QTest::newRow("delete") << "delete from t where id in (999, 1000)" << all << "1000.25";
        QTest::newRow("update") << "update t set amount = 0 where id = 1000" << all << "1000.25";
    }
    void pagesComeFromOneSnapshot() {
        QFETCH(QString, change);
        QFETCH(qint64, idSum);
        QFETCH(QString, lastAmount);
        PagedReader reader(*m_s);
        db::Result rows = reader.open(kSelect, {}, kPage);
        QCOMPARE(rows.rowCount(), kPage);
        QVERIFY(reader.isReading());
        m_s->exec(change);
        while (reader.isReading())
            rows.appendRows(reader.fetchPage(kPage));
        QCOMPARE(reader.state(), PagedReader::State::Complete);
        QCOMPARE(rows.rowCount(), kRows);
        QCOMPARE(ids(rows), idSum);
        QCOMPARE(rows.text(kRows - 1, 1), lastAmount);
        // Opened again, the reader reads a new snapshot, which has the change.
        db::Result again = reader.open(kSelect, {}, 5000);
        QCOMPARE(reader.state(), PagedReader::State::Complete);
        QCOMPARE(again.rowCount(), m_s->exec(QStringLiteral("select count(*) from t")).scalar().toInt());
    }

    // The first page is not held up by the server compiling the statement for the whole list:
    // the reader's cursor runs without JIT (the server's default has it on).
    void cursorRunsWithoutCompilation() {
        QCOMPARE(m_s->exec(QStringLiteral("select current_setting('jit')")).text(0, 0), QStringLiteral("on"));
        PagedReader reader(*m_s);
        const db::Result rows = reader.open(QStringLiteral("select current_setting('jit')"), {}, kPage);
        QCOMPARE(rows.text(0, 0), QStringLiteral("off"));
    }

    // The reader's connection ended by the server after the first page: the next page fails,
    // the reader is broken (never complete) with a message saying the list is incomplete and why
    // the server ended it, and stays so until it is opened again, on a new connection.
    void lostConnectionBreaksTheReader() {
        PagedReader reader(*m_s);
        reader.open(kSelect, {}, kPage);
        const int pid = reader.backendPid();
        killReaders();
        QVERIFY_THROWS_EXCEPTION(db::Error, reader.fetchPage(kPage));
        QCOMPARE(reader.state(), PagedReader::State::Broken);
        QVERIFY(!reader.isComplete());
        QVERIFY2(reader.error().message().contains(QStringLiteral("не полностью")),
                 qPrintable(reader.error().message()));
        // The server's own reason: ended by an administrator.
        QCOMPARE(reader.error().sqlState(), QStringLiteral("57P01"));
        QVERIFY_THROWS_EXCEPTION(db::Error, reader.fetchPage(kPage));
        QCOMPARE(reader.state(), PagedReader::State::Broken);

        const db::Result all = reader.open(kSelect, {}, 2 * kRows);
        QCOMPARE(all.rowCount(), kRows);
        QCOMPARE(reader.state(), PagedReader::State::Complete);
        QVERIFY(reader.backendPid() != pid);
    }

    // A second connection the server refuses: the reader is broken with the server's own words;
    // a data set over it reads its rows whole on the session's connection instead, complete, and
    // keeps the refusal.
    void refusedConnectionBreaksTheReader() {
        allowConnections(false);
        QString refusal;
        try {
            db::Session(m_db->settings()).open();
        } catch (const db::Error& e) {
            refusal = e.message();
        }
        QVERIFY(!refusal.isEmpty());

        PagedReader reader(*m_s);
        QVERIFY_THROWS_EXCEPTION(db::Error, reader.open(kSelect, {}, kPage));
        QCOMPARE(reader.state(), PagedReader::State::Broken);
        QVERIFY2(reader.error().message().contains(refusal), qPrintable(reader.error().message()));

        auto list = pagedList();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(refusal)));
        list->open();
        QVERIFY(testsupport::firstPageTaken(*list));
        QVERIFY(list->isComplete());
        QVERIFY(!list->isBroken());
        QCOMPARE(list->rowCount(), kRows);
        QVERIFY(list->readError().message().contains(refusal));
    }

    // The reader killed after the first page, then whatever needs every row: the whole is read
    // again in a new snapshot (which has a row inserted after the kill), or, for the footer that
    // cannot read, the list says it is incomplete and the break is reported. Never the 100 rows
    // (or their sum) as the whole.
    // The further pages are read on a worker: while the server holds up the second page (its
    // rows wait for a lock another connection holds), the event loop turns on and the list shows
    // its first page; when the lock goes, the rest comes without anyone asking for it.
    void furtherPagesDoNotHoldUpTheEventLoop() {
        auto holder = scratchSession(*m_db);
        holder->exec(QStringLiteral("select pg_advisory_lock(4242)"));
        auto list = db::keyedList(*m_s,
                                  QStringLiteral("select id, case when id > %1 then (select count(*) from "
                                                 "(select pg_advisory_lock_shared(4242)) l) end as waited "
                                                 "from t order by id")
                                      .arg(kPage),
                                  QStringLiteral("id"));
        list->setPageRows(kPage);
        list->open();
        QVERIFY(testsupport::firstPageTaken(*list));
        QCOMPARE(list->rowCount(), kPage);
        std::atomic<bool> released{false};
        std::thread release([&] {
            QThread::msleep(1500);
            released = true;
            holder->exec(QStringLiteral("select pg_advisory_unlock(4242)"));
        });
        int turns = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            if (!released)
                ++turns;
        });
        tick.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(list->isComplete(), 10000);
        release.join();
        QCOMPARE(list->rowCount(), kRows);
        QVERIFY2(turns > 20, qPrintable(QString::number(turns)));
    }

    // With a runner of long work (the windows hand it to a worker behind the progress window),
    // whatever needs every row of a list half read gets them read and sorted by the worker while
    // this thread's event loop turns; a cancel leaves the list as it was.
    void longWorkOffTheOwningThread_data() {
        QTest::addColumn<QString>("need");
        QTest::addColumn<bool>("cancel");
        for (const char* need : {"sort", "locate", "read all"}) {
            QTest::addRow("%s", need) << QString::fromLatin1(need) << false;
            QTest::addRow("%s, cancelled", need) << QString::fromLatin1(need) << true;
        }
    }
    void longWorkOffTheOwningThread() {
        QFETCH(QString, need);
        QFETCH(bool, cancel);
        int turns = 0;
        std::atomic<bool> released{cancel};
        db::DataSet::setLongWorkRunner([&](const db::DataSet::LongWork& work) {
            std::atomic<bool> finished{false};
            bool done = false;
            std::thread worker([&] {
                done = work([&] { return cancel; });
                finished = true;
            });
            while (!finished) {
                QCoreApplication::processEvents();
                if (!released)
                    ++turns;
                QThread::msleep(5);
            }
            worker.join();
            return done;
        });
        auto holder = scratchSession(*m_db);
        std::thread release;
        if (!cancel) {
            // The rows after the first page wait for the lock for a while.
            holder->exec(QStringLiteral("select pg_advisory_lock(4242)"));
            release = std::thread([&] {
                QThread::msleep(1000);
                released = true;
                holder->exec(QStringLiteral("select pg_advisory_unlock(4242)"));
            });
        }
        auto list = db::keyedList(*m_s,
                                  QStringLiteral("select id, case when id > %1 then (select count(*) from "
                                                 "(select pg_advisory_lock_shared(4242)) l) end as waited "
                                                 "from t order by id")
                                      .arg(kPage),
                                  QStringLiteral("id"));
        list->setPageRows(kPage);
        QSignalSpy failed(list.get(), &DataSet::failed);
        list->open();
        QVERIFY(testsupport::firstPageTaken(*list));
        if (need == QLatin1String("sort")) {
            list->setSortText(QStringLiteral("id DESC"));
        } else if (need == QLatin1String("locate")) {
            QCOMPARE(list->locate(QStringLiteral("id"), kRows - 1), !cancel);
        } else if (need == QLatin1String("read all")) {
            try {
                list->fetchAll();
                QVERIFY(!cancel);
            } catch (const db::Error& e) {
                QVERIFY(cancel);
                QCOMPARE(e.sqlState(), QStringLiteral("57014"));
            }
        }
        if (release.joinable())
            release.join();
        db::DataSet::setLongWorkRunner({});
        if (cancel) {
            // As it was: in the statement's order, on its first row (the pages read meanwhile in
            // the background, as a list fills, are no part of the cancelled work).
            QCOMPARE(list->value(0, QStringLiteral("id")).toInt(), 1);
            QCOMPARE(list->currentRow(), 0);
            QCOMPARE(list->sortText(), QString());
            QCOMPARE(failed.size(), need == QLatin1String("locate") ? 1 : 0);
            return;
        }
        QVERIFY2(turns > 20, qPrintable(QString::number(turns)));
        QVERIFY(list->isComplete());
        QCOMPARE(list->rowCount(), kRows);
        QCOMPARE(failed.size(), 0);
        const bool sorted = need == QLatin1String("sort");
        QCOMPARE(list->value(0, QStringLiteral("id")).toInt(), sorted ? kRows : 1);
        if (need == QLatin1String("locate"))
            QCOMPARE(list->fieldValue(QStringLiteral("id")).toInt(), kRows - 1);
    }

    // The first page comes from a worker: open() returns at once with the list open, empty and
    // loading, and while the server holds up the statement's first rows the event loop turns. A
    // sorted list's worker reads and sorts every row before the list takes them.
    void firstPageOffTheOwningThread_data() {
        QTest::addColumn<bool>("sorted");
        QTest::newRow("opened") << false;
        QTest::newRow("opened sorted") << true;
    }
    void firstPageOffTheOwningThread() {
        QFETCH(bool, sorted);
        auto holder = scratchSession(*m_db);
        holder->exec(QStringLiteral("select pg_advisory_lock(4242)"));
        auto list = db::keyedList(*m_s, kHeldSelect, QStringLiteral("id"));
        list->setPageRows(kPage);
        if (sorted)
            list->setSortText(QStringLiteral("id DESC"));
        QSignalSpy failed(list.get(), &DataSet::failed);
        QSignalSpy resets(list.get(), &DataSet::rowsReset);
        list->open();
        QVERIFY(list->isOpen());
        QVERIFY(list->isLoading());
        QVERIFY(!list->isComplete());
        QCOMPARE(list->rowCount(), 0);
        QCOMPARE(list->currentRow(), -1);
        QCOMPARE(resets.size(), 1);
        // The lock is let go only after the loop has turned with the statement held up.
        int turns = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            QVERIFY(list->isLoading());
            if (++turns == 20) {
                tick.stop();
                holder->exec(QStringLiteral("select pg_advisory_unlock(4242)"));
            }
        });
        tick.start(0);
        QVERIFY(testsupport::firstPageTaken(*list));
        QCOMPARE(turns, 20);
        QCOMPARE(resets.size(), 2);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(list->rowCount(), sorted ? kRows : kPage);
        QCOMPARE(list->value(0, QStringLiteral("id")).toInt(), sorted ? kRows : 1);
        QCOMPARE(list->isComplete(), sorted);
        QTRY_VERIFY_WITH_TIMEOUT(list->isComplete(), 10000);
        QCOMPARE(list->rowCount(), kRows);
        QCOMPARE(list->value(kRows - 1, QStringLiteral("id")).toInt(), sorted ? 1 : kRows);
        QCOMPARE(failed.size(), 0);
    }

    // A list read anew while a read is on its way (a change note refreshing it, the master moved):
    // the newer read's rows stand. The older one comes first here, while the newer is held up by
    // the server, and is dropped: the list shows neither its rows nor a reset for them.
    void newerReadSupersedesTheOlder() {
        auto holder = scratchSession(*m_db);
        holder->exec(QStringLiteral("select pg_advisory_lock(4242)"));
        auto list = pagedList();
        QSignalSpy failed(list.get(), &DataSet::failed);
        QSignalSpy resets(list.get(), &DataSet::rowsReset);
        list->open(); // the older read: not held up
        // The newer read gives other rows (every other id, from the last), once the lock goes.
        list->setSelectSql(QStringLiteral("select id, amount, (select count(*) from (select "
                                          "pg_advisory_lock_shared(4242)) l) as waited from t "
                                          "where id % 2 = 0 order by id desc"));
        list->refresh();
        QVERIFY(list->isLoading());
        QCOMPARE(resets.size(), 1);
        // The older read has come and was dropped (its connection ended by its worker); the lock
        // is let go some turns later.
        int turns = 0, afterTheOlder = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            ++turns;
            QVERIFY(list->isLoading());
            QCOMPARE(list->rowCount(), 0);
            if (afterTheOlder == 0 && !onlyTheNewerReaderLeft(*holder))
                return;
            if (++afterTheOlder == 20) {
                tick.stop();
                holder->exec(QStringLiteral("select pg_advisory_unlock(4242)"));
            }
        });
        tick.start(0);
        QVERIFY(testsupport::firstPageTaken(*list));
        QCOMPARE(afterTheOlder, 20);
        QCOMPARE(resets.size(), 2);
        QCOMPARE(list->rowCount(), kPage);
        QCOMPARE(list->value(0, QStringLiteral("id")).toInt(), kRows);
        QCOMPARE(list->currentRow(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(list->isComplete(), 10000);
        QCOMPARE(list->rowCount(), kRows / 2);
        QCOMPARE(list->value(kRows / 2 - 1, QStringLiteral("id")).toInt(), 2);
        QCOMPARE(failed.size(), 0);
    }

    void killedReaderNeverGivesAPart_data() {
        QTest::addColumn<QString>("need");
        QTest::newRow("read all") << "read all";
        QTest::newRow("sort") << "sort";
        QTest::newRow("locate the last key") << "locate";
        QTest::newRow("print snapshot") << "snapshot";
        QTest::newRow("footer sum") << "footer";
    }
    void killedReaderNeverGivesAPart() {
        QFETCH(QString, need);
        auto list = pagedList();
        QSignalSpy failed(list.get(), &DataSet::failed);
        list->open();
        QVERIFY(testsupport::firstPageTaken(*list));
        QCOMPARE(list->rowCount(), kPage);
        QVERIFY(list->isReading());
        killReaders();
        m_s->exec(QStringLiteral("insert into t values (%1, 1)").arg(kRows + 1));
        const int whole = kRows + 1;

        if (need == QLatin1String("footer")) {
            ui::GridColumn sum(QStringLiteral("amount"), QString());
            sum.footer = ui::FooterKind::Sum;
            ui::GridColumn count(QStringLiteral("id"), QString());
            count.footer = ui::FooterKind::Count;
            // The pages go on in the background until the break is found.
            QTRY_VERIFY(!list->isReading());
            QVERIFY(list->isBroken());
            QVERIFY(!list->isComplete());
            QCOMPARE(list->rowCount(), kPage);
            QCOMPARE(ui::GridFooter::compute(*list, sum), ui::GridFooter::kIncompleteText);
            QCOMPARE(ui::GridFooter::compute(*list, count), ui::GridFooter::kIncompleteText);
            QTRY_COMPARE(failed.size(), 1);
            QVERIFY(
                failed.first().first().value<db::Error>().message().contains(QStringLiteral("не полностью")));
            // Reading the whole afterwards mends it.
            list->fetchAll();
            QVERIFY(list->isComplete());
            QCOMPARE(ui::GridFooter::compute(*list, count), QString::number(whole));
            QCOMPARE(ui::GridFooter::compute(*list, sum),
                     money::Money::fromKopecks(50075000 + 100).toLocaleString());
            return;
        }
        if (need == QLatin1String("read all")) {
            list->fetchAll();
        } else if (need == QLatin1String("sort")) {
            list->setSortText(QStringLiteral("id DESC"));
            QCOMPARE(list->value(0, QStringLiteral("id")).toInt(), whole);
            QCOMPARE(list->value(list->rowCount() - 1, QStringLiteral("id")).toInt(), 1);
        } else if (need == QLatin1String("locate")) {
            QVERIFY(list->locate(QStringLiteral("id"), kRows));
            QCOMPARE(list->fieldValue(QStringLiteral("id")).toInt(), kRows);
        } else {
            const DataSet::Snapshot snapshot = list->snapshot();
            QCOMPARE(snapshot.rows.rowCount(), whole);
            QCOMPARE(snapshot.order.size(), whole);
            QCOMPARE(ids(snapshot.rows), qint64(whole) * (whole + 1) / 2);
        }
        QVERIFY(list->isComplete());
        QVERIFY(!list->isBroken());
        QCOMPARE(list->rowCount(), whole);
        QCOMPARE(failed.size(), 0);
        QVERIFY(!list->readError().message().isEmpty());
    }
};

QTEST_MAIN(TestPagedReader)
#include "test_paged_reader.moc"
