// The session: typed values and nulls, errors with their SQLSTATE, transactions, reconnecting.
#include "platform/db/error.h"
#include "platform/db/failure_text.h"
#include "platform/db/session.h"
#include "tests/support/commit_cutter.h"
#include "tests/support/test_database.h"

#include <QRegularExpression>
#include <QtTest>
#include <clocale>
#include <future>
#include <stdexcept>
#include <thread>

Q_DECLARE_METATYPE(db::Params)

namespace {

// The tables this test makes are its own, in the schema public: its sessions look there (a
// program's session looks in the catalog only and names the register's objects in full).
std::unique_ptr<db::Session> scratchSession(const testsupport::TestDatabase& db) {
    auto s = db.connect();
    s->setParameter(QStringLiteral("search_path"), QStringLiteral("public"));
    return s;
}

// From a second session, ends the backend as soon as it is running a statement that sleeps: the
// connection is lost while the statement is under way and its outcome unknown to the client.
std::thread killWhileSleeping(const db::ConnectionSettings& settings, int pid) {
    return std::thread([settings, pid] {
        db::Session admin(settings);
        admin.open();
        for (int i = 0; i < 500; ++i) {
            const bool running =
                admin
                    .read("select count(*) from pg_stat_activity where pid = :p and state = 'active'"
                          " and query like '%pg_sleep%'",
                          {{"p", pid}})
                    .scalar()
                    .toLongLong() > 0;
            if (running) {
                admin.exec("select pg_terminate_backend(:p)", {{"p", pid}});
                return;
            }
            QThread::msleep(10);
        }
    });
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_s;

private slots:
    // Values are read the same in a locale whose decimal separator is a comma.
    void initTestCase() { QVERIFY(setlocale(LC_NUMERIC, "ru_RU.UTF-8")); }

    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_s = scratchSession(*m_db);
        m_s->exec("create table t (id serial primary key, name varchar(10) unique, amount numeric(12,2))");
    }
    void cleanup() {
        m_s.reset();
        m_db.reset();
    }

