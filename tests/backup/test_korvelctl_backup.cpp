// korvelctl backup and korvelctl restore as cron or a person runs them: a register copied
// through a file, and failures that end with status 1 and the message.
#include "backup/core/database_backup.h"
#include "tests/backup/backup_test_tools.h"
#include "tests/support/korvelctl_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

using namespace backuptest;

using Run = testsupport::KorvelctlRun;

namespace {

QByteArray procFile(qint64 pid, const char* name) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The password file a program was told of (PGPASSFILE), or nothing.
QByteArray passwordFileOf(qint64 pid) {
    for (const QByteArray& entry : procFile(pid, "environ").split('\0'))
        if (entry.startsWith("PGPASSFILE="))
            return entry.mid(11);
    return QByteArray();
}

// A child of `parent` running `program` with `argument` among its arguments (not the run that
// asks the program's version), or 0.
qint64 childNamed(qint64 parent, const QByteArray& program, const QByteArray& argument) {
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& pid : pids) {
        const QByteArray stat = procFile(pid.toLongLong(), "stat");
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent &&
            procFile(pid.toLongLong(), "comm").trimmed() == program &&
            procFile(pid.toLongLong(), "cmdline").split('\0').contains(argument))
            return pid.toLongLong();
    }
    return 0;
}

// Whether a process still runs (a zombie waiting for its new parent does not).
bool alive(qint64 pid) {
    const QByteArray stat = procFile(pid, "stat");
    return !stat.isEmpty() && stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace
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

    // A backup or a restore killed while its PostgreSQL program works: the program goes with it
    // within a second, and no file holding the password is left in the runtime or temporary
    // folder. The dump waits for a table another session holds; the restore has a register of
    // half a million payments to load.
    // pg_dump gets the password by a descriptor; the restore's pg_restore, which only writes the
    // file's rows out, connects to no server and gets none.
    void killedJobLeavesNoPasswordAndNoProgram_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QByteArray>("argument");
        QTest::newRow("backup") << "backup" << QByteArray("pg_dump") << QByteArray("--format=custom");
        QTest::newRow("restore") << "restore" << QByteArray("pg_restore") << QByteArray("--data-only");
    }
    void killedJobLeavesNoPasswordAndNoProgram() {
        QFETCH(QString, command);
        QFETCH(QByteArray, program);
        QFETCH(QByteArray, argument);
        testsupport::TestDatabase source;
        auto src = source.connect();
        fillRegister(*src);
        QTemporaryDir dir, runtime;
        const QString file = dir.filePath(QStringLiteral("my.backup"));
        const QString target = source.name() + QStringLiteral("_killed");
        DatabasesToDrop cleanup({target});
        auto holder = source.connect();
        QStringList args{command, QStringLiteral("--database")};
        if (command == QLatin1String("backup")) {
            holder->exec(QStringLiteral("begin"));
            holder->exec(QStringLiteral("lock table korvel.abonenti in access exclusive mode"));
            args << source.name() << file;
        } else {
            src->exec(
                QStringLiteral("insert into korvel.oplata (id_abonenta, data_platega, summa_platega, prizn) "
                               "select (select min(id_abonenta) from korvel.abonenti), date '2026-01-01', 1, "
                               "'Банк' from generate_series(1, 500000)"));
            QCOMPARE(korvelctl({QStringLiteral("backup"), file, QStringLiteral("--database"), source.name()})
                         .status,
                     0);
            args << target << file;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("a-password-to-hand-on"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("TMPDIR"), runtime.path());
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvelctl"), args);
        QVERIFY(run.waitForStarted());
        qint64 child = 0;
        QElapsedTimer waited;
        waited.start();
        while ((child = childNamed(run.processId(), program, argument)) == 0 && waited.elapsed() < 60000 &&
               run.state() == QProcess::Running)
            QThread::msleep(2);
        QVERIFY2(child > 0, qPrintable(QString::fromLocal8Bit(run.readAll())));
        // By a descriptor: the file has no name in any folder.
        if (command == QLatin1String("backup"))
            QVERIFY2(passwordFileOf(child).startsWith("/dev/fd/"), passwordFileOf(child).constData());
        else
            QCOMPARE(passwordFileOf(child), QByteArray());
        ::kill(pid_t(run.processId()), SIGKILL);
        QVERIFY(run.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!alive(child), 1000);
        if (command == QLatin1String("backup")) {
            holder->exec(QStringLiteral("rollback"));
            QVERIFY(!QFileInfo::exists(file));
        }
        QCOMPARE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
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
