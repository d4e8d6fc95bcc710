// Every korvelctl command that writes a file, pointed at what must not be overwritten or cannot
// hold the file: it fails with status 1, keeps what was there and leaves no temporary behind.
// The files it does write are private (mode 0600).
#include "tests/support/full_disk.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::korvelctl;
using namespace testsupport::literals;

namespace {

// An unopenable path gives the marker "(unreadable)" rather than empty bytes, so a vanished file
// fails the comparisons with expected contents visibly.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// A failing QVERIFY or QCOMPARE returns from this helper only; the failure is still recorded for
// the running test.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Hidden and system entries are listed too, sorted by name, so a leftover temporary, FIFO or link
// of any kind shows up as a difference.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

class TestKorvelctlOutputs : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    // The fixture subscriber's account, put into the statement and contract command lines.
    qint64 m_account = 0;
    // Kept for killedRunKeepsTheEarlierFile, which adds subscribers to this place's entrance,
    // tariff and benefit.
    testsupport::Fixture::Place m_place{};

    // The command line writing OUT, for the command's name.
    QStringList commandFor(const QString& command, const QString& out) const {
        const QString db = m_db->name();
        if (command == QLatin1String("notices"))
            return {"notices", "--all", "--pdf", out, "--database", db};
        // report is the only command line without --database; its template is taken from the
        // report folder beside the test binary.
        if (command == QLatin1String("report"))
            return {"report", "--template", QCoreApplication::applicationDirPath() + "/report/zayavka.fr3",
                    "--pdf", out};
        if (command == QLatin1String("export"))
            return {"export", "--sber", "--out", out, "--database", db};
        if (command == QLatin1String("backup"))
            return {"backup", out, "--database", db};
        if (command == QLatin1String("statement"))
            return {"statement", "--account", QString::number(m_account), "--pdf", out, "--database", db};
        // Any name not matched above yields the contract command line.
        return {"contract", "--account", QString::number(m_account), "--out", out, "--database", db};
    }

    // Gives each output a name that matches its format: export gets .txt, backup gets .backup and
    // every other command gets .pdf.
    static QString suffixFor(const QString& command) {
        return command == QLatin1String("export")   ? QStringLiteral(".txt")
               : command == QLatin1String("backup") ? QStringLiteral(".backup")
                                                    : QStringLiteral(".pdf");
    }

