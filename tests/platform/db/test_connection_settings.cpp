// The fixed connection settings and their override by the "korvel" service, which libpq itself
// reads from the user's or the system's service file.
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "tests/support/test_database.h"
#include "tests/support/test_files.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <libpq-fe.h>

namespace {

// What the server library makes of a connection string, by keyword: the string with the service
// and the environment applied, as a connection would use it (the connection is only begun).
QHash<QString, QString> parsedByLibpq(const QByteArray& conninfo) {
    // Only begins the connection, without waiting for the server; PQconninfo then reports every
    // option as this connection resolved it, with the service file and the environment applied. A
    // refused string or a failed allocation ends the whole test run.
    PGconn* conn = PQconnectStart(conninfo.constData());
    PQconninfoOption* options = conn ? PQconninfo(conn) : nullptr;
    if (!options)
        qFatal("connection string refused: %s", conn ? PQerrorMessage(conn) : "out of memory");
    QHash<QString, QString> values;
    // The option array ends at an entry with no keyword; options without a value are left out, so
    // a key libpq did not set reads as an empty string through value().
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val)
            values.insert(QString::fromLatin1(o->keyword), QString::fromUtf8(o->val));
    // Both the option array and the connection are released before returning; the hash holds its
    // own copies of the texts.
    PQconninfoFree(options);
    PQfinish(conn);
    return values;
}

// A null saved value stands for a variable that was not set, so it is removed rather than set to
// an empty value.
void restore(const char* name, const QByteArray& saved) {
    if (saved.isNull())
        qunsetenv(name);
    else
        qputenv(name, saved);
}

} // namespace

using testsupport::writeFile;

