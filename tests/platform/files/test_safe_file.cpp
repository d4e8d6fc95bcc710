// The one way output files are written: what a target may be, what a failure leaves, links,
// another writer through the temporary's path, and the mode.
#include "platform/files/safe_file.h"
#include "tests/support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A FAT stick: a small FAT image mounted through FUSE on a folder, unmounted when it goes. FAT
// has no unnamed files, so the writer names its temporary there.
class FatStick {
public:
    FatStick() = default;
    FatStick(const FatStick&) = delete;
    FatStick& operator=(const FatStick&) = delete;
    ~FatStick() {
        if (m_mounted)
            QProcess::execute(QStringLiteral("fusermount"),
                              {QStringLiteral("-u"), QStringLiteral("-z"), m_folder});
    }
    // Empty when mounted, else why not.
    QString mount(const QString& image, const QString& folder) {
        if (QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"), {"/usr/sbin", "/sbin"}).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("fusefat")).isEmpty())
            return QStringLiteral("a FAT stick needs mkfs.vfat and fusefat (packages dosfstools, fusefat)");
        QProcess mkfs;
        mkfs.start(QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"), {"/usr/sbin", "/sbin"}),
                   {QStringLiteral("-C"), image, QStringLiteral("4096")});
        if (!mkfs.waitForFinished() || mkfs.exitCode() != 0)
            return QStringLiteral("mkfs.vfat failed: ") + QString::fromLocal8Bit(mkfs.readAllStandardError());
        QProcess fuse;
        fuse.start(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+"), image, folder});
        if (!fuse.waitForFinished() || fuse.exitCode() != 0)
            return QStringLiteral("fusefat cannot mount here: ") +
                   QString::fromLocal8Bit(fuse.readAllStandardError());
        m_folder = folder;
        m_mounted = true;
        return QString();
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

// The hidden temporaries of notices.pdf in a folder.
QStringList leftovers(const QString& folder) {
    return entries(folder).filter(QRegularExpression(QStringLiteral("^\\.notices\\.pdf\\.[0-9a-z]+$")));
}

// A writer in a process of its own that opens the file and waits; killed when the object goes.
class BusyWriter {
public:
    explicit BusyWriter(const QString& target) : m_pid(::fork()) {
        if (m_pid == 0) {
            files::SafeFile file(target);
            if (file.open())
                ::pause();
            ::_exit(1);
        }
    }
    ~BusyWriter() {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    BusyWriter(const BusyWriter&) = delete;
    BusyWriter& operator=(const BusyWriter&) = delete;

private:
    pid_t m_pid;
};

// Forks a writer that opens `target`, writes some bytes and is killed before it ends, as
// `kill -9` does to a run; returns when it is gone.
void killedWriter(const QString& target) {
    const pid_t child = ::fork();
    if (child == 0) {
        files::SafeFile file(target);
        if (file.open())
            file.write(QByteArray(400 * 1024, 'k')); // past the buffer: on the disk
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
}

} // namespace

class TestSafeFile : public QObject {
    Q_OBJECT
private slots:
    // Refused before anything is written, and the reason names the file.
    void refusedTargets_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("a FIFO (no waiting for a reader)") << "fifo"
                                                          << "канал";
        QTest::newRow("a folder") << "folder"
                                  << "папка";
        QTest::newRow("a link to nothing") << "dangling"
                                           << "ссылка на несуществующий файл";
        QTest::newRow("a link to a folder") << "link to folder"
                                            << "папка";
        QTest::newRow("a file in a missing folder") << "missing"
                                                    << "не существует";
        QTest::newRow("a file below a file") << "below a file"
                                             << "не папка";
        QTest::newRow("no name") << "empty"
                                 << "Не задано имя файла";
    }
    void refusedTargets() {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QString target = dir.filePath(QStringLiteral("target"));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(target));
        else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("nothing")), target));
        else if (kind == QLatin1String("link to folder"))
            QVERIFY(QFile::link(dir.path(), target));
        else if (kind == QLatin1String("missing"))
            target = dir.filePath(QStringLiteral("a/b/target"));
        else if (kind == QLatin1String("below a file")) {
            put(dir.filePath(QStringLiteral("plain")), "plain");
            target = dir.filePath(QStringLiteral("plain/target"));
        } else
            target.clear();
        const QStringList before = entries(dir.path());
        QString why;
        QVERIFY(!files::SafeFile::checkTarget(target, &why));
        QVERIFY2(why.contains(said), qPrintable(why));
        QVERIFY(!files::writeFile(target, "new", &why));
        QVERIFY2(why.contains(said) && why.contains(target), qPrintable(why));
        QCOMPARE(entries(dir.path()), before);
    }

