// The fixed connection settings and their override by the "korvel" service of a libpq service file.
#include "platform/db/session.h"
#include "tests/support/test_files.h"

#include <QTemporaryDir>
#include <QtTest>
#include <libpq-fe.h>

namespace {

// What the server library reads from a connection string, by keyword.
QHash<QString, QString> parsedByLibpq(const QByteArray& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.constData(), &error);
    if (!options) {
        const QString message = QString::fromUtf8(error);
        PQfreemem(error);
        qFatal("connection string refused: %s", qPrintable(message));
    }
    QHash<QString, QString> values;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val)
            values.insert(QString::fromLatin1(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(options);
    return values;
}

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
    QByteArray m_savedServiceFile, m_savedHome;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_savedServiceFile = qgetenv("PGSERVICEFILE");
        m_savedHome = qgetenv("HOME");
    }
    void cleanup() {
        restore("PGSERVICEFILE", m_savedServiceFile);
        restore("HOME", m_savedHome);
    }

    void service_data() {
        QTest::addColumn<QByteArray>("file");        // null: no file at all
        QTest::addColumn<QString>("chosenDatabase"); // empty: the caller names none
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");

        const QByteArray full = "[korvel]\nhost=db.office\nport=5439\ndbname=reg\nuser=oper\npassword=s3\n";
        QTest::newRow("no file") << QByteArray() << ""
                                 << "localhost" << 5432 << "my"
                                 << "postgres"
                                 << "6093";
        QTest::newRow("no such service") << QByteArray("[other]\nhost=x\nport=1\n") << ""
                                         << "localhost" << 5432 << "my"
                                         << "postgres"
                                         << "6093";
        QTest::newRow("every key") << full << ""
                                   << "db.office" << 5439 << "reg"
                                   << "oper"
                                   << "s3";
        QTest::newRow("database chosen by the caller") << full << "korvel_t_1"
                                                       << "db.office" << 5439 << "korvel_t_1"
                                                       << "oper"
                                                       << "s3";
        QTest::newRow("only the port") << QByteArray("[korvel]\nport=5439\n") << ""
                                       << "localhost" << 5439 << "my"
                                       << "postgres"
                                       << "6093";
        QTest::newRow("comments, blanks, other sections")
            << QByteArray("host=stray\n# [korvel]\n[test]\nhost=t\n\n [ korvel ] \n  # port=1\n"
                          " host = db.office \r\nsslmode=require\n[korvel2]\nport=1\n")
            << ""
            << "db.office" << 5432 << "my"
            << "postgres"
            << "6093";
        QTest::newRow("first section of the name counts")
            << QByteArray("[korvel]\nport=5439\n[korvel]\nport=5440\nhost=late\n") << ""
            << "localhost" << 5439 << "my"
            << "postgres"
            << "6093";
        QTest::newRow("name is case-sensitive") << QByteArray("[Korvel]\nport=5439\n") << ""
                                                << "localhost" << 5432 << "my"
                                                << "postgres"
                                                << "6093";
        QTest::newRow("empty values keep the fixed ones")
            << QByteArray("[korvel]\nhost=\nport=\nuser=\npassword=\ndbname=\n") << ""
            << "localhost" << 5432 << "my"
            << "postgres"
            << "6093";
        QTest::newRow("password with blanks and quotes")
            << QByteArray("[korvel]\npassword=it's a \\secret\n") << ""
            << "localhost" << 5432 << "my"
            << "postgres"
            << "it's a \\secret";
        // A port that cannot be used is refused when connecting, never replaced by the fixed one.
        QTest::newRow("port not a number") << QByteArray("[korvel]\nport=54x\n") << ""
                                           << "localhost" << 0 << "my"
                                           << "postgres"
                                           << "6093";
        QTest::newRow("port out of range") << QByteArray("[korvel]\nport=70000\n") << ""
                                           << "localhost" << 0 << "my"
                                           << "postgres"
                                           << "6093";
    }
    void service() {
        QFETCH(QByteArray, file);
        QFETCH(QString, chosenDatabase);
        const QString path = m_dir.filePath(QStringLiteral("%1.conf").arg(QTest::currentDataTag()));
        if (!file.isNull())
            writeFile(path, file);
        qputenv("PGSERVICEFILE", QFile::encodeName(path));

        const db::ConnectionSettings s =
            chosenDatabase.isEmpty() ? db::ConnectionSettings() : db::Session(chosenDatabase).settings();
        const QHash<QString, QString> given = parsedByLibpq(s.connectionString());
        QTEST(given.value("host"), "host");
        QTEST(given.value("port").toInt(), "port");
        QTEST(given.value("dbname"), "database");
        QTEST(given.value("user"), "user");
        QTEST(given.value("password"), "password");
    }

    void homeFileWhenNoneIsNamed() {
        QTemporaryDir home;
        writeFile(home.filePath(".pg_service.conf"), "[korvel]\nport=5439\n");
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("PGSERVICEFILE");
        QCOMPARE(db::ConnectionSettings().port, 5439);
        // A named file wins even when it does not exist.
        qputenv("PGSERVICEFILE", QFile::encodeName(home.filePath("missing.conf")));
        QCOMPARE(db::ConnectionSettings().port, 5432);
    }
};

QTEST_GUILESS_MAIN(TestConnectionSettings)
#include "test_connection_settings.moc"
