// The backup and restore core against a real server: a register copied through a backup file,
// failures that must keep what exists, refusals, and the choice of the dump tool.
#include "backup/core/database_backup.h"
#include "backup/core/database_restore.h"
#include "backup/core/pg_tools.h"
#include "tests/backup/backup_test_tools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/file.h>

using namespace backuptest;
using namespace testsupport::literals;

class TestBackupCore : public QObject {
    Q_OBJECT
private slots:
    // The password file's descriptor reaches the program it is handed to, and no other program
    // started meanwhile (a word processor, a mail client the workstation opens).
    void passwordFileReachesOnlyItsProgram_data() {
        QTest::addColumn<bool>("handedOn");
        QTest::newRow("the program it is handed to") << true;
        QTest::newRow("any other program") << false;
    }
    void passwordFileReachesOnlyItsProgram() {
        QFETCH(bool, handedOn);
        const backup::PasswordFile file(QStringLiteral("секрет:1"));
        QProcess reader;
        backup::dieWithParent(reader, handedOn ? file.descriptor() : -1);
        reader.start(QStringLiteral("/bin/cat"), {file.path()});
        QVERIFY(reader.waitForFinished(-1));
        QCOMPARE(reader.readAllStandardOutput(),
                 handedOn ? backup::PasswordFile::line(QStringLiteral("секрет:1")) : QByteArray());
        QCOMPARE(reader.exitCode() == 0, handedOn);
    }