class TestConnectionSettings : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Taken once before any test runs and put back after every test in cleanup(), so each test may
    // rewrite these variables as it likes.
    QByteArray m_savedServiceFile, m_savedHome, m_savedSysconf, m_savedPassword, m_savedPassFile;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_savedServiceFile = qgetenv("PGSERVICEFILE");
        m_savedHome = qgetenv("HOME");
        m_savedSysconf = qgetenv("PGSYSCONFDIR");
        m_savedPassword = qgetenv("PGPASSWORD");
        m_savedPassFile = qgetenv("PGPASSFILE");
    }
    void init() {
        // No system-wide service and no password from the environment unless a test gives one.
        qputenv("PGSYSCONFDIR", QFile::encodeName(m_dir.filePath("no-sysconf")));
        qunsetenv("PGPASSWORD");
        // Both paths name files in the temporary directory that are never written, so libpq finds
        // neither a system service file nor a password file.
        qputenv("PGPASSFILE", QFile::encodeName(m_dir.filePath("no-pgpass")));
    }
    // Runs after every test function, and for each data row; passwordFromPgpass also calls it
    // itself through a scope guard.
    void cleanup() {
        restore("PGSERVICEFILE", m_savedServiceFile);
        restore("HOME", m_savedHome);
        restore("PGSYSCONFDIR", m_savedSysconf);
        restore("PGPASSWORD", m_savedPassword);
        restore("PGPASSFILE", m_savedPassFile);
    }

    void service_data() {
        QTest::addColumn<QByteArray>("file");        // null: no file at all
        QTest::addColumn<QString>("chosenDatabase"); // empty: the caller names none
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");

        // Gives all five keys; the other rows leave keys out to show which fixed value stands in
        // for each.
        const QByteArray full = "[korvel]\nhost=192.0.2.10\nport=5439\ndbname=reg\nuser=oper\npassword=s3\n";
        // The fixed settings: localhost, port 5432, database my, user postgres, and the fixed
        // password, which is sent only when no "korvel" service is found.
        QTest::newRow("no file") << QByteArray() << ""
                                 << "localhost" << 5432 << "my"
                                 << "postgres"
                                 << "6093";
        // A file without a "korvel" section counts as no service, so the fixed password is kept.
        QTest::newRow("no such service") << QByteArray("[other]\nhost=x\nport=1\n") << ""
                                         << "localhost" << 5432 << "my"
                                         << "postgres"
                                         << "6093";
        QTest::newRow("every key") << full << ""
                                   << "192.0.2.10" << 5439 << "reg"
                                   << "oper"
                                   << "s3";
        // Only the database is taken from the caller; the other keys still come from the service.
        QTest::newRow("database chosen by the caller") << full << "korvel_t_1"
                                                       << "192.0.2.10" << 5439 << "korvel_t_1"
                                                       << "oper"
                                                       << "s3";
        // The fixed settings fill in what the service leaves out, but never the password: that is
        // libpq's to find (PGPASSWORD, ~/.pgpass).
        QTest::newRow("only the port") << QByteArray("[korvel]\nport=5439\n") << ""
                                       << "localhost" << 5439 << "my"
                                       << "postgres"
                                       << "";
        // " [ korvel ] " has blanks inside its brackets, so it does not name the service; with no
        // "korvel" section anywhere, every fixed value, the password included, stays.
        QTest::newRow("comments, blanks, other sections")
            << QByteArray("host=stray\n# [korvel]\n[test]\nhost=t\n\n [ korvel ] \n  # port=1\n"
                          " host = 192.0.2.10 \r\nsslmode=require\n[korvel2]\nport=1\n")
            << ""
            << "localhost" << 5432 << "my"
            << "postgres"
            << "6093";
        // Only the first "korvel" section is read: port 5439 comes from it, and the second
        // section's port and host are ignored.
        QTest::newRow("first section of the name counts")
            << QByteArray("[korvel]\nport=5439\n[korvel]\nport=5440\nhost=late\n") << ""
            << "localhost" << 5439 << "my"
            << "postgres"
            << "";
        QTest::newRow("name is case-sensitive") << QByteArray("[Korvel]\nport=5439\n") << ""
                                                << "localhost" << 5432 << "my"
                                                << "postgres"
                                                << "6093";
        // Empty values override nothing, yet the password stays empty because a service was found.
        QTest::newRow("empty values keep the fixed ones")
            << QByteArray("[korvel]\nhost=\nport=\nuser=\npassword=\ndbname=\n") << ""
            << "localhost" << 5432 << "my"
            << "postgres"
            << "";
        // libpq returns the password exactly as written, apostrophe, blanks and backslash
        // included.
        QTest::newRow("password with blanks and quotes")
            << QByteArray("[korvel]\npassword=it's a \\secret\n") << ""
            << "localhost" << 5432 << "my"
            << "postgres"
            << "it's a \\secret";
        // A port that cannot be used is refused when connecting, never replaced by the fixed one.
        QTest::newRow("port not a number") << QByteArray("[korvel]\nport=54x\n") << ""
                                           << "localhost" << 0 << "my"
                                           << "postgres"
                                           << "";
        // The out-of-range port reaches libpq as written; the row expects 70000 back.
        QTest::newRow("port out of range") << QByteArray("[korvel]\nport=70000\n") << ""
                                           << "localhost" << 70000 << "my"
                                           << "postgres"
                                           << "";
    }
    void service() {
        QFETCH(QByteArray, file);
        QFETCH(QString, chosenDatabase);
        // Each row writes its own file, named by its data tag; for the "no file" row nothing is
        // written, so PGSERVICEFILE names a file that does not exist.
        const QString path = m_dir.filePath(QStringLiteral("%1.conf").arg(QTest::currentDataTag()));
        if (!file.isNull())
            writeFile(path, file);
        qputenv("PGSERVICEFILE", QFile::encodeName(path));

        const db::ConnectionSettings s =
            chosenDatabase.isEmpty() ? db::ConnectionSettings() : db::Session(chosenDatabase).settings();
        // Checked through libpq's own parse, so the values are the ones a connection would use.
        const QHash<QString, QString> given = parsedByLibpq(s.connectionString());
        QTEST(given.value("host"), "host");
        // Compared as a number: "54x" reads as 0, which is the value the "port not a number" row
        // expects.
        QTEST(given.value("port").toInt(), "port");
        QTEST(given.value("dbname"), "database");
        QTEST(given.value("user"), "user");
        QTEST(given.value("password"), "password");
    }

    // Without PGSERVICEFILE, libpq reads .pg_service.conf in the HOME directory.
    void homeFileWhenNoneIsNamed() {
        QTemporaryDir home;
        writeFile(home.filePath(".pg_service.conf"), "[korvel]\nport=5439\n");
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("PGSERVICEFILE");
        QCOMPARE(parsedByLibpq(db::ConnectionSettings().connectionString()).value("port"),
                 QStringLiteral("5439"));
        // A named file wins even when it does not exist.
        qputenv("PGSERVICEFILE", QFile::encodeName(home.filePath("missing.conf")));
        // A named file that is missing shuts out the home file: the fixed port stays and no
        // service is used.
        QCOMPARE(db::ConnectionSettings().port, 5432);
        QVERIFY(db::ConnectionSettings().service.isEmpty());
    }

    void systemServiceFile_data() {
        QTest::addColumn<QByteArray>("userFile"); // null: none
        // Kept as text, because it is compared with the string libpq reports.
        QTest::addColumn<QString>("port");
        QTest::newRow("no file of the user's") << QByteArray() << "5441";
        QTest::newRow("the user's file has other services") << QByteArray("[other]\nport=1\n") << "5441";
        QTest::newRow("the user's service wins") << QByteArray("[korvel]\nport=5442\n") << "5442";
    }
    // libpq reads the system's service file where the user's has no "korvel": so do we, rather
    // than connect to the fixed server while psql reaches the service's.
    void systemServiceFile() {
        QFETCH(QByteArray, userFile);
        QFETCH(QString, port);
        QTemporaryDir sysconf;
        writeFile(sysconf.filePath("pg_service.conf"), "[korvel]\nport=5441\n");
        qputenv("PGSYSCONFDIR", QFile::encodeName(sysconf.path()));
        const QString user = m_dir.filePath(QStringLiteral("user-%1.conf").arg(QTest::currentDataTag()));
        QTemporaryDir home;
        // With no file of the user's, HOME points at an empty temporary directory, so no
        // .pg_service.conf can be found there either.
        if (!userFile.isNull()) {
            writeFile(user, userFile);
            qputenv("PGSERVICEFILE", QFile::encodeName(user));
        } else {
            qunsetenv("PGSERVICEFILE");
            qputenv("HOME", QFile::encodeName(home.path()));
        }
        const db::ConnectionSettings s;
        // Every row finds the service, because the system file always has a "korvel" section.
        QCOMPARE(s.service, QStringLiteral("korvel"));
        QCOMPARE(parsedByLibpq(s.connectionString()).value("port"), port);
    }

    // The tests' server through a system-wide service without a password and the password in
    // ~/.pgpass: a session and korvelctl both reach it (nothing sends the fixed password).
    void passwordFromPgpass() {
        // The variable as it was before init() changed it.
        const QString testService = QString::fromLocal8Bit(m_savedServiceFile);
        if (testService.isEmpty())
            QSKIP("run by scripts/test.sh, which names the tests' server in PGSERVICEFILE");
        QFile f(testService);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The tests' server, taken from the "korvel" section of that file.
        const auto server = db::parseService(f.readAll(), db::kServiceName);
        QVERIFY(server.has_value());
        const testsupport::TestDatabase clone;
        QTemporaryDir home, sysconf;
        // The clone is dropped through the tests' own service again.
        const auto back = qScopeGuard([this] { cleanup(); });
        // A system-wide service naming the tests' server without a password, so the password can
        // come only from .pgpass.
        writeFile(sysconf.filePath("pg_service.conf"),
                  QStringLiteral("[korvel]\nhost=%1\nport=%2\nuser=%3\ndbname=postgres\n")
                      .arg(server->value("host"), server->value("port"), server->value("user"))
                      .toUtf8());
        const QString pgpass = home.filePath(".pgpass");
        // The child process gets the same changes this process makes below: no service file,
        // password or password file variables, and HOME and PGSYSCONFDIR set to the temporary
        // directories.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("PGSERVICEFILE");
        env.remove("PGPASSWORD");
        env.remove("PGPASSFILE");
        env.insert("HOME", home.path());
        env.insert("PGSYSCONFDIR", sysconf.path());
        qunsetenv("PGSERVICEFILE");
        qunsetenv("PGPASSFILE");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("PGSYSCONFDIR", QFile::encodeName(sysconf.path()));
        // The wrong password first, then the right one; the session and korvelctl must both fail
        // with the first and both succeed with the second.
        for (const QString& password : {QStringLiteral("wrong"), server->value("password")}) {
            writeFile(pgpass, QStringLiteral("*:*:*:*:%1\n").arg(password).toUtf8());
            // libpq ignores a .pgpass that the group or others can read, so the file is made
            // readable by its owner only.
            QVERIFY(QFile::setPermissions(pgpass, QFile::ReadOwner | QFile::WriteOwner));
            const bool right = password != QLatin1String("wrong");
            db::Session session;
            bool opened = true;
            try {
                session.open();
            } catch (const db::Error&) {
                opened = false;
            }
            QCOMPARE(opened, right);
            QProcess ctl;
            ctl.setProcessEnvironment(env);
            // korvelctl is started from the test binary's own directory and pointed at the clone's
            // database; its exit code is 0 only when it connected.
            ctl.start(QCoreApplication::applicationDirPath() + "/korvelctl",
                      {"debtors", "--database", clone.name()});
            QVERIFY(ctl.waitForFinished(60000));
            QCOMPARE(ctl.exitCode() == 0, right);
        }
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestConnectionSettings)
#include "test_connection_settings.moc"