    void typedValuesRoundTrip_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("bigint") << "bigint" << QVariant(qint64(9000000000123));
        QTest::newRow("int") << "integer" << QVariant(qint64(-5));
        QTest::newRow("double") << "double precision" << QVariant(0.1);
        // A numeric comes back as its exact decimal text, the form it is bound in too.
        QTest::newRow("numeric kopecks") << "numeric(12,2)" << QVariant(QStringLiteral("123.45"));
        QTest::newRow("numeric fraction") << "numeric" << QVariant(QStringLiteral("123.456"));
        QTest::newRow("double exponent") << "double precision" << QVariant(1.5e-7);
        QTest::newRow("text") << "varchar(50)" << QVariant(QStringLiteral("ИВАНОВ 'И.И.'; --"));
        QTest::newRow("date") << "date" << QVariant(QDate(2017, 1, 10));
        QTest::newRow("bool") << "boolean" << QVariant(false);
        QTest::newRow("null int") << "integer" << QVariant();
        QTest::newRow("null text") << "text" << QVariant();
    }
    void typedValuesRoundTrip() {
        QFETCH(QString, type);
        QFETCH(QVariant, value);
        const db::Result r =
            m_s->exec(QStringLiteral("select cast(:v as %1) as v").arg(type), {{"v", value}});
        QCOMPARE(r.rowCount(), 1);
        QCOMPARE(r.isNull(0, 0), !value.isValid());
        QCOMPARE(r.value(0, "V"), value); // column names are matched without case
    }

    // Amounts out of numeric and back: the decimal text exactly as the server writes it, the
    // kopecks rounded half away from zero as the server's round() does, nothing where the value
    // is NULL or beyond what kopecks hold; bound again, the value reads back unchanged.
    void amountsRoundTripExactly_data() {
        using money::Money;
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("bound");
        QTest::addColumn<QString>("text");     // as read; null for NULL
        QTest::addColumn<QVariant>("kopecks"); // invalid: no amount
        const auto money = [](qint64 k) { return QVariant::fromValue(Money::fromKopecks(k)); };
        QTest::newRow("largest of numeric(12,2)")
            << "numeric(12,2)" << money(999999999999) << "9999999999.99" << QVariant(qint64(999999999999));
        QTest::newRow("beyond a double's 53 bits")
            << "numeric" << money(9007199254740993) << "90071992547409.93"
            << QVariant(qint64(9007199254740993));
        QTest::newRow("negative") << "numeric(12,2)" << money(-25075) << "-250.75"
                                  << QVariant(qint64(-25075));
        QTest::newRow("negative below a rouble")
            << "numeric(12,2)" << money(-5) << "-0.05" << QVariant(qint64(-5));
        QTest::newRow("half a kopeck rounds away from zero")
            << "numeric" << QVariant(QStringLiteral("0.005")) << "0.005" << QVariant(qint64(1));
        QTest::newRow("negative half a kopeck")
            << "numeric" << QVariant(QStringLiteral("-0.005")) << "-0.005" << QVariant(qint64(-1));
        QTest::newRow("just under half a kopeck")
            << "numeric" << QVariant(QStringLiteral("0.00499999999999999")) << "0.00499999999999999"
            << QVariant(qint64(0));
        // 2.675 as a double is 2.67499999..., which once rounded to 2,67.
        QTest::newRow("the server rounds .005 into the column")
            << "numeric(12,2)" << QVariant(QStringLiteral("2.675")) << "2.68" << QVariant(qint64(268));
        QTest::newRow("beyond kopecks") << "numeric" << QVariant(QStringLiteral("123456789012345678.12"))
                                        << "123456789012345678.12" << QVariant();
        QTest::newRow("null") << "numeric(12,2)" << QVariant() << QString() << QVariant();
    }
    void amountsRoundTripExactly() {
        QFETCH(QString, type);
        QFETCH(QVariant, bound);
        QFETCH(QString, text);
        QFETCH(QVariant, kopecks);
        const QString sql = QStringLiteral("select cast(:v as %1) as v").arg(type);
        const db::Result r = m_s->exec(sql, {{"v", bound}});
        QCOMPARE(r.isNull(0, 0), text.isNull());
        QCOMPARE(r.value(0, 0), text.isNull() ? QVariant() : QVariant(text));
        const std::optional<money::Money> m = r.money(0, 0);
        QCOMPARE(m.has_value(), kopecks.isValid());
        if (m)
            QCOMPARE(m->kopecks(), kopecks.toLongLong());
        QCOMPARE(db::toMoney(r.value(0, 0)), m);
        // What was read goes back as it came.
        const db::Result again = m_s->exec(sql, {{"v", r.value(0, 0)}});
        QCOMPARE(again.text(0, 0), r.text(0, 0));
        QCOMPARE(again.isNull(0, 0), r.isNull(0, 0));
    }

    void errorsCarryStateAndMessage() {
        m_s->exec("insert into t(name) values (:n)", {{"n", "A"}});
        try {
            m_s->exec("insert into t(name) values (:n)", {{":n", "A"}});
            QFAIL("duplicate accepted");
        } catch (const db::Error& e) {
            QVERIFY(e.isUniqueViolation());
            QVERIFY(e.message().contains("t_name_key"));
        }
        QVERIFY_THROWS_EXCEPTION(db::Error, m_s->exec("select :missing"));
        QVERIFY(!m_s->execIgnoringErrors("drop table no_such_table"));
        QCOMPARE(m_s->exec("select count(*) from t").scalar().toLongLong(), 1);
    }

    void transactionRollsBackUnlessCommitted() {
        {
            db::Transaction tx(*m_s);
            m_s->exec("insert into t(name) values ('lost')");
        }
        {
            db::Transaction tx(*m_s);
            m_s->exec("insert into t(name) values ('kept')");
            tx.commit();
        }
        const db::Result r = m_s->exec("select name from t");
        QCOMPARE(r.rowCount(), 1);
        QCOMPARE(r.text(0, 0), QStringLiteral("kept"));
    }

    // Ended while idle: the next statement, even a write, notices it before anything is sent,
    // connects again and runs once.
    void reconnectsAfterServerClosedConnection() {
        const int pid = m_s->backendPid();
        auto admin = scratchSession(*m_db);
        admin->exec("select pg_terminate_backend(:p, 5000)", {{"p", pid}}); // waits until it is gone
        m_s->exec("insert into t(name) values ('once')");
        QVERIFY(m_s->backendPid() != pid);
        QCOMPARE(m_s->exec("select count(*) from t where name = 'once'").scalar().toLongLong(), 1);
    }

    // Lost with the statement under way: a write is reported and never sent again, a read is.
    void onlyReadsAreRetriedAfterLostConnection_data() {
        QTest::addColumn<bool>("read");
        QTest::newRow("write") << false;
        QTest::newRow("read") << true;
    }
    void onlyReadsAreRetriedAfterLostConnection() {
        QFETCH(bool, read);
        const int pid = m_s->backendPid();
        std::thread killer = killWhileSleeping(m_db->settings(), pid);
        if (read) {
            QCOMPARE(m_s->read("select 42 from pg_sleep(0.3)").scalar().toLongLong(), 42);
        } else {
            // Sent again, the insert would run to its end (the second session kills only once).
            QVERIFY_THROWS_EXCEPTION(db::Error,
                                     m_s->exec("insert into t(name) select 'late' from pg_sleep(0.3)"));
        }
        killer.join();
        QCOMPARE(m_s->exec("select count(*) from t where name = 'late'").scalar().toLongLong(), 0);
        QVERIFY(m_s->backendPid() != pid); // the session goes on on a new connection
    }

    // The transaction's work is gone with the connection: its later statements fail instead of
    // running on a new connection outside it, until the guard ends.
    void lostConnectionInsideTransactionIsReported() {
        auto admin = scratchSession(*m_db);
        {
            db::Transaction tx(*m_s);
            m_s->exec("insert into t(name) values ('half')");
            admin->exec("select pg_terminate_backend(:p, 5000)", {{"p", m_s->backendPid()}});
            QVERIFY_THROWS_EXCEPTION(db::Error, m_s->exec("insert into t(name) values ('other')"));
            QVERIFY_THROWS_EXCEPTION(db::Error, m_s->exec("insert into t(name) values ('third')"));
            QVERIFY_THROWS_EXCEPTION(db::Error, tx.commit());
        }
        QCOMPARE(m_s->exec("select count(*) from t").scalar().toLongLong(), 0);
        QCOMPARE(m_s->transactionDepth(), 0);
    }

    // Where the connection broke tells whether the work may be in: found broken before the COMMIT
    // went out (08006, nothing written), or broken after the server committed and before its
    // answer came (08007, in doubt: it is written); a write outside a transaction broken under
    // way is in doubt as well.
    void lostCommitIsInDoubt_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("written");
        QTest::newRow("before the COMMIT") << "before"
                                           << "08006" << 0;
        QTest::newRow("answer to the COMMIT") << "commit"
                                              << "08007" << 1;
        QTest::newRow("write outside a transaction") << "autocommit"
                                                     << "08007" << 0;
    }
    void lostCommitIsInDoubt() {
        QFETCH(QString, where);
        QFETCH(QString, state);
        QFETCH(int, written);
        testsupport::CommitCutter cutter(m_s->connectedSettings());
        db::Session s(cutter.settings());
        s.open();
        s.setParameter(QStringLiteral("search_path"), QStringLiteral("public"));
        QString caught;
        try {
            if (where == "autocommit") {
                std::thread killer = killWhileSleeping(m_db->settings(), s.backendPid());
                try {
                    s.exec("insert into t(name) select 'once' from pg_sleep(0.3)");
                } catch (...) {
                    killer.join();
                    throw;
                }
                killer.join();
            } else {
                db::Transaction tx(s);
                s.exec("insert into t(name) values ('once')");
                if (where == "before")
                    m_s->exec("select pg_terminate_backend(:p, 5000)", {{"p", s.backendPid()}});
                else
                    cutter.cutNextCommit();
                tx.commit();
            }
        } catch (const db::Error& e) {
            caught = e.sqlState();
            QCOMPARE(e.isCommitInDoubt(), state == "08007");
            QCOMPARE(db::failureKind(e) == db::FailureKind::CommitInDoubt, state == "08007");
        }
        QCOMPARE(caught, state);
        QCOMPARE(m_s->exec("select count(*) from t where name = 'once'").scalar().toInt(), written);
        // The session goes on on a new connection.
        QCOMPARE(s.exec("select count(*) from t").scalar().toInt(), written);
        QCOMPARE(s.transactionDepth(), 0);
    }

    // The parameters given to the session hold on every connection it makes.
    void parametersSetAgainAfterReconnect() {
        m_s->setParameter("lock_timeout", "1234");
        const int pid = m_s->backendPid();
        scratchSession(*m_db)->exec("select pg_terminate_backend(:p, 5000)", {{"p", pid}});
        QCOMPARE(m_s->read("select current_setting('lock_timeout')").scalar().toString(),
                 QStringLiteral("1234ms"));
        QVERIFY(m_s->backendPid() != pid);
        QCOMPARE(m_s->openReader()->read("select current_setting('lock_timeout')").scalar().toString(),
                 QStringLiteral("1234ms"));
    }

    // A statement kept waiting: the wait hook is called while it waits and cancels it through
    // the handle, and the statement fails as cancelled at once, not after its 10 seconds.
    void cancelWhileWaiting() {
        QList<int> calls;
        db::Session::CancelHandle handle = m_s->cancelHandle();
        m_s->setWaitHook([&](int ms) {
            calls << ms;
            if (ms >= 300 && calls.size() < 100)
                handle.cancel();
        });
        QElapsedTimer timer;
        timer.start();
        try {
            m_s->exec("select pg_sleep(10)");
            QFAIL("not cancelled");
        } catch (const db::Error& e) {
            QVERIFY2(e.isCancelled(), qPrintable(e.sqlState()));
            QCOMPARE(db::failureKind(e), db::FailureKind::Busy);
        }
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(calls.size() >= 2);
        QCOMPARE(calls.last(), -1);
        m_s->setWaitHook({});
        QCOMPARE(m_s->exec("select 1").scalar().toInt(), 1);
    }

    // One statement at a time: a second one sent while the first waits for the server (here from
    // the wait hook, as a window taking an event meanwhile would) is refused as a fault of the
    // caller, and the first one goes on to its own answer.
    void secondStatementWhileOneWaits() {
        m_s->exec("insert into t(name) values ('a')");
        auto holder = scratchSession(*m_db);
        holder->exec("begin");
        holder->exec("select 1 from t for update");
        QString refused;
        m_s->setWaitHook([&](int ms) {
            if (ms < 0 || !refused.isEmpty())
                return;
            try {
                m_s->exec("select 1");
                refused = QStringLiteral("sent");
            } catch (const std::logic_error& e) {
                refused = QString::fromUtf8(e.what());
            }
            holder->exec("rollback");
        });
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral(
                                                "a statement was sent while another was in flight")));
        QCOMPARE(m_s->exec("update t set amount = 1 returning amount::text").scalar().toString(),
                 QStringLiteral("1.00"));
        m_s->setWaitHook({});
        QVERIFY2(refused.contains(QStringLiteral("in flight")), qPrintable(refused));
        QCOMPARE(m_s->exec("select 1").scalar().toInt(), 1);
    }

    // A session lent to a worker thread for a unit of work serves that thread only: a write from
    // any other thread between the worker's statements is refused before it is sent, so it cannot
    // slip into the worker's transaction; given back, the session serves its caller again.
    void lentSessionServesItsWorkerOnly() {
        std::promise<void> begun, tried;
        std::future<void> begunSeen = begun.get_future(), triedSeen = tried.get_future();
        std::thread worker([&] {
            db::Transaction tx(*m_s);
            m_s->exec("insert into t(name) values ('worker')");
            begun.set_value();
            triedSeen.wait();
            tx.commit();
        });
        m_s->lendTo(worker.get_id());
        begunSeen.wait();
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral(
                                                "a statement was sent while another was in flight")));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, m_s->exec("insert into t(name) values ('window')"));
        tried.set_value();
        worker.join();
        m_s->endLoan();
        QCOMPARE(m_s->exec("select string_agg(name, ' ') from t").scalar().toString(),
                 QStringLiteral("worker"));
    }

    // An inner unit of work is a savepoint: its failure is undone alone and the outer one commits.
    void innerFailureRolledBackToSavepoint() {
        {
            db::Transaction outer(*m_s);
            m_s->exec("insert into t(name) values ('a')");
            try {
                db::Transaction inner(*m_s);
                QVERIFY(inner.isNested());
                m_s->exec("insert into t(name) values ('b')");
                m_s->exec("insert into t(name) values ('a')"); // refused: the name is taken
                inner.commit();
                QFAIL("duplicate accepted");
            } catch (const db::Error& e) {
                QVERIFY(e.isUniqueViolation());
            }
            m_s->exec("insert into t(name) values ('c')");
            outer.commit();
        }
        const db::Result r = m_s->exec("select string_agg(name, ',' order by name) from t");
        QCOMPARE(r.text(0, 0), QStringLiteral("a,c"));
        QVERIFY(!m_s->inTransaction());
    }

    // Only the outermost guard commits: rolling it back undoes a committed inner unit of work.
    void outerRollbackUndoesCommittedInner() {
        {
            db::Transaction outer(*m_s);
            {
                db::Transaction inner(*m_s);
                m_s->exec("insert into t(name) values ('inner')");
                inner.commit();
            }
            QVERIFY(m_s->inTransaction());
            QCOMPARE(m_s->transactionDepth(), 1);
        }
        QCOMPARE(m_s->exec("select count(*) from t").scalar().toLongLong(), 0);
        QCOMPARE(m_s->transactionDepth(), 0);
    }

    // A statement that failed with no savepoint to return to spoils the whole transaction: its
    // commit is a failure, not a silent rollback reported as success.
    void commitAfterFailedStatementIsRefused() {
        db::Transaction tx(*m_s);
        m_s->exec("insert into t(name) values ('x')");
        QVERIFY_THROWS_EXCEPTION(db::Error, m_s->exec("insert into t(name) values ('x')"));
        QVERIFY_THROWS_EXCEPTION(db::Error, tx.commit());
    }

    // Every name has a value and every value a name; an optional one may be absent either way.
    void strictParameters_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<db::Params>("params");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::newRow("all bound") << "select :a, :b" << db::Params{{"a", 1}, {"b", 2}} << "";
        QTest::newRow("colon and case") << "select :a" << db::Params{{":A", 1}} << "";
        QTest::newRow("missing") << "select :a, :b" << db::Params{{"a", 1}} << ":b";
        QTest::newRow("unknown") << "select :a" << db::Params{{"a", 1}, {"fio", 2}} << ":fio";
        QTest::newRow("given twice") << "select :a" << db::Params{{"a", 1}, {":a", 2}} << ":a";
        QTest::newRow("optional left out of the text")
            << "select :a" << db::Params{{"a", 1}}.optional("b", 2) << "";
        QTest::newRow("optional without a value")
            << "select :a, :b" << db::Params{{"a", 1}}.optional("b") << "";
    }
    void strictParameters() {
        QFETCH(QString, sql);
        QFETCH(db::Params, params);
        QFETCH(QString, refusal);
        try {
            const db::Result r = m_s->exec(sql, params);
            QVERIFY2(refusal.isEmpty(), "accepted");
            QCOMPARE(r.value(0, 0).toLongLong(), 1);
            if (r.columnCount() > 1)
                QVERIFY(r.isNull(0, 1) || r.value(0, 1).toLongLong() == 2);
        } catch (const db::Error& e) {
            QVERIFY2(!refusal.isEmpty() && e.message().contains(refusal), qPrintable(e.message()));
        }
    }

    // A statement given from outside runs as written: its colons are no parameters, and its text
    // is one statement, a second one is refused without being run.
    void verbatimStatement_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("value"); // empty: refused
        QTest::newRow("array slice up to a column")
            << "select ((array[1,2,3])[2:n])::text from (select 3 as n) s"
            << "{2,3}";
        QTest::newRow("name after a colon in a string") << "select ':a'"
                                                        << ":a";
        QTest::newRow("second statement") << "select 1; insert into t(name) values ('x')"
                                          << "";
    }
    void verbatimStatement() {
        QFETCH(QString, sql);
        QFETCH(QString, value);
        try {
            const db::Result r = m_s->execVerbatim(sql);
            QVERIFY2(!value.isEmpty(), "accepted");
            QCOMPARE(r.text(0, 0), value);
        } catch (const db::Error& e) {
            QVERIFY2(value.isEmpty(), qPrintable(e.message()));
        }
        QCOMPARE(m_s->exec("select count(*) from t").scalar().toLongLong(), 0);
    }

    void refusedConnectionGivesLibraryMessage() {
        // The server and user the tests' service resolves to, with a password of the caller's.
        db::ConnectionSettings s = scratchSession(*m_db)->connectedSettings();
        QVERIFY(!s.user.isEmpty());
        s.password = "wrong";
        db::Session bad(s);
        try {
            bad.open();
            QFAIL("connected with a wrong password");
        } catch (const db::Error& e) {
            // The server's own refusal, in whatever language it speaks, names the user.
            QVERIFY2(e.message().contains(s.user), qPrintable(e.message()));
        }
        QVERIFY(!bad.isOpen());
    }

    // A connection that cannot be made says where it was tried and what to check; a database
    // without the register says how to make one.
    void connectionFailures_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("check");
        QTest::newRow("no server")
            << "port"
            << "Проверьте, что сервер PostgreSQL запущен и принимает соединения на localhost:1";
        QTest::newRow("wrong password") << "password"
                                        << "Проверьте пароль пользователя";
        QTest::newRow("missing database") << "database"
                                          << "Базы данных «korvel_no_such_register» на сервере нет";
        // A user at its connection limit is refused as a full server is (max_connections): the
        // server runs, so the advice is not to check that it does.
        QTest::newRow("no connection left")
            << "busy"
            << "Сервер работает, но все разрешённые подключения к нему заняты";
    }
    void connectionFailures() {
        QFETCH(QString, fault);
        QFETCH(QString, check);
        db::ConnectionSettings s = m_db->settings();
        if (fault == QLatin1String("port")) {
            s.host = QStringLiteral("localhost");
            s.port = 1;
        } else if (fault == QLatin1String("password")) {
            s.password = QStringLiteral("wrong");
        } else if (fault == QLatin1String("busy")) {
            // Roles belong to the whole cluster: a name of this run's own.
            s.user = QStringLiteral("korvel_test_busy_%1").arg(QCoreApplication::applicationPid());
            s.password = QStringLiteral("busy");
            scratchSession(*m_db)->exec(
                QStringLiteral("create role %1 login password 'busy' connection limit 0").arg(s.user));
        } else {
            s.database = QStringLiteral("korvel_no_such_register");
        }
        db::Session bad(s);
        try {
            bad.open();
            QFAIL("connected");
        } catch (const db::Error& e) {
            QCOMPARE(db::failureKind(e), db::FailureKind::CannotConnect);
            if (fault == QLatin1String("busy"))
                scratchSession(*m_db)->exec(QStringLiteral("drop role %1").arg(s.user));
            const QString text = db::connectionFailureText(e, s);
            // Where libpq tried, also what the tests' service gave it rather than the settings.
            const db::ConnectionSettings live = m_s->connectedSettings();
            QVERIFY2(text.startsWith(
                         QStringLiteral(
                             "Не удалось подключиться к базе данных «%1» на сервере %2:%3 (пользователь %4)")
                             .arg(s.database, s.host.isEmpty() ? live.host : s.host)
                             .arg(s.port ? s.port : live.port)
                             .arg(s.user.isEmpty() ? live.user : s.user)),
                     qPrintable(text));
            QVERIFY2(text.contains(check), qPrintable(text));
            QVERIFY2(text.endsWith(e.message()), qPrintable(text)); // libpq's own words last
        }
    }
    void databaseWithoutRegister() {
        m_s->exec("drop schema korvel cascade");
        try {
            m_s->exec("select * from korvel.gorod");
            QFAIL("read a table that is not there");
        } catch (const db::Error& e) {
            QCOMPARE(db::failureKind(e), db::FailureKind::NoRegister);
        }
    }
    // What a statement's failure was, for the message that says it.
    void failureKinds_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("kind");
        QTest::newRow("unique key") << "insert into k values (1), (1)" << int(db::FailureKind::WriteRefused);
        QTest::newRow("check") << "insert into k values (-1)" << int(db::FailureKind::WriteRefused);
        QTest::newRow("division by zero") << "select 1 / 0" << int(db::FailureKind::ServerError);
        // A right the role lacks is not a refused write: a read meets it as well.
        QTest::newRow("no right") << "do $$ begin raise insufficient_privilege; end $$"
                                  << int(db::FailureKind::AccessDenied);
    }
    void failureKinds() {
        QFETCH(QString, sql);
        QFETCH(int, kind);
        m_s->exec("create table k (a int primary key check (a >= 0))");
        try {
            m_s->exec(sql);
            QFAIL("no failure");
        } catch (const db::Error& e) {
            QCOMPARE(int(db::failureKind(e)), kind);
            QVERIFY(db::failureText(e).endsWith(e.message()));
        }
    }

    void copyIn() {
        m_s->exec("create table c (a int, b text)");
        m_s->copyIn("copy c from stdin", QStringLiteral("1\tраз\n2\t\\N\n").toUtf8());
        const db::Result r = m_s->exec("select a, b from c order by a");
        QCOMPARE(r.rowCount(), 2);
        QCOMPARE(r.text(0, 1), QStringLiteral("раз"));
        QVERIFY(r.isNull(1, 1));
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