    // The environment of a run: a contract is refused before LibreOffice is asked, so none is
    // needed (a missing one would say so instead).
    static testsupport::KorvelctlOptions options(const QString& folder) {
        testsupport::KorvelctlOptions o;
        // The path points into the run's temporary folder, where nothing of that name exists.
        o.environment.insert(QStringLiteral("KORVEL_SOFFICE"), folder + QStringLiteral("/no/soffice"));
        // The pipe name carries this test process's pid, so runs of the suite at the same time do
        // not share it.
        o.environment.insert(
            QStringLiteral("KORVEL_OFFICE_PIPE"),
            QStringLiteral("korvel_test_outputs_%1").arg(QCoreApplication::applicationPid()));
        return o;
    }

private slots:
    // One database serves the whole test case. It holds one place with tariff 300_rub, one
    // subscriber owing 600_rub (whose account is m_account), and one row in korvel.dann with a
    // name and a tax number.
    void initTestCase() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        auto session = m_db->connect();
        testsupport::Fixture f(*session);
        m_place = f.place(300_rub);
        testsupport::Fixture::Subscriber s = testsupport::Fixture::subscriberIn(m_place);
        s.dolg = 600_rub;
        m_account = f.subscriber(s);
        session->exec(
            QStringLiteral("insert into korvel.dann (nazvanie, inn) values ('ООО «ДОМОФОН»', '6901234567')"));
    }

    void refusedTargets_data() {
        QTest::addColumn<QString>("command");
        // A device; LINK: a link to /dev/full named like the file; DIR: a folder named like the
        // file; MISSING: a file in a missing folder; FULL: a file on a full disk; FIFO: a named
        // pipe named like the file, FIFOLINK: a link to one.
        QTest::addColumn<QString>("target");
        for (const char* target : {"FIFO", "FIFOLINK"})
            QTest::addRow("statement to %s", target) << "statement" << target;
        // Six commands by six targets, minus contract's three skipped rows, plus the two FIFO
        // rows: 36 - 3 + 2 = 35 rows.
        for (const char* command : {"notices", "report", "export", "backup", "contract", "statement"})
            for (const char* target : {"/dev/null", "/dev/full", "LINK", "DIR", "MISSING", "FULL"}) {
                const bool contract = QLatin1String(command) == QLatin1String("contract");
                // A contract's name must end in its format (LINK stands for the devices), and a
                // full disk needs LibreOffice: the contract suite has that row.
                if (contract && (QLatin1String(target).startsWith(QLatin1String("/dev/")) ||
                                 QLatin1String(target) == QLatin1String("FULL")))
                    continue;
                QTest::addRow("%s to %s", command, target) << command << target;
            }
    }
    void refusedTargets() {
        QFETCH(QString, command);
        QFETCH(QString, target);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // No target names this file; every row must leave it as it was.
        const QString earlier = dir.filePath(QStringLiteral("earlier") + suffixFor(command));
        write(earlier, "the earlier file");
        // Made for every row but mounted only for FULL.
        testsupport::FullDisk disk;
        // The /dev/null and /dev/full rows use the device path itself as the output.
        QString out = target;
        QString watched = dir.path(); // the folder that must hold nothing new afterwards
        if (target == QLatin1String("DIR")) {
            out = dir.filePath(QStringLiteral("folder") + suffixFor(command));
            QVERIFY(QDir().mkdir(out));
        } else if (target == QLatin1String("LINK")) {
            out = dir.filePath(QStringLiteral("device") + suffixFor(command));
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), out));
        } else if (target.startsWith(QLatin1String("FIFO"))) {
            const QString fifo = dir.filePath(QStringLiteral("pipe") + suffixFor(command));
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            out = fifo;
            if (target == QLatin1String("FIFOLINK")) {
                out = dir.filePath(QStringLiteral("to-pipe") + suffixFor(command));
                QVERIFY(QFile::link(fifo, out));
            }
        } else if (target == QLatin1String("MISSING")) {
            // The folder none is never made; the command must refuse rather than create it.
            out = dir.filePath(QStringLiteral("none/out") + suffixFor(command));
        } else if (target == QLatin1String("FULL")) {
            // For FULL, the watched folder is the mounted disk itself. Out is an existing file on
            // it, and the disk is filled after it is written; a non-empty reason from mount skips
            // the row.
            watched = dir.filePath(QStringLiteral("disk"));
            QVERIFY(QDir().mkdir(watched));
            const QString why = disk.mount(watched);
            if (!why.isEmpty())
                QSKIP(qPrintable(why));
            out = watched + QStringLiteral("/earlier") + suffixFor(command);
            write(out, "the earlier file");
            QVERIFY(disk.fill(QStringLiteral("filler")));
        }
        // The snapshot is taken after set-up, so only entries the command adds or removes count.
        const QStringList before = entries(watched);
        // device stays zeroed unless out is a device or a link to one; st_ino != 0 later selects
        // the device checks.
        struct stat device {};
        if (out.startsWith(QLatin1String("/dev/")) || target == QLatin1String("LINK"))
            QCOMPARE(::stat(QFile::encodeName(out).constData(), &device), 0);

        const testsupport::KorvelctlRun r = korvelctl(commandFor(command, out), options(dir.path()));
        QVERIFY2(r.status == 1, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.output())));
        // The message must name the real target: the device for LINK, the pipe the link resolves
        // to for FIFOLINK, otherwise out. Naming its folder also passes, which covers MISSING.
        const QString named = target == QLatin1String("LINK")       ? QStringLiteral("/dev/full")
                              : target == QLatin1String("FIFOLINK") ? QFileInfo(out).symLinkTarget()
                                                                    : out;
        QVERIFY2(r.err.contains(QFileInfo(named).absoluteFilePath()) ||
                     r.err.contains(QFileInfo(named).absolutePath()),
                 qPrintable(r.err)); // says which file
        QCOMPARE(entries(watched), before);
        QCOMPARE(readAll(earlier), QByteArray("the earlier file"));
        if (target == QLatin1String("FULL"))
            QCOMPARE(readAll(out), QByteArray("the earlier file"));
        if (target == QLatin1String("MISSING"))
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
        if (target == QLatin1String("DIR"))
            QVERIFY(entries(out).isEmpty());
        // The pipe must still be a pipe, not a regular file put in its place.
        if (target.startsWith(QLatin1String("FIFO"))) {
            struct stat after {};
            QCOMPARE(::stat(QFile::encodeName(out).constData(), &after), 0);
            QVERIFY(S_ISFIFO(after.st_mode));
        }
        // The same device number and inode show the path still reaches the same device and was not
        // replaced by a renamed file.
        if (device.st_ino != 0) {
            struct stat after {};
            QCOMPARE(::stat(QFile::encodeName(out).constData(), &after), 0);
            QVERIFY(S_ISCHR(after.st_mode));
            QCOMPARE(after.st_rdev, device.st_rdev);
            QCOMPARE(after.st_ino, device.st_ino);
        }
    }

    // A new file and one that replaces a file open to everyone alike end up the owner's only.
    void writtenFilesArePrivate_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("replacing");
        for (const char* command : {"notices", "report", "export", "backup", "statement"}) {
            QTest::addRow("%s, new file", command) << command << false;
            QTest::addRow("%s, over a file of mode 0644", command) << command << true;
        }
    }
    void writtenFilesArePrivate() {
        QFETCH(QString, command);
        QFETCH(bool, replacing);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out") + suffixFor(command));
        if (replacing) {
            write(out, "earlier");
            // Owner read and write plus group and other read, that is mode 0644.
            QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                   QFile::ReadOther));
        }
        // umask returns the previous mask, which is restored right after the run.
        const mode_t mask = ::umask(022); // the usual umask, which would leave a new file readable
        const testsupport::KorvelctlRun r = korvelctl(commandFor(command, out), options(dir.path()));
        ::umask(mask);
        QVERIFY2(r.status == 0, qPrintable(r.output()));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(out).constData(), &st), 0);
        // Masking with 07777 drops the file-type bits, so the setuid, setgid and sticky bits must
        // also be clear.
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        QVERIFY(readAll(out) != "earlier");
        // Only out remains in the folder: no temporary is left behind.
        QCOMPARE(entries(dir.path()), QStringList{QFileInfo(out).fileName()});
    }

    // A run killed while it writes a long notices PDF leaves the earlier file whole and nothing
    // else: the new file had no name yet.
    void killedRunKeepsTheEarlierFile() {
        {
            auto session = m_db->connect();
            // generate_series(1000, 5000) includes both ends, so 4001 subscribers are added, each
            // with a debt of 100, making the notices PDF long.
            session->exec(QStringLiteral(
                              "insert into korvel.abonenti (id_podezd, fio, n_kvartiri, id_tarifa, id_lgoti, "
                              "data_zakld, dolg) select :e, 'ЖИЛЕЦ ' || n, n, :t, :b, current_date, 100 "
                              "from generate_series(1000, 5000) n"),
                          {{QStringLiteral("e"), m_place.entrance},
                           {QStringLiteral("t"), m_place.tariff},
                           {QStringLiteral("b"), m_place.benefit}});
        }
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("notices.pdf"));
        write(pdf, "the good notices of last month");
        // Started directly rather than through korvelctl(), so that its pid is at hand while it
        // runs.
        QProcess run;
        run.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvelctl"),
                  commandFor(QStringLiteral("notices"), pdf));
        QVERIFY(run.waitForStarted());
        // Its file without a name, open in the folder, once it holds the first pages.
        const auto writing = [&run, &dir] {
            const QString fds = QStringLiteral("/proc/%1/fd").arg(run.processId());
            for (const QString& fd :
                 QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                const QByteArray path = QFile::encodeName(fds + QLatin1Char('/') + fd);
                char target[4096];
                // readlink does not terminate the buffer and returns -1 on failure, which the next
                // line turns into an empty link.
                const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
                const QString link = QFile::decodeName(QByteArray(target, n > 0 ? int(n) : 0));
                struct stat st {};
                // On Linux, a link under /proc/pid/fd to an unlinked open file ends in
                // "(deleted)". The file must lie in the test folder and exceed 256 * 1024 =
                // 262,144 bytes.
                if (link.startsWith(dir.path()) && link.endsWith(QLatin1String("(deleted)")) &&
                    ::stat(path.constData(), &st) == 0 && st.st_size > 256 * 1024)
                    return true;
            }
            return false;
        };
        // Polls for up to 120,000 ms, and stops early if the process has exited.
        QTRY_VERIFY_WITH_TIMEOUT(writing() || run.state() == QProcess::NotRunning, 120000);
        // A process that already ended finished too early to be killed mid-write; its output is
        // shown.
        QVERIFY2(run.state() == QProcess::Running,
                 qPrintable(run.readAllStandardOutput() + run.readAllStandardError()));
        ::kill(pid_t(run.processId()), SIGKILL);
        QVERIFY(run.waitForFinished());
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        QCOMPARE(readAll(pdf), QByteArray("the good notices of last month"));
        // The folder holds only the earlier PDF: the unnamed file went with the killed process.
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("notices.pdf")});
    }
};

QTEST_GUILESS_MAIN(TestKorvelctlOutputs)
#include "test_korvelctl_outputs.moc"