    // A link to a regular file is followed: the file it points to gets the new bytes, the link stays.
    void linkToAFileIsFollowed() {
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("real.pdf")),
                      link = dir.filePath(QStringLiteral("link.pdf"));
        put(real, "old");
        QVERIFY(QFile::link(real, link));
        QString why;
        QVERIFY2(files::writeFile(link, "new", &why), qPrintable(why));
        QCOMPARE(QFileInfo(link).symLinkTarget(), real);
        QCOMPARE(bytesOf(real), QByteArray("new"));
        QCOMPARE(entries(dir.path()), (QStringList{"link.pdf", "real.pdf"}));
    }

    // Until commit() the earlier file is what a reader sees; a discarded or dropped file leaves it.
    void earlierFileStaysUntilCommit_data() {
        QTest::addColumn<QString>("end"); // commit, discard, drop (the object goes)
        QTest::newRow("commit") << "commit";
        QTest::newRow("discard") << "discard";
        QTest::newRow("dropped") << "drop";
    }
    void earlierFileStaysUntilCommit() {
        QFETCH(QString, end);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("register.txt"));
        put(target, "earlier");
        {
            files::SafeFile file(target);
            QVERIFY2(file.open(), qPrintable(file.errorText()));
            QCOMPARE(file.write(QByteArray(600 * 1024, 'n')), 600 * 1024); // more than one buffer
            QCOMPARE(bytesOf(target), QByteArray("earlier"));
            QCOMPARE(entries(dir.path()), QStringList{"register.txt"});
            if (end == QLatin1String("commit"))
                QVERIFY2(file.commit(), qPrintable(file.errorText()));
            else if (end == QLatin1String("discard"))
                file.discard();
        }
        QCOMPARE(bytesOf(target),
                 end == QLatin1String("commit") ? QByteArray(600 * 1024, 'n') : QByteArray("earlier"));
        QCOMPARE(entries(dir.path()), QStringList{"register.txt"});
    }

    // A library or a program that writes by name writes the temporary through its path.
    void anotherWriterThroughTheTemporaryPath() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("book.xlsx"));
        files::SafeFile file(target);
        QVERIFY(file.open());
        QFile other(file.temporaryPath());
        QVERIFY2(other.open(QIODevice::WriteOnly), qPrintable(file.temporaryPath()));
        other.write("written by another");
        other.close();
        QVERIFY(!QFile::exists(target));
        QVERIFY(file.commit());
        QCOMPARE(bytesOf(target), QByteArray("written by another"));
    }

    // A full disk: the failed write is seen at once, nothing more is written, commit refuses.
    void fullDisk() {
        QTemporaryDir dir;
        testsupport::FullDisk disk;
        const QString why = disk.mount(dir.path());
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        const QString target = dir.filePath(QStringLiteral("notices.pdf"));
        put(target, "earlier");
        QVERIFY(disk.fill(QStringLiteral("filler")));
        files::SafeFile file(target);
        QVERIFY(file.open());
        qint64 written = 0;
        while (!file.failed() && written < 1024 * 1024)
            written += file.write(QByteArray(64 * 1024, 'x'));
        QVERIFY(file.failed());
        QCOMPARE(file.write("more"), qint64(-1));
        QVERIFY(!file.commit());
        QVERIFY2(file.errorText().contains(target), qPrintable(file.errorText()));
        QCOMPARE(bytesOf(target), QByteArray("earlier"));
        QCOMPARE(entries(dir.path()), (QStringList{"filler", "notices.pdf"}));
    }

    // On a stick without unnamed files a run killed half way leaves its hidden temporary; the next
    // run writing that file removes it, and only what an earlier run of this writer left.
    void killedRunOnAStickLeavesNothingAfterTheNext_data() {
        QTest::addColumn<QString>("nextEnd");
        QTest::newRow("next run completes") << "commit";
        QTest::newRow("next run fails as well") << "discard";
    }
    void killedRunOnAStickLeavesNothingAfterTheNext() {
        QFETCH(QString, nextEnd);
        QTemporaryDir dir;
        const QString stick = dir.filePath(QStringLiteral("stick"));
        QVERIFY(QDir().mkpath(stick));
        FatStick fat;
        const QString why = fat.mount(dir.filePath(QStringLiteral("fat.img")), stick);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        const QString target = stick + QStringLiteral("/notices.pdf");
        put(stick + QStringLiteral("/.notes.txt.old"), "not ours");
        put(stick + QStringLiteral("/.notices.pdf.keep.me"), "not ours either");
        killedWriter(target);
        const QStringList left =
            entries(stick).filter(QRegularExpression(QStringLiteral("^\\.notices\\.pdf\\.[0-9a-z]+$")));
        QCOMPARE(left.size(), 1); // what the kill left, 400 KiB of it

        // Another writer of the file starts: a run after the kill, it clears what the kill left,
        // and stays at work with a temporary of its own.
        BusyWriter busy(target);
        for (int waited = 0; waited < 5000 && leftovers(stick) == left; waited += 10)
            ::usleep(10000);
        const QStringList atWork = leftovers(stick);
        QCOMPARE(atWork.size(), 1);
        QVERIFY(atWork != left);

        // The next run starts while that writer is still at work (its temporary is older than
        // the run, but held): only the writer's own end may remove it.
        const pid_t next = ::fork();
        if (next == 0) {
            files::SafeFile file(target);
            bool ok = file.open() && file.write("whole") == 5;
            if (ok && nextEnd == QLatin1String("commit"))
                ok = file.commit();
            else
                file.discard();
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(next, &status, 0), next);
        QCOMPARE(WEXITSTATUS(status), 0);

        QStringList expected = QStringList{".notes.txt.old", ".notices.pdf.keep.me"} + atWork;
        if (nextEnd == QLatin1String("commit"))
            expected << "notices.pdf";
        expected.sort();
        QCOMPARE(entries(stick), expected);
        if (nextEnd == QLatin1String("commit"))
            QCOMPARE(bytesOf(target), QByteArray("whole"));
    }

    // A run killed half way on a stick leaves its hidden temporary; the next start of the program
    // removes it through the record of partial files, whatever file it was for and before any
    // save of that name. A temporary a writer still holds, and hidden files not the writer's,
    // stay.
    void killedRunOfAnyNameGoesAtTheNextStart() {
        QTemporaryDir dir;
        const QString stick = dir.filePath(QStringLiteral("stick"));
        QVERIFY(QDir().mkpath(stick));
        FatStick fat;
        const QString why = fat.mount(dir.filePath(QStringLiteral("fat.img")), stick);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        const QString record = dir.filePath(QStringLiteral("partial-files"));
        put(stick + QStringLiteral("/.notes.txt.old"), "not ours");
        put(stick + QStringLiteral("/.debtors.pdf.keep.me"), "not ours either");
        // Each run of the program keeps the record, as the programs do at their start.
        const pid_t killed = ::fork();
        if (killed == 0) {
            files::keepPartialFileRecord(record);
            files::SafeFile file(stick + QStringLiteral("/debtors.pdf"));
            if (file.open())
                file.write(QByteArray(400 * 1024, 'k'));
            ::kill(::getpid(), SIGKILL);
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(killed, &status, 0), killed);
        QVERIFY(WIFSIGNALED(status));
        const QStringList left =
            entries(stick).filter(QRegularExpression(QStringLiteral("^\\.debtors\\.pdf\\.[0-9a-z]+$")));
        QCOMPARE(left.size(), 1);
        QVERIFY(QFileInfo(record).exists());
        QCOMPARE(QFileInfo(record).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());

        // A writer of another file at work meanwhile, in a run of its own.
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t busy = ::fork();
        if (busy == 0) {
            files::keepPartialFileRecord(record);
            files::SafeFile file(stick + QStringLiteral("/notices.pdf"));
            const bool opened = file.open();
            [[maybe_unused]] const ssize_t said = ::write(ready[1], opened ? "1" : "0", 1);
            ::pause();
            ::_exit(1);
        }
        char opened = 0;
        QCOMPARE(::read(ready[0], &opened, 1), ssize_t(1));
        ::close(ready[0]);
        ::close(ready[1]);
        const auto stopBusy = qScopeGuard([busy] {
            ::kill(busy, SIGKILL);
            ::waitpid(busy, nullptr, 0);
        });
        QCOMPARE(opened, '1');
        const QStringList atWork = leftovers(stick);
        QCOMPARE(atWork.size(), 1);
        // The busy writer started after the kill: the killed run's temporary is gone already.
        QVERIFY(!entries(stick).contains(left.first()));

        // A killed run again, then a start that writes nothing: it clears that run's temporary
        // and leaves the busy writer's.
        const pid_t killedAgain = ::fork();
        if (killedAgain == 0) {
            files::keepPartialFileRecord(record);
            files::SafeFile file(stick + QStringLiteral("/register.txt"));
            if (file.open())
                file.write(QByteArray(400 * 1024, 'r'));
            ::kill(::getpid(), SIGKILL);
            ::_exit(0);
        }
        QCOMPARE(::waitpid(killedAgain, &status, 0), killedAgain);
        QCOMPARE(entries(stick).filter(QRegularExpression(QStringLiteral("^\\.register\\.txt\\."))).size(),
                 1);
        const pid_t next = ::fork();
        if (next == 0) {
            files::keepPartialFileRecord(record);
            ::_exit(0);
        }
        QCOMPARE(::waitpid(next, &status, 0), next);
        QStringList expected = QStringList{".debtors.pdf.keep.me", ".notes.txt.old"} + atWork;
        expected.sort();
        QCOMPARE(entries(stick), expected);
    }

    void modeIsTheOwnersOnly() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("backup"));
        const mode_t mask = ::umask(0);
        const bool ok = files::writeFile(target, "x");
        ::umask(mask);
        QVERIFY(ok);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "test_safe_file.moc"
