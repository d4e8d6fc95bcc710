/*
 * Finds the PostgreSQL client programs for a server and prepares what they run with. serverInfo()
 * asks for the server's major version and whether pgcrypto is present. That version picks the
 * directories given to findTool(), which also checks the program's own version. PasswordFile and
 * UnnamedFile keep data in 0600 files that have no name, handed to one child as /dev/fd/N.
 * dieWithParent() keeps such a descriptor open only in that child and kills the child with this
 * process. toolEnvironment() passes on a short list of the caller's variables.
 */
#include "backup/core/pg_tools.h"

#include "platform/db/error.h"
#include "platform/db/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backup {

namespace {

// Fifteen seconds for the answer to --version; a program still running then is killed, and its
// version counts as unknown.
constexpr int kVersionTimeoutMs = 15000;

// The first directory holding an executable regular file of that name wins, before any PATH
// search; an empty string means neither found it.
QString findProgram(const QString& name, const QStringList& directories) {
    for (const QString& dir : directories) {
        const QFileInfo candidate(QDir(dir).filePath(name));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(name);
}

} // namespace

// "pg_restore (PostgreSQL) 16.4" gives 16; text without "(PostgreSQL)" followed by digits gives
// nothing.
std::optional<int> toolMajorVersion(const QString& versionText) {
    static const QRegularExpression pattern(QStringLiteral(R"(\(PostgreSQL\)\s+(\d+))"));
    const QRegularExpressionMatch m = pattern.match(versionText);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

QStringList serverToolDirectories(int serverMajor) {
    return {QStringLiteral("/usr/lib/postgresql/%1/bin").arg(serverMajor)};
}

PgTool findTool(const QString& name, int serverMajor, const QStringList& directories) {
    PgTool tool;
    tool.program = findProgram(name, directories);
    if (tool.program.isEmpty()) {
        // Names every place searched in the message; with no directories only PATH was searched.
        const QString places = directories.isEmpty()
                                   ? QStringLiteral("PATH")
                                   : directories.join(QStringLiteral(", ")) + QStringLiteral(" и в PATH");
        throw ToolError(QStringLiteral("Программа %1 не найдена (искали в %2).\nУстановите клиентские "
                                       "программы PostgreSQL %3 (пакет postgresql-client-%3).")
                            .arg(name, places)
                            .arg(serverMajor));
    }
    QProcess process;
    // Merged channels let an error printed on stderr become the text shown to the operator.
    process.setProcessChannelMode(QProcess::MergedChannels);
    dieWithParent(process);
    process.start(tool.program, {QStringLiteral("--version")});
    const bool ended = process.waitForFinished(kVersionTimeoutMs);
    if (!ended)
        process.kill();
    const QString answer = QString::fromLocal8Bit(process.readAll()).trimmed();
    // A program that timed out is never trusted, even if it printed a version before it was
    // killed.
    const std::optional<int> major = ended ? toolMajorVersion(answer) : std::nullopt;
    if (!major) {
        throw ToolError(QStringLiteral("Не удалось узнать версию программы %1: %2")
                            .arg(tool.program, answer.isEmpty() ? process.errorString() : answer));
    }
    tool.major = *major;
    // Newer programs are accepted and only older ones refused: with server 15, a tool of 16 passes
    // and one of 14 throws.
    if (tool.major < serverMajor)
        throw ToolError(QStringLiteral("Программа %1 версии %2 старше сервера PostgreSQL %3 и не может "
                                       "работать с его базой.\nУстановите клиентские программы PostgreSQL %3 "
                                       "(пакет postgresql-client-%3).")
                            .arg(tool.program)
                            .arg(tool.major)
                            .arg(serverMajor));
    return tool;
}

int serverMajorVersion(db::Session& session) {
    // Integer division keeps only the major: server_version_num 150018 gives 15.
    return session.read(QStringLiteral("show server_version_num")).scalar().toInt() / 10000;
}

ServerInfo serverInfo(const db::ConnectionSettings& settings) {
    const auto ask = [](const db::ConnectionSettings& s) {
        db::Session session(s);
        session.open();
        const bool pgcrypto =
            session
                .read(QStringLiteral("select exists (select from pg_extension where extname = 'pgcrypto')"))
                .scalar()
                .toBool();
        return ServerInfo{serverMajorVersion(session), session.connectedSettings(), pgcrypto};
    };
    try {
        return ask(settings);
    } catch (const db::Error& first) {
        // The fallback uses the maintenance database, then restores the requested name in the
        // result. pgcrypto is forced false there, because the extensions seen belong to
        // "postgres", not to the requested database.
        db::ConnectionSettings maintenance = settings;
        maintenance.database = QStringLiteral("postgres");
        try {
            ServerInfo info = ask(maintenance);
            info.connected.database = settings.database;
            info.pgcrypto = false;
            return info;
        } catch (const db::Error&) {
            // If both connections fail, the first error is rethrown, so the operator learns why
            // their own database could not be opened.
            throw first;
        }
    }
}

namespace {

// An unnamed file of mode 0600 in `folder`, closed on exec, or -1 (errno set).
int openUnnamed(const QByteArray& folderName) {
    // O_TMPFILE makes a file that never has a directory entry. Where the filesystem refuses it,
    // mkostemp makes a named file that is unlinked at once.
    int fd = ::open(folderName.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A folder without unnamed files: a named one, unlinked before anything is in it.
        QByteArray name = folderName + "/korvel-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.constData());
    }
    // fchmod sets exactly 0600 whichever way the file was made. On failure, errno is saved around
    // close so the caller's strerror reports the fchmod error.
    if (fd >= 0 && ::fchmod(fd, 0600) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

QString privateFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The runtime folder is used only when the variable is set and names a directory; otherwise
    // Qt's temporary folder.
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
}

} // namespace

UnnamedFile::UnnamedFile() {
    const QString folder = privateFolder();
    m_fd = openUnnamed(QFile::encodeName(folder));
    if (m_fd < 0)
        throw ToolError(QStringLiteral("Не удалось создать временный файл в папке %1: %2")
                            .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
}

UnnamedFile::~UnnamedFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QString UnnamedFile::path() const {
    // This path opens the file only in a process holding the descriptor under the same number,
    // which is the child it is handed to.
    return QStringLiteral("/dev/fd/%1").arg(m_fd);
}

PasswordFile::PasswordFile(const QString& password) {
    // Without a password, m_fd stays -1, so path() is empty and toolEnvironment() sets no
    // PGPASSFILE.
    if (password.isEmpty())
        return;
    const QString folder = privateFolder();
    m_fd = openUnnamed(QFile::encodeName(folder));
    const QByteArray bytes = line(password);
    // A short write counts as failure. The message is built before close so that close cannot
    // change the errno it reports.
    if (m_fd < 0 || ::write(m_fd, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
        const QString message = QStringLiteral("Не удалось записать файл пароля в папке %1: %2")
                                    .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        throw ToolError(message);
    }
}

PasswordFile::~PasswordFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QString PasswordFile::path() const {
    return m_fd >= 0 ? QStringLiteral("/dev/fd/%1").arg(m_fd) : QString();
}

QByteArray PasswordFile::line(const QString& password) {
    QByteArray escaped = password.toUtf8();
    // Backslashes are doubled before colons are escaped, since the other order would double the
    // backslashes just added: a:b\c becomes a\:b\\c, and the line is *:*:*:*:a\:b\\c.
    escaped.replace('\\', "\\\\").replace(':', "\\:");
    return "*:*:*:*:" + escaped + '\n';
}

void dieWithParent(QProcess& process, int handOn) {
    // The pid is taken in the parent before fork, so the child can compare its parent's pid
    // against it.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, handOn] {
        // The descriptor is closed on exec everywhere but in this one child.
        if (handOn >= 0)
            ::fcntl(handOn, F_SETFD, 0);
        // Runs in the child between fork and exec. The parent may already have gone before the
        // signal was asked for: then there is no one to die with.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl leaves the child reparented, so getppid differs and the
        // child exits with 127 before exec.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

namespace {

// Names copied from the caller's environment; LC_* variables are accepted by prefix in
// toolEnvironment().
const QSet<QString> kToolVariables = {QStringLiteral("PATH"),
                                      QStringLiteral("HOME"),
                                      QStringLiteral("LANG"),
                                      QStringLiteral("LANGUAGE"),
                                      QStringLiteral("TZ"),
                                      QStringLiteral("TMPDIR"),
                                      QStringLiteral("XDG_RUNTIME_DIR"),
                                      QStringLiteral("PGSSLROOTCERT"),
                                      QStringLiteral("PGSSLCERT"),
                                      QStringLiteral("PGSSLKEY"),
                                      QStringLiteral("PGSSLCRL"),
                                      QStringLiteral("PGGSSENCMODE"),
                                      QStringLiteral("PGKRBSRVNAME"),
                                      QStringLiteral("PGCLIENTENCODING"),
                                      QStringLiteral("PGTZ")};

} // namespace

QProcessEnvironment toolEnvironment(const db::ConnectionSettings& connected, const QString& database,
                                    const PasswordFile& passwordFile) {
    // Only what a client program needs of the caller's environment: never another secret of it
    // (the mail server's password of korvelctl, for one).
    QProcessEnvironment env;
    const QProcessEnvironment caller = QProcessEnvironment::systemEnvironment();
    for (const QString& name : caller.keys())
        if (kToolVariables.contains(name) || name.startsWith(QLatin1String("LC_")))
            env.insert(name, caller.value(name));
    // These are set after the copy, so libpq uses the connected settings. PGDATABASE is the
    // database argument, not connected.database.
    env.insert(QStringLiteral("PGHOST"), connected.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(connected.port));
    env.insert(QStringLiteral("PGUSER"), connected.user);
    env.insert(QStringLiteral("PGDATABASE"), database);
    // A timeout of zero or less, or an empty sslMode, leaves libpq's own default.
    if (connected.connectTimeoutSeconds > 0)
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(connected.connectTimeoutSeconds));
    if (!connected.sslMode.isEmpty())
        env.insert(QStringLiteral("PGSSLMODE"), connected.sslMode);
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("korvel"));
    // No file: the program needs no password (or looks in the user's own ~/.pgpass, as libpq did).
    if (!passwordFile.path().isEmpty())
        env.insert(QStringLiteral("PGPASSFILE"), passwordFile.path());
    return env;
}

QString databaseArgument(const QString& database) {
    QString value = database;
    // Backslash and quote are escaped inside the quoted value: a'b gives --dbname=dbname='a\'b'.
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QStringLiteral("--dbname=dbname='%1'").arg(value);
}

QString quoteIdentifier(const QString& name) {
    // Embedded quotes are doubled: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString quoteLiteral(const QString& text) {
    // Embedded single quotes are doubled: O'Brien becomes 'O''Brien'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

} // namespace backup
