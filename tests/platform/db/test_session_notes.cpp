// What a unit of work notes on the session: delivered once after the outermost COMMIT, dropped
// with a rollback (of the whole or of a savepoint) and with a COMMIT that failed.
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "tests/support/test_database.h"

#include <QtTest>
#include <memory>
#include <vector>

namespace {

// The tables this test makes are its own, in the schema public: its sessions look there (a
// program's session looks in the catalog only and names the register's objects in full).
std::unique_ptr<db::Session> scratchSession(const testsupport::TestDatabase& db) {
    auto s = db.connect();
    s->setParameter(QStringLiteral("search_path"), QStringLiteral("public"));
    return s;
}

constexpr db::Topic kTopic = db::Topic::Subscribers;

// A delivery as the tests write it: the keys in order, "*" first when the topic was noted whole.
QString describe(const db::Changes& c) {
    QStringList parts;
    if (c.touchesAll(kTopic))
        parts << QStringLiteral("*");
    for (qint64 key : c.keys(kTopic))
        parts << QString::number(key);
    return parts.join(QLatin1Char(','));
}

} // namespace

class TestSessionNotes : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_s;
    QStringList m_delivered; // "step:keys" for each delivery

    void endBackend(int pid) {
        auto admin = scratchSession(*m_db);
        admin->exec(QStringLiteral("select pg_terminate_backend(:p, 10000)"), {{"p", pid}});
    }

private slots:
    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_s = scratchSession(*m_db);
        m_s->execScript(QStringLiteral(
            "create table parent (id integer primary key);"
            "create table child (id integer references parent deferrable initially deferred);"));
        m_delivered.clear();
    }
    void cleanup() {
        m_s.reset();
        m_db.reset();
    }

    // A script of steps on one session: "begin" opens a guard (a savepoint inside another),
    // "commit" commits the innermost guard, "rollback" destroys it uncommitted, "note:K" notes
    // account K, "note:*" notes every subscriber, "write" inserts a row, "orphan" inserts a row
    // that breaks a deferred foreign key (refused at COMMIT), "kill" ends the connection from a
    // second session. `delivered` lists each delivery as "step:keys", the step counted from 0.
    void deliveries_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("delivered");
        QTest::addColumn<bool>("commitFails");

        QTest::newRow("commit delivers once, each key once") << "begin write note:7 note:3 note:7 commit"
                                                             << "5:7,3" << false;
        QTest::newRow("rollback drops") << "begin write note:7 rollback"
                                        << "" << false;
        QTest::newRow("savepoint rolled back drops only its notes")
            << "begin note:1 begin write note:2 rollback note:3 commit"
            << "7:1,3" << false;
        QTest::newRow("released savepoint keeps, delivered at the outer commit")
            << "begin note:1 begin note:2 commit note:3 commit"
            << "6:1,2,3" << false;
        QTest::newRow("savepoints two deep, the inner one rolled back")
            << "begin begin note:1 begin note:2 rollback commit commit"
            << "7:1" << false;
        QTest::newRow("outer rollback drops a released savepoint's notes")
            << "begin begin note:1 commit rollback"
            << "" << false;
        QTest::newRow("a whole topic and keys") << "begin note:5 note:* commit"
                                                << "3:*,5" << false;
        QTest::newRow("commit refused by a deferred key delivers nothing") << "begin note:4 orphan commit"
                                                                           << "" << true;
        QTest::newRow("connection lost before commit delivers nothing") << "begin write note:4 kill commit"
                                                                        << "" << true;
        QTest::newRow("autocommit statement delivers at once") << "write note:8 write note:9"
                                                               << "1:8 3:9" << false;
        QTest::newRow("next unit after a rolled back one") << "begin note:1 rollback begin note:2 commit"
                                                           << "5:2" << false;
    }
    void deliveries() {
        QFETCH(QString, script);
        QFETCH(QString, delivered);
        QFETCH(bool, commitFails);
        int step = 0;
        m_s->setChangeListener([this, &step](const db::Changes& c) {
            m_delivered << QString::number(step) + QLatin1Char(':') + describe(c);
        });
        std::vector<std::unique_ptr<db::Transaction>> guards;
        bool failed = false;
        const QStringList steps = script.split(QLatin1Char(' '));
        for (; step < steps.size(); ++step) {
            const QString& s = steps[step];
            if (s == "begin") {
                guards.push_back(std::make_unique<db::Transaction>(*m_s));
            } else if (s == "commit") {
                try {
                    guards.back()->commit();
                } catch (const db::Error&) {
                    failed = true;
                }
                guards.pop_back();
            } else if (s == "rollback") {
                guards.pop_back();
            } else if (s == "note:*") {
                m_s->note(kTopic);
            } else if (s.startsWith("note:")) {
                m_s->note(kTopic, s.mid(5).toLongLong());
            } else if (s == "write") {
                m_s->exec(QStringLiteral("insert into parent values (:id)"), {{"id", step}});
            } else if (s == "orphan") {
                m_s->exec(QStringLiteral("insert into child values (-1)"));
            } else if (s == "kill") {
                endBackend(m_s->backendPid());
            } else {
                QFAIL(qPrintable("unknown step " + s));
            }
        }
        QCOMPARE(m_delivered.join(QLatin1Char(' ')), delivered);
        QCOMPARE(failed, commitFails);
        QCOMPARE(m_s->transactionDepth(), 0);
    }

    // A listener that fails is not the unit's failure: the COMMIT stands, nothing is thrown, and
    // the next unit is delivered again.
    void failingListenerDoesNotThrowIntoTheUnit() {
        int calls = 0;
        m_s->setChangeListener([&calls](const db::Changes&) {
            ++calls;
            throw db::Error(QStringLiteral("the list could not be read"));
        });
        for (int id : {1, 2}) {
            db::Transaction t(*m_s);
            m_s->exec(QStringLiteral("insert into parent values (:id)"), {{"id", id}});
            m_s->note(kTopic, id);
            t.commit();
        }
        QCOMPARE(calls, 2);
        QCOMPARE(m_s->exec(QStringLiteral("select count(*) from parent")).scalar().toLongLong(), 2);
    }

    // The listener may use the session it listens to (the workstation re-reads its lists on it).
    void listenerReadsOnTheSameSession() {
        qint64 seen = -1;
        m_s->setChangeListener([this, &seen](const db::Changes&) {
            seen = m_s->exec(QStringLiteral("select count(*) from parent")).scalar().toLongLong();
        });
        db::Transaction t(*m_s);
        m_s->exec(QStringLiteral("insert into parent values (1)"));
        m_s->note(kTopic, 1);
        t.commit();
        QCOMPARE(seen, 1);
    }
};

QTEST_GUILESS_MAIN(TestSessionNotes)
#include "test_session_notes.moc"
