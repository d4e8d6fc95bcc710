#include "platform/files/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

constexpr qint64 kBufferSize = 256 * 1024;
constexpr mode_t kMode = 0600;

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// Why `st` (of an existing target) cannot be replaced by a file; empty when it can.
QString refusalFor(const QString& path, const struct stat& st) {
    if (S_ISREG(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("Не удалось записать файл %1: это папка, а не файл").arg(path);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("Не удалось записать файл %1: это устройство, а не файл; оно не заменяется")
            .arg(path);
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("Не удалось записать файл %1: это канал (FIFO), а не файл; он не заменяется")
            .arg(path);
    return QStringLiteral("Не удалось записать файл %1: это не обычный файл; он не заменяется").arg(path);
}

// The file to replace for `requested`: absolute, a link followed. Empty with *error when the
// target may not be written.
QString resolveTarget(const QString& requested, QString* error) {
    if (requested.isEmpty()) {
        *error = QStringLiteral("Не задано имя файла");
        return QString();
    }
    QString path = QFileInfo(requested).absoluteFilePath();
    struct stat st {};
    if (::lstat(encoded(path).constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (::stat(encoded(path).constData(), &st) != 0) {
                *error = QStringLiteral("Не удалось записать файл %1: это ссылка на несуществующий файл")
                             .arg(path);
                return QString();
            }
            *error = refusalFor(path, st);
            if (!error->isEmpty())
                return QString();
            const QString real = QFileInfo(path).canonicalFilePath();
            if (real.isEmpty())
                *error =
                    QStringLiteral("Не удалось записать файл %1: это ссылка, которую не удалось разрешить")
                        .arg(path);
            return real;
        }
        *error = refusalFor(path, st);
        return error->isEmpty() ? path : QString();
    }
    if (errno != ENOENT && errno != ENOTDIR) {
        *error = QStringLiteral("Не удалось записать файл %1: %2").arg(path, systemText(errno));
        return QString();
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (::stat(encoded(folder).constData(), &st) != 0) {
        *error = QStringLiteral("Не удалось записать файл %1: папка %2 не существует").arg(path, folder);
        return QString();
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("Не удалось записать файл %1: %2 — не папка").arg(path, folder);
        return QString();
    }
    return path;
}

// A name for the temporary beside `target` that nothing has yet: ".name.XXXXXX". Drawn from the
// system's source, so that two processes forked from one never draw the same names.
QString temporaryNameFor(const QString& target) {
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
           QString::number(QRandomGenerator::system()->generate() % 0xFFFFFF, 36);
}

// When this process started, in milliseconds since the epoch (the start of this very process, also
// of a child forked from another); 0 when unknown. The kernel counts a process's start in ticks
// since boot; the clocks now give the boot's moment to the millisecond.
qint64 processStartMs() {
    QFile self(QStringLiteral("/proc/self/stat"));
    if (!self.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = self.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    constexpr int kStartTimeField = 19; // field 22 of the line, counted from field 3
    const long ticks = ::sysconf(_SC_CLK_TCK);
    struct timespec now {
    }, sinceBoot{};
    if (fields.size() <= kStartTimeField || ticks <= 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0 ||
        ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return 0;
    const auto ms = [](const struct timespec& t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
    const qint64 startedAfterBoot = fields.at(kStartTimeField).toLongLong() * 1000 / ticks;
    return ms(now) - ms(sinceBoot) + startedAfterBoot;
}

// Removes `path`, a hidden temporary, when an earlier run left it: last written before this
// process started (`started`), and held by no writer (each keeps a lock on its temporary while it
// lives, see open()).
void removeIfLeftOver(const QString& path, qint64 started) {
    const QByteArray name = encoded(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const qint64 written = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    if (written >= started)
        return;
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(name.constData());
    ::close(fd);
}

// Removes the hidden temporaries that an earlier run writing `target` left behind when it was
// killed before it could remove them (".name.XXXXXX", the names temporaryNameFor() gives).
// Only files last written before this process started go, and of those only the ones no writer
// holds: each writer keeps a lock on its named temporary while it lives (see open()).
void sweepLeftovers(const QString& target) {
    const qint64 started = processStartMs();
    if (started <= 0)
        return;
    const QFileInfo info(target);
    const QRegularExpression own(
        QStringLiteral("^\\.%1\\.[0-9a-z]{1,6}$").arg(QRegularExpression::escape(info.fileName())));
    const QDir folder = info.absoluteDir();
    const QStringList candidates =
        folder.entryList({QStringLiteral(".") + info.fileName() + QStringLiteral(".*")},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : candidates)
        if (own.match(name).hasMatch())
            removeIfLeftOver(folder.filePath(name), started);
}

// The record of this program's named temporaries (see keepPartialFileRecord()); empty for none.
QString& partialFileRecord() {
    static QString record;
    return record;
}

// Notes a named temporary in the record, so that a later start removes it if this run is killed
// before it can. The record is locked while it is written: several programs may share it.
void notePartialFile(const QString& temporary) {
    const QString& record = partialFileRecord();
    if (record.isEmpty())
        return;
    const int fd =
        ::open(encoded(record).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kMode);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX) == 0) {
        const QByteArray line = encoded(temporary) + '\n';
        [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    }
    ::close(fd);
}

} // namespace

void keepPartialFileRecord(const QString& recordPath) {
    partialFileRecord() = recordPath;
    if (recordPath.isEmpty())
        return;
    const int fd = ::open(encoded(recordPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kMode);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return;
    }
    QByteArray content;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        content.append(chunk, n);
    // Only hidden temporaries of the writer's own form are ever removed, whatever the record says.
    static const QRegularExpression temporaryName(QStringLiteral("^\\..+\\.[0-9a-z]{1,6}$"));
    const qint64 started = processStartMs();
    QByteArray kept;
    for (const QByteArray& line : content.split('\n')) {
        if (line.isEmpty())
            continue;
        const QString path = QFile::decodeName(line);
        if (QFileInfo(path).isAbsolute() && temporaryName.match(QFileInfo(path).fileName()).hasMatch() &&
            started > 0)
            removeIfLeftOver(path, started);
        // A temporary still there is at work in another run (or could not go): noted again.
        struct stat st {};
        if (::lstat(line.constData(), &st) == 0)
            kept += line + '\n';
    }
    if (::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && !kept.isEmpty()) {
        [[maybe_unused]] const ssize_t written = ::write(fd, kept.constData(), size_t(kept.size()));
    }
    ::close(fd);
}

SafeFile::SafeFile(const QString& target, QObject* parent) : QIODevice(parent), m_requested(target) {}

SafeFile::~SafeFile() {
    discard();
}

bool SafeFile::checkTarget(const QString& path, QString* error) {
    QString why;
    const bool ok = !resolveTarget(path, &why).isEmpty();
    if (error)
        *error = why;
    return ok;
}

bool SafeFile::open(OpenMode mode) {
    m_error.clear();
    if (isOpen() || (mode & ~(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) ||
        !(mode & QIODevice::WriteOnly)) {
        fail(QStringLiteral("Файл %1 открывается только для записи").arg(m_requested));
        return false;
    }
    QString why;
    m_target = resolveTarget(m_requested, &why);
    if (m_target.isEmpty()) {
        m_error = why;
        return false;
    }
    const QString folder = QFileInfo(m_target).absolutePath();
#ifdef O_TMPFILE
    m_fd = ::open(encoded(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kMode);
    const bool unsupported = m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL);
#else
    const bool unsupported = true;
#endif
    if (unsupported) {
        // A file system without unnamed files (FAT and exFAT sticks, SMB and NFS shares): a hidden
        // named one, removed on any failure; what a killed run left of its own goes first.
        sweepLeftovers(m_target);
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            const QString name = temporaryNameFor(m_target);
            m_fd = ::open(encoded(name).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW,
                          kMode);
            if (m_fd >= 0) {
                m_namedTemporary = name;
                notePartialFile(name);
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    if (m_fd < 0) {
        m_error = QStringLiteral("Не удалось записать файл %1: %2").arg(m_target, systemText(errno));
        return false;
    }
    // Held until the descriptor closes (also by a kill): tells a writer sweeping leftovers that
    // this temporary is at work, also once commit() has given an unnamed one its hidden name.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    // The umask may have taken bits away, never added any; the mode is exactly ours.
    ::fchmod(m_fd, kMode);
    m_buffer.reserve(kBufferSize);
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

QString SafeFile::temporaryPath() const {
    if (m_fd < 0)
        return QString();
    if (!m_namedTemporary.isEmpty())
        return m_namedTemporary;
    return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(m_fd);
}

void SafeFile::fail(const QString& why) {
    if (m_error.isEmpty())
        m_error = why;
}

bool SafeFile::writeAll(const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(QStringLiteral("Не удалось записать файл %1: %2")
                     .arg(m_target, systemText(n < 0 ? errno : ENOSPC)));
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool SafeFile::flushBuffer() {
    if (m_buffer.isEmpty())
        return !failed();
    const bool ok = !failed() && writeAll(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

qint64 SafeFile::writeData(const char* data, qint64 size) {
    if (m_fd < 0 || failed())
        return -1;
    if (m_buffer.size() + size > kBufferSize) {
        if (!flushBuffer())
            return -1;
        if (size >= kBufferSize)
            return writeAll(data, size) ? size : -1;
    }
    m_buffer.append(data, size);
    return size;
}

qint64 SafeFile::readData(char*, qint64) {
    return -1;
}

bool SafeFile::commit() {
    if (m_fd < 0) {
        fail(QStringLiteral("Файл %1 не был открыт для записи").arg(m_requested));
        return false;
    }
    const auto give_up = [this](const QString& why) {
        fail(why);
        discard();
        return false;
    };
    if (!flushBuffer())
        return give_up(m_error);
    if (::fsync(m_fd) != 0)
        return give_up(QStringLiteral("Не удалось записать файл %1: %2").arg(m_target, systemText(errno)));
    // What is there now may have changed since open(): never put a file in place of a folder or
    // a device that appeared meanwhile.
    struct stat st {};
    if (::lstat(encoded(m_target).constData(), &st) == 0 && !refusalFor(m_target, st).isEmpty())
        return give_up(refusalFor(m_target, st));
    if (m_namedTemporary.isEmpty()) {
        // Give the unnamed file a hidden name beside the target, then rename that over it.
        const QByteArray self = encoded(QStringLiteral("/proc/self/fd/%1").arg(m_fd));
        for (int attempt = 0; attempt < 100 && m_namedTemporary.isEmpty(); ++attempt) {
            const QString name = temporaryNameFor(m_target);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encoded(name).constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                m_namedTemporary = name;
                notePartialFile(name);
            } else if (errno != EEXIST)
                return give_up(
                    QStringLiteral("Не удалось записать файл %1: %2").arg(m_target, systemText(errno)));
        }
        if (m_namedTemporary.isEmpty())
            return give_up(QStringLiteral("Не удалось записать файл %1").arg(m_target));
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return give_up(QStringLiteral("Не удалось записать файл %1: %2").arg(m_target, systemText(errno)));
    if (std::rename(encoded(m_namedTemporary).constData(), encoded(m_target).constData()) != 0)
        return give_up(QStringLiteral("Не удалось заменить файл %1: %2").arg(m_target, systemText(errno)));
    m_namedTemporary.clear();
    // The rename itself on the disk, so that a power cut after success keeps the new file.
    const int folder =
        ::open(encoded(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    QIODevice::close();
    return true;
}

void SafeFile::closeDescriptor() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void SafeFile::discard() {
    closeDescriptor();
    if (!m_namedTemporary.isEmpty())
        ::unlink(encoded(m_namedTemporary).constData());
    m_namedTemporary.clear();
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

void SafeFile::close() {
    discard();
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    SafeFile file(path);
    const bool ok = file.open() && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && error)
        *error = file.errorText();
    return ok;
}

} // namespace files
