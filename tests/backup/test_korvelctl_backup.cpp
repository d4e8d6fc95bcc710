// korvelctl backup and korvelctl restore as cron or a person runs them: a register copied
// through a file, and failures that end with status 1 and the message.
#include "backup/core/database_backup.h"
#include "tests/backup/backup_test_tools.h"
#include "tests/support/korvelctl_run.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace backuptest;

using Run = testsupport::KorvelctlRun;
using testsupport::korvelctl;

class TestKorvelctlBackup : public QObject {
    Q_OBJECT
private slots:
    void backupThenRestore() {
        testsupport::TestDatabase source;
        auto src = source.connect();
        fillRegister(*src);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("my.backup"));
        const Run made =
            korvelctl({QStringLiteral("backup"), file, QStringLiteral("--database"), source.name()});
        QCOMPARE(made.status, 0);
        QVERIFY2(made.out.contains(QStringLiteral("pg_dump: ")),
                 qPrintable(made.out)); // progress, line by line
        QVERIFY(made.out.endsWith(backup::DatabaseBackup::sizeText(QFileInfo(file).size())));

        const QString target = source.name() + QStringLiteral("_cron");
        DatabasesToDrop cleanup({target});
        const Run restored =
            korvelctl({QStringLiteral("restore"), QStringLiteral("--database"), target, file});
        QVERIFY2(restored.status == 0, qPrintable(restored.err));
        QCOMPARE(registerRows(*connectTo(target)), registerRows(*src));
    }

    void failures_data() {
        QTest::addColumn<QStringList>("args"); // DB stands for the test database, DIR for a folder
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("backup of no such database")
            << QStringList{"backup", "DIR/my.backup", "--database", "korvel_no_such_db"} << 1
            << "korvel_no_such_db";
        QTest::newRow("restore of no file")
            << QStringList{"restore", "DIR/none.backup", "--database", "DB"} << 1 << "DIR/none.backup";
        QTest::newRow("restore while connected")
            << QStringList{"restore", "DIR/good.backup", "--database", "DB"} << 1
            << "подключено других сеансов: 1";
        QTest::newRow("no file") << QStringList{"backup", "--database", "DB"} << 2 << "exactly one FILE";
        QTest::newRow("two files") << QStringList{"restore", "a", "b"} << 2 << "exactly one FILE";
    }
    void failures() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, said);
        testsupport::TestDatabase database;
        auto open = database.connect(); // someone at work on the database
        QTemporaryDir dir;
        QCOMPARE(korvelctl({QStringLiteral("backup"), dir.filePath(QStringLiteral("good.backup")),
                            QStringLiteral("--database"), database.name()})
                     .status,
                 0);
        for (QString& a : args)
            a.replace(QStringLiteral("DIR"), dir.path()).replace(QStringLiteral("DB"), database.name());
        said.replace(QStringLiteral("DIR"), dir.path());
        const Run r = korvelctl(args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        QCOMPARE(databasesLike(database.name()), QStringList{database.name()});
    }
};

QTEST_GUILESS_MAIN(TestKorvelctlBackup)
#include "test_korvelctl_backup.moc"