    // A backup restored under a new name, then over an existing database that had changed since:
    // the register comes back row for row, and the database it replaced is kept.
    void backupRestoresTheRegister() {
        testsupport::TestDatabase source;
        auto src = source.connect();
        fillRegister(*src);
        const QStringList expected = registerRows(*src);
        QCOMPARE(expected.size(), 8);
        // Someone's own table and function beside the register are left out of the copy: the
        // restore would refuse them, and every later copy with them.
        src->exec(QStringLiteral("create table public.operator_notes (note text)"));
        src->exec(QStringLiteral("create function public.note_count() returns bigint language sql "
                                 "as 'select count(*) from public.operator_notes'"));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("копия базы.backup"));
        backup::DatabaseBackup dump(source.settings(), file);
        QStringList lines;
        connect(&dump, &backup::ToolJob::line, this, [&lines](const QString& l) { lines << l; });
        const backup::JobResult made = backuptest::runToEnd(dump);
        QVERIFY2(made.outcome == backup::Outcome::Succeeded, qPrintable(made.message));
        QVERIFY(lines.filter(QStringLiteral("pg_dump: ")).size() > 5); // the verbose lines, one by one
        QVERIFY(QFileInfo(file).size() > 0);
        QCOMPARE(dump.fileSize(), QFileInfo(file).size());
        QVERIFY(made.message.contains(backup::DatabaseBackup::sizeText(dump.fileSize())));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(file).fileName()});

        const QString target = source.name() + QStringLiteral("_copy");
        DatabasesToDrop cleanup({target});
        backup::DatabaseRestore first(settingsFor(target), file);
        const backup::JobResult restored = backuptest::runToEnd(first);
        QVERIFY2(restored.outcome == backup::Outcome::Succeeded, qPrintable(restored.message));
        QVERIFY(!first.keptPrevious()); // there was no database of that name to keep
        QCOMPARE(registerRows(*connectTo(target)), expected);
        QCOMPARE(
            connectTo(target)
                ->read(QStringLiteral("select (select count(*) from pg_class c join pg_namespace n on "
                                      "n.oid = c.relnamespace where n.nspname = 'public') + (select count(*) "
                                      "from pg_proc p join pg_namespace n on n.oid = p.pronamespace where "
                                      "n.nspname = 'public')"))
                .scalar()
                .toLongLong(),
            0);

        // Someone works on the copy (its keys go on from where the register's were); a second
        // restore brings the backup back and keeps that work.
        QStringList changed;
        {
            auto copy = connectTo(target);
            const qint64 last =
                src->read(QStringLiteral("select max(oplata_id) from korvel.oplata")).scalar().toLongLong();
            const qint64 account = copy->read(QStringLiteral("select min(id_abonenta) from korvel.abonenti"))
                                       .scalar()
                                       .toLongLong();
            QVERIFY(testsupport::Fixture(*copy).payment(account, QDate(2026, 3, 1), 5_rub) > last);
            copy->exec(QStringLiteral("update korvel.abonenti set summa = summa + 1"));
            changed = registerRows(*copy);
        }
        const QDateTime stamp(QDate(2026, 12, 31), QTime(23, 59, 58));
        backup::DatabaseRestore second(settingsFor(target), file);
        second.setStamp(stamp);
        const backup::JobResult again = backuptest::runToEnd(second);
        QVERIFY2(again.outcome == backup::Outcome::Succeeded, qPrintable(again.message));
        QCOMPARE(second.previousName(), target + QStringLiteral("_before_20261231_235958"));
        QVERIFY(again.message.contains(second.previousName()));
        QCOMPARE(registerRows(*connectTo(target)), expected);
        QCOMPARE(registerRows(*connectTo(second.previousName())), changed);
        QCOMPARE(databasesLike(target),
                 (QStringList{target, target + QStringLiteral("_before_20261231_235958")}));
    }

    // A dump that fails leaves the earlier backup of that name byte for byte and nothing beside
    // it, and says what pg_dump said, naming the operator's file (not the temporary pg_dump wrote).
    void failedBackupKeepsTheEarlierFile() {
        testsupport::TestDatabase source;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("my.backup"));
        writeFile(file, "the good backup of yesterday");
        backup::DatabaseBackup dump(settingsFor(QStringLiteral("korvel_no_such_db")), file);
        const backup::JobResult r = backuptest::runToEnd(dump);
        QCOMPARE(r.outcome, backup::Outcome::Failed);
        QVERIFY2(r.message.contains(QStringLiteral("korvel_no_such_db")), qPrintable(r.message));
        QVERIFY2(r.message.contains(file), qPrintable(r.message));
        QVERIFY2(r.message.contains(QStringLiteral("\n\npg_dump: ")), qPrintable(r.message));
        QVERIFY2(!r.message.contains(QStringLiteral("/proc/")), qPrintable(r.message));
        QCOMPARE(fileBytes(file), QByteArray("the good backup of yesterday"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("my.backup")});
    }

    // The backup writes no file of its own beside the target: what is there under another name
    // (a "<file>.part" of an older version's killed run, a folder, a link) is not touched.
    void filesBesideTheTargetAreLeftAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a file") << "file";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a link") << "link";
    }
    void filesBesideTheTargetAreLeftAlone() {
        QFETCH(QString, kind);
        testsupport::TestDatabase source;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("my.backup"));
        const QString part = file + QStringLiteral(".part");
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        if (kind == QLatin1String("file"))
            writeFile(part, "half a dump");
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(part));
        else {
            writeFile(elsewhere, "not to be touched");
            QVERIFY(QFile::link(elsewhere, part));
        }
        const auto entries = [&dir] {
            return QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        };
        QStringList expected = entries() << QStringLiteral("my.backup");
        expected.sort();
        backup::DatabaseBackup dump(source.settings(), file);
        const backup::JobResult r = backuptest::runToEnd(dump);
        QVERIFY2(r.outcome == backup::Outcome::Succeeded, qPrintable(r.message));
        QVERIFY(fileBytes(file).startsWith("PGDMP"));
        QCOMPARE(entries(), expected);
        if (kind == QLatin1String("file"))
            QCOMPARE(fileBytes(part), QByteArray("half a dump"));
        if (kind == QLatin1String("link"))
            QCOMPARE(fileBytes(elsewhere), QByteArray("not to be touched"));
    }

    // Two backups to one name at once (two cron jobs): both succeed, and the file is one whole
    // dump, never the two interleaved.
    void twoBackupsToOneFile() {
        testsupport::TestDatabase source;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("my.backup"));
        backup::DatabaseBackup first(source.settings(), file), second(source.settings(), file);
        QSignalSpy firstDone(&first, &backup::ToolJob::finished),
            secondDone(&second, &backup::ToolJob::finished);
        first.start();
        second.start();
        QVERIFY(first.isRunning() && second.isRunning());
        QVERIFY(firstDone.count() == 1 || firstDone.wait(60000));
        QVERIFY(secondDone.count() == 1 || secondDone.wait(60000));
        QVERIFY2(first.result().outcome == backup::Outcome::Succeeded, qPrintable(first.result().message));
        QVERIFY2(second.result().outcome == backup::Outcome::Succeeded, qPrintable(second.result().message));
        QVERIFY(fileBytes(file).startsWith("PGDMP"));
        QVERIFY(QFileInfo(file).size() == first.fileSize() || QFileInfo(file).size() == second.fileSize());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("my.backup")});
    }

    // Cancel kills pg_dump and drops what it was writing; the earlier backup stays.
    void cancelRemovesOnlyItsOwnPart() {
        testsupport::TestDatabase source;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("my.backup"));
        writeFile(file, "earlier");
        backup::DatabaseBackup dump(source.settings(), file);
        dump.start();
        QVERIFY(dump.isRunning());
        dump.cancel();
        QSignalSpy finished(&dump, &backup::ToolJob::finished);
        QVERIFY(finished.wait(30000));
        QCOMPARE(dump.result().outcome, backup::Outcome::Cancelled);
        QCOMPARE(backup::resultCaption(dump.result().outcome), QStringLiteral("Внимание"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("my.backup")});
        QCOMPARE(fileBytes(file), QByteArray("earlier"));
    }

    // The dump tool must not be older than the server; the one in the directories comes first.
    void toolVersion_data() {
        QTest::addColumn<QString>("answer"); // what the program prints for --version
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("said");
        QTest::newRow("older") << "pg_dump (PostgreSQL) 9.0.23" << false << "старше сервера PostgreSQL 15";
        QTest::newRow("same major") << "pg_dump (PostgreSQL) 15.2 (Debian 15.2-1)" << true << "";
        QTest::newRow("newer") << "pg_dump (PostgreSQL) 17.0" << true << "";
        QTest::newRow("not pg_dump at all") << "Usage: something else" << false << "Не удалось узнать версию";
    }
    void toolVersion() {
        QFETCH(QString, answer);
        QFETCH(bool, usable);
        QFETCH(QString, said);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("pg_dump")), "#!/bin/sh\necho '" + answer.toUtf8() + "'\n",
                  true);
        const QString program = dir.filePath(QStringLiteral("pg_dump"));
        QString error;
        try {
            QCOMPARE(backup::findTool(QStringLiteral("pg_dump"), 15, {dir.path()}).program, program);
        } catch (const backup::ToolError& e) {
            error = e.message();
            // The refusal names the program it found.
            QVERIFY2(error.contains(program), qPrintable(error));
        }
        QCOMPARE(error.isEmpty(), usable);
        QVERIFY2(error.contains(said), qPrintable(error));
    }

    // An old pg_dump is refused before anything is written.
    void backupRefusesAnOldDumpTool() {
        testsupport::TestDatabase source;
        QTemporaryDir tools, out;
        writeFile(tools.filePath(QStringLiteral("pg_dump")), "#!/bin/sh\necho 'pg_dump (PostgreSQL) 9.0.4'\n",
                  true);
        backup::DatabaseBackup dump(source.settings(), out.filePath(QStringLiteral("my.backup")));
        dump.setToolDirectories({tools.path()});
        const backup::JobResult r = backuptest::runToEnd(dump);
        QCOMPARE(r.outcome, backup::Outcome::Failed);
        QVERIFY2(r.message.contains(QStringLiteral("версии 9 старше")), qPrintable(r.message));
        QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
    }

    // The password reaches the programs in a password file only the user can read, never in
    // their environment; a service the caller's environment names cannot redirect them, and no
    // other secret of the caller's reaches them.
    void passwordInAPrivateFile() {
        db::ConnectionSettings s;
        s.host = QStringLiteral("db.example");
        s.port = 5544;
        s.user = QStringLiteral("kassa");
        s.password = QStringLiteral("se:cret\\ 'x'");
        qputenv("PGSERVICE", "elsewhere");
        qputenv("PGPASSWORD", "leaked");
        qputenv("KORVEL_SMTP_PASSWORD", "mail-secret");
        QString path;
        {
            const backup::PasswordFile passwordFile(s.password);
            const QProcessEnvironment env = backup::toolEnvironment(s, QStringLiteral("my"), passwordFile);
            qunsetenv("PGSERVICE");
            qunsetenv("PGPASSWORD");
            qunsetenv("KORVEL_SMTP_PASSWORD");
            path = passwordFile.path();
            // Another secret of the caller's is not the program's; what it needs to run is.
            QVERIFY(!env.contains(QStringLiteral("KORVEL_SMTP_PASSWORD")));
            QCOMPARE(env.value(QStringLiteral("PATH")), qEnvironmentVariable("PATH"));
            QVERIFY(!path.isEmpty());
            QVERIFY(!env.contains(QStringLiteral("PGPASSWORD")));
            QCOMPARE(env.value(QStringLiteral("PGPASSFILE")), path);
            QCOMPARE(QFile(path).permissions() &
                         ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                     QFile::Permissions());
            QCOMPARE(fileBytes(path), QByteArray("*:*:*:*:se\\:cret\\\\ 'x'\n"));
            // No name in any folder: a kill of this process leaves nothing to read.
            QVERIFY2(path.startsWith(QStringLiteral("/dev/fd/")), qPrintable(path));
            for (const QString& folder : {QDir::tempPath(), qEnvironmentVariable("XDG_RUNTIME_DIR")})
                if (!folder.isEmpty())
                    QCOMPARE(QDir(folder).entryList({QStringLiteral("korvel-pgpass-*")},
                                                    QDir::AllEntries | QDir::Hidden),
                             QStringList());
            QCOMPARE(env.value(QStringLiteral("PGHOST")), s.host);
            QCOMPARE(env.value(QStringLiteral("PGPORT")), QStringLiteral("5544"));
            QCOMPARE(env.value(QStringLiteral("PGUSER")), s.user);
            QCOMPARE(env.value(QStringLiteral("PGDATABASE")), QStringLiteral("my"));
            QVERIFY(!env.contains(QStringLiteral("PGSERVICE")));
        }
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(backup::PasswordFile(QString()).path().isEmpty());
        QCOMPARE(backup::databaseArgument(QStringLiteral("a=b 'c'\\")),
                 QStringLiteral("--dbname=dbname='a=b \\'c\\'\\\\'"));
    }

    // While anyone is connected to the target the restore is refused, naming how many, and
    // nothing is made.
    void restoreRefusedWhileOthersAreConnected() {
        testsupport::TestDatabase source;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("my.backup"));
        QCOMPARE(backuptest::runToEnd(backup::DatabaseBackup(source.settings(), file)).outcome,
                 backup::Outcome::Succeeded);
        testsupport::TestDatabase target;
        DatabasesToDrop cleanup({target.name() + QStringLiteral("_")});
        auto first = target.connect();
        auto second = target.connect();
        first->exec(QStringLiteral("insert into korvel.gorod(city) values ('ЗДЕСЬ')"));
        const QStringList before = registerRows(*first);

        backup::DatabaseRestore restore(target.settings(), file);
        const backup::JobResult r = backuptest::runToEnd(restore);
        QCOMPARE(r.outcome, backup::Outcome::Failed);
        QVERIFY2(r.message.contains(QStringLiteral("подключено других сеансов: 2")), qPrintable(r.message));
        QCOMPARE(databasesLike(target.name()), QStringList{target.name()});
        QCOMPARE(registerRows(*first), before);
    }

    // Someone connects while pg_restore runs: the server refuses the renames, both databases stay
    // whole, and the message names the restored copy.
    void connectionDuringRestoreKeepsBoth() {
        testsupport::TestDatabase source;
        auto src = source.connect();
        fillRegister(*src);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("my.backup"));
        QCOMPARE(backuptest::runToEnd(backup::DatabaseBackup(source.settings(), file)).outcome,
                 backup::Outcome::Succeeded);
        testsupport::TestDatabase target;
        DatabasesToDrop cleanup({target.name() + QStringLiteral("_")});

        backup::DatabaseRestore restore(target.settings(), file);
        std::unique_ptr<db::Session> late;
        connect(&restore, &backup::ToolJob::line, this, [&](const QString& text) {
            if (!late && text.startsWith(QStringLiteral("Восстановление в новую базу")))
                late = target.connect();
        });
        const backup::JobResult r = backuptest::runToEnd(restore);
        QVERIFY(late);
        QCOMPARE(r.outcome, backup::Outcome::Failed);
        QVERIFY2(r.message.contains(restore.restoredName()), qPrintable(r.message));
        QVERIFY(r.message.contains(QStringLiteral("подключились другие сеансы")));
        QCOMPARE(databasesLike(target.name()), (QStringList{target.name(), restore.restoredName()}));
        QVERIFY(registerRows(*late).isEmpty()); // the target as it was: an empty register
        QCOMPARE(registerRows(*connectTo(restore.restoredName())), registerRows(*src));
    }

    // The restore fails half-way (a payment of a subscriber the file does not hold, so that the
    // payments' key cannot be made): the new database it was filling is dropped and the target
    // is untouched.
    void failedRestoreDropsOnlyItsNewDatabase() {
        testsupport::TestDatabase source;
        auto src = source.connect();
        src->exec(QStringLiteral("set session_replication_role = replica")); // keys not checked
        src->exec(QStringLiteral("insert into korvel.oplata (id_abonenta, data_platega, summa_platega) "
                                 "values (999999, '2026-01-01', 1)"));
        src->exec(QStringLiteral("reset session_replication_role"));
        const QString role = QStringLiteral("oplata_id_abonenta_fkey");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("my.backup"));
        const backup::JobResult made = backuptest::runToEnd(backup::DatabaseBackup(source.settings(), file));
        QCOMPARE(made.outcome, backup::Outcome::Succeeded);

        testsupport::TestDatabase target;
        DatabasesToDrop cleanup({target.name() + QStringLiteral("_")});
        target.connect()->exec(QStringLiteral("insert into korvel.gorod(city) values ('ЗДЕСЬ')"));
        backup::DatabaseRestore restore(target.settings(), file);
        const backup::JobResult r = backuptest::runToEnd(restore);
        QCOMPARE(r.outcome, backup::Outcome::Failed);
        // The key the rows do not meet, named with the table.
        QVERIFY2(r.message.contains(
                     QStringLiteral("Строки таблицы korvel.oplata ссылаются на то, чего в файле нет")),
                 qPrintable(r.message));
        QVERIFY2(r.message.contains(role), qPrintable(r.message));
        QCOMPARE(databasesLike(target.name()), QStringList{target.name()});
        QCOMPARE(target.connect()->read(QStringLiteral("select city from korvel.gorod")).scalar().toString(),
                 QStringLiteral("ЗДЕСЬ"));
    }

    // A dump of another database (no schema korvel) or of a register newer than this program is
    // refused after the restore into the new database, which is dropped: the target stays as it
    // was and no database is left behind.
    void restoreRefusesAForeignDump_data() {
        QTest::addColumn<QString>("change"); // what the dumped database is made to be
        QTest::addColumn<QString>("said");
        QTest::newRow("an empty database") << "drop schema korvel cascade"
                                           << "нет базы программы";
        QTest::newRow("a schema korvel of someone else's") << "drop table korvel.schema_version"
                                                           << "нет базы программы";
        QTest::newRow("a newer register")
            << "insert into korvel.schema_version(version, name) values (9999, '9999_future.sql')"
            << "версию схемы 9999";
    }
    void restoreRefusesAForeignDump() {
        QFETCH(QString, change);
        QFETCH(QString, said);
        testsupport::TestDatabase source;
        source.connect()->exec(change);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("foreign.backup"));
        const QString dumped = dumpWholeDatabase(source.name(), file);
        QVERIFY2(dumped.isEmpty(), qPrintable(dumped));

        testsupport::TestDatabase target;
        DatabasesToDrop cleanup({target.name() + QStringLiteral("_")});
        auto t = target.connect();
        t->exec(QStringLiteral("insert into korvel.gorod(city) values ('ЗДЕСЬ')"));
        const QStringList before = registerRows(*t);
        t.reset();
        const backup::JobResult r = backuptest::runToEnd(backup::DatabaseRestore(target.settings(), file));
        QCOMPARE(r.outcome, backup::Outcome::Failed);
        QVERIFY2(r.message.contains(said), qPrintable(r.message));
        QVERIFY2(r.message.contains(QStringLiteral("не изменена")), qPrintable(r.message));
        QCOMPARE(databasesLike(target.name()), QStringList{target.name()});
        QCOMPARE(registerRows(*target.connect()), before);
    }

    // What a killed restore left ("<target>_restore_<stamp>", nobody connected) is dropped by the
    // next one, which says so; a look-alike name and one in use stay.
    void restoreRemovesLeftovers() {
        testsupport::TestDatabase source;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("my.backup"));
        QCOMPARE(backuptest::runToEnd(backup::DatabaseBackup(source.settings(), file)).outcome,
                 backup::Outcome::Succeeded);
        testsupport::TestDatabase target;
        DatabasesToDrop cleanup({target.name() + QStringLiteral("_")});
        const QString left = target.name() + QStringLiteral("_restore_20260101_120000");
        const QString inUse = target.name() + QStringLiteral("_restore_20260101_130000");
        const QString alike = target.name() + QStringLiteral("_restore_notes");
        auto admin = maintenance();
        for (const QString& name : {left, inUse, alike})
            admin->exec(QStringLiteral("CREATE DATABASE %1").arg(backup::quoteIdentifier(name)));
        auto holder = connectTo(inUse);

        backup::DatabaseRestore restore(target.settings(), file);
        QStringList said;
        connect(&restore, &backup::ToolJob::line, this, [&said](const QString& l) { said << l; });
        const backup::JobResult r = backuptest::runToEnd(restore);
        QVERIFY2(r.outcome == backup::Outcome::Succeeded, qPrintable(r.message));
        QVERIFY2(said.contains(
                     QStringLiteral("Удалена база %1, оставшаяся от прерванного восстановления").arg(left)),
                 qPrintable(said.join('\n')));
        const QStringList now = databasesLike(target.name());
        QVERIFY(!now.contains(left));
        QVERIFY(now.contains(inUse));
        QVERIFY(now.contains(alike));
    }

    // A file that is no backup is refused by the check, before any database is made; a server
    // that admits nobody to its maintenance database is said to be that.
    void restoreChecksTheFile_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<bool>("wrongPassword");
        QTest::addColumn<QString>("said");
        QTest::newRow("not a backup")
            << QByteArray("CLS\r\nECHO OFF\r\n") << false << "не является резервной копией";
        QTest::newRow("no file") << QByteArray() << false << "не найден";
        QTest::newRow("no password for the maintenance database")
            << QByteArray("CLS\r\n") << true << "служебной базе postgres";
    }
    void restoreChecksTheFile() {
        QFETCH(QByteArray, content);
        QFETCH(bool, wrongPassword);
        QFETCH(QString, said);
        testsupport::TestDatabase target;
        DatabasesToDrop cleanup({target.name() + QStringLiteral("_")});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("x.backup"));
        if (!content.isEmpty())
            writeFile(file, content);
        db::ConnectionSettings settings = target.settings();
        if (wrongPassword)
            settings.password = QStringLiteral("not the password");
        const backup::JobResult r = backuptest::runToEnd(backup::DatabaseRestore(settings, file));
        QCOMPARE(r.outcome, backup::Outcome::Failed);
        QVERIFY2(r.message.contains(said), qPrintable(r.message));
        QCOMPARE(databasesLike(target.name()), QStringList{target.name()});
    }
};

QTEST_GUILESS_MAIN(TestBackupCore)
#include "test_backup_core.moc"
