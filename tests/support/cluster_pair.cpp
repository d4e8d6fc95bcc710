// A primary server and its streaming standby, made by a test for itself.
#include "tests/support/cluster_pair.h"

#include "platform/db/session.h"
#include "tests/support/korvelctl_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The server programs of the newest PostgreSQL on the machine.
QString serverPrograms() {
    // Version folders are named by number, so they are sorted by integer value, highest first;
    // "16" then comes before "9", where a text sort would put "9" first. The first version that
    // has an initdb is the one used.
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions)
        if (QFile::exists(lib.filePath(v + QStringLiteral("/bin/initdb"))))
            return lib.filePath(v + QStringLiteral("/bin"));
    // Empty when no version folder holds an initdb; the constructor reports this as its failure.
    return {};
}

bool appendTo(const QString& path, const QString& text) {
    QFile f(path);
    // True only when the file opens for appending and every byte of the UTF-8 text is written; a
    // short write counts as failure.
    return f.open(QIODevice::Append) && f.write(text.toUtf8()) == text.toUtf8().size();
}

// Waits for a condition of the servers (a few seconds at most in practice), asked every 50 ms.
template <typename Condition> bool waitFor(Condition condition, int limitMs = 30000) {
    QElapsedTimer t;
    t.start();
    // The condition is asked before the first sleep, so one that already holds returns at once.
    // Once the limit has passed, the loop gives false, up to one 50 ms sleep late.
    while (!condition()) {
        if (t.elapsed() > limitMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

// Returns an empty string on a normal exit with status 0. Otherwise it returns the program's name
// followed by everything the program printed, so callers can store the result directly as
// m_failure.
QString ClusterPair::run(const QString& program, const QStringList& args) const {
    QStringList command;
    // The server's programs refuse root: they run as postgres then.
    if (::geteuid() == 0)
        command << QStringLiteral("runuser") << QStringLiteral("-u") << QStringLiteral("postgres")
                << QStringLiteral("--");
    command << m_bin + QLatin1Char('/') + program << args;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The libpq variables are removed from the inherited environment so that the server each
    // program reaches depends only on the arguments and data folders given here, not on the
    // caller's environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PGHOST", "PGPORT", "PGSERVICEFILE", "PGSERVICE", "PGDATABASE", "PGOPTIONS"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    // The first word is the executable: runuser when running as root, otherwise the server program
    // itself. The rest become its arguments.
    p.start(command.takeFirst(), command);
    if (!p.waitForFinished(120000))
        return program + QStringLiteral(": did not end");
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
               ? QString()
               : program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
}

// Each step needs the previous one, from initdb through the primary's start, the office database,
// the base backup from the running primary and the standby's start. The constructor returns at the
// first failing step with its reason in m_failure, so later members stay unset.
ClusterPair::ClusterPair() {
    m_bin = serverPrograms();
    if (m_bin.isEmpty()) {
        m_failure = QStringLiteral("no PostgreSQL server programs in /usr/lib/postgresql");
        return;
    }
    // Index 0 is the primary and 1 the standby, matching the Server values used to index these
    // arrays.
    for (int i = 0; i < 2; ++i) {
        m_data[i] = m_dir.filePath(QStringLiteral("data%1").arg(i));
        m_socket[i] = m_dir.filePath(QStringLiteral("run%1").arg(i));
        QDir().mkpath(m_socket[i]);
    }
    // Only the primary's data folder is created here; pg_basebackup creates m_data[1] itself
    // inside the temporary folder.
    QDir().mkpath(m_data[0]);
    if (::geteuid() == 0) {
        const passwd* pw = ::getpwnam("postgres");
        if (!pw) {
            m_failure = QStringLiteral("no user postgres to run the servers");
            return;
        }
        // As root, the server programs run as postgres (see run). So postgres must own the
        // temporary folder, where pg_basebackup creates the standby's folder, as well as the
        // primary's data folder and both socket folders.
        for (const QString& path : {m_dir.path(), m_data[0], m_socket[0], m_socket[1]})
            if (::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0) {
                m_failure = QStringLiteral("cannot give %1 to postgres").arg(path);
                return;
            }
    }
    // Owner-only access, 0700, which the server requires of its data folder.
    QFile::setPermissions(m_data[0],
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // With trust authentication and the postgres superuser, settings() can connect without a
    // password. The C.UTF-8 locale keeps collation independent of the machine's locale.
    m_failure = run(QStringLiteral("initdb"),
                    {QStringLiteral("-D"), m_data[0], QStringLiteral("-U"), QStringLiteral("postgres"),
                     QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                     QStringLiteral("--locale=C.UTF-8")});
    if (!m_failure.isEmpty())
        return;
    // Sockets only, each server in its own folder (so both take the port 5432); the standby made
    // from this folder reads the same lines and gets its own after them.
    if (!appendTo(m_data[0] + QStringLiteral("/postgresql.conf"),
                  QStringLiteral("listen_addresses = ''\nunix_socket_directories = '%1'\nport = 5432\n"
                                 "fsync = off\nwal_level = replica\nmax_wal_senders = 4\n")
                      .arg(m_socket[0]))) {
        m_failure = QStringLiteral("postgresql.conf not written");
        return;
    }
    // The primary starts with the lines appended above: wal_level replica and max_wal_senders let
    // pg_basebackup and the standby stream from it, and fsync off skips disk flushes.
    if (!(m_failure = start(Primary)).isEmpty())
        return;
    {
        // Connects to the postgres database because office does not exist yet; the session closes
        // when this block ends.
        db::ConnectionSettings admin = settings(Primary);
        admin.database = QStringLiteral("postgres");
        db::Session s(admin);
        s.open();
        s.exec(QStringLiteral("create database office"));
    }
    KorvelctlOptions options;
    // korvelctl reaches office through the service file that names both servers, as a workstation
    // would.
    const QString service = serviceFile();
    options.environment.insert(QStringLiteral("PGSERVICEFILE"), service);
    const KorvelctlRun init = korvelctl(
        {QStringLiteral("init-db"), QStringLiteral("--database"), QStringLiteral("office")}, options);
    if (init.status != 0) {
        m_failure = QStringLiteral("init-db: ") + init.output();
        return;
    }
    // -R writes the standby's connection settings into the copy, -X stream also copies the WAL
    // written during the backup, and -c fast asks for an immediate checkpoint.
    m_failure = run(QStringLiteral("pg_basebackup"),
                    {QStringLiteral("-D"), m_data[1], QStringLiteral("-R"), QStringLiteral("-c"),
                     QStringLiteral("fast"), QStringLiteral("-X"), QStringLiteral("stream"),
                     QStringLiteral("-h"), m_socket[0], QStringLiteral("-p"), QStringLiteral("5432"),
                     QStringLiteral("-U"), QStringLiteral("postgres")});
    if (!m_failure.isEmpty())
        return;
    // Appended lines override the copied ones, so the standby uses its own socket folder and is
    // named standby1.
    if (!appendTo(
            m_data[1] + QStringLiteral("/postgresql.conf"),
            QStringLiteral("unix_socket_directories = '%1'\ncluster_name = 'standby1'\n").arg(m_socket[1]))) {
        m_failure = QStringLiteral("the standby's postgresql.conf not written");
        return;
    }
    if (!(m_failure = start(Standby)).isEmpty())
        return;
    // pg_ctl -w returns once the standby accepts connections, not once it streams; waiting for a
    // streaming row in pg_stat_replication means tests start with replication running.
    if (!waitFor([this] { return standbyStreams(); }))
        m_failure = QStringLiteral("the standby does not stream");
}

// The standby is stopped before the primary. Only servers that start() marked running and stop()
// has not cleared are stopped, so a pair that failed partway stops only what it started.
ClusterPair::~ClusterPair() {
    for (Server s : {Standby, Primary})
        if (m_running[s])
            stop(s);
}

// Service and password are cleared so nothing else decides where this connects. The host is a
// socket folder, which libpq treats as a Unix socket directory because it begins with a slash.
// That lets both servers use port 5432.
db::ConnectionSettings ClusterPair::settings(Server server) const {
    db::ConnectionSettings s;
    s.service.clear();
    s.host = m_socket[server];
    s.port = 5432;
    s.user = QStringLiteral("postgres");
    s.password.clear();
    s.database = QStringLiteral("office");
    return s;
}

// Opens the session at once. A failed open is left to the caller; standbyStreams catches db::Error
// around this call.
std::unique_ptr<db::Session> ClusterPair::connect(Server server) const {
    auto s = std::make_unique<db::Session>(settings(server));
    s->open();
    return s;
}

// The file is written only on the first call and later calls just return the path. Hosts and ports
// pair up entry by entry, and read-write makes libpq pass over a server that is in recovery. If
// the open fails, the path is still returned without a file.
QString ClusterPair::serviceFile() const {
    const QString path = m_dir.filePath(QStringLiteral("pg_service.conf"));
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write(QStringLiteral("[korvel]\nhost=%1,%2\nport=5432,5432\nuser=postgres\ndbname=office\n"
                               "target_session_attrs=read-write\nconnect_timeout=2\n")
                    .arg(m_socket[0], m_socket[1])
                    .toUtf8());
    return path;
}

// The server's format() with %L quotes names as a literal, so "*" becomes "alter system set
// synchronous_standby_names = '*'". pg_reload_conf then applies the setting.
QString ClusterPair::setSynchronous(const QString& names) {
    auto s = connect(Primary);
    s->execVerbatim(
        s->read(QStringLiteral("select format('alter system set synchronous_standby_names = %L', :n::text)"),
                {{QStringLiteral("n"), names}})
            .scalar()
            .toString());
    s->read(QStringLiteral("select pg_reload_conf()"));
    // Each check opens a new session, since only new sessions are guaranteed to see the reloaded
    // value. Polling runs until SHOW returns exactly names or 30 s pass.
    if (!waitFor([this, &names] {
            return connect(Primary)
                       ->read(QStringLiteral("show synchronous_standby_names"))
                       .scalar()
                       .toString() == names;
        }))
        return QStringLiteral("synchronous_standby_names not taken");
    return {};
}

// Any db::Error, such as a stopped primary, counts as not streaming, so waitFor keeps asking.
bool ClusterPair::standbyStreams() const {
    try {
        return connect(Primary)
                   ->read(
                       QStringLiteral("select count(*) from pg_stat_replication where state = 'streaming'"))
                   .scalar()
                   .toInt() > 0;
    } catch (const db::Error&) {
        return false;
    }
}

QString ClusterPair::stop(Server server) {
    // The server is marked not running before pg_ctl runs, so the destructor never stops it again,
    // even after a failed stop. Immediate mode ends the server without a checkpoint.
    m_running[server] = false;
    return run(QStringLiteral("pg_ctl"),
               {QStringLiteral("-D"), m_data[server], QStringLiteral("-m"), QStringLiteral("immediate"),
                QStringLiteral("-w"), QStringLiteral("stop")});
}

QString ClusterPair::start(Server server) {
    const QString failed =
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_data[server], QStringLiteral("-l"),
             m_data[server] + QStringLiteral(".log"), QStringLiteral("-w"), QStringLiteral("start")});
    // The server counts as running only when pg_ctl -w start succeeded. Its log goes to a file
    // beside the data folder, such as data0.log.
    m_running[server] = failed.isEmpty();
    return failed;
}

QString ClusterPair::promote() {
    // The running flags are unchanged, so after promotion the promoted server is still addressed
    // as Standby.
    return run(QStringLiteral("pg_ctl"),
               {QStringLiteral("-D"), m_data[Standby], QStringLiteral("-w"), QStringLiteral("promote")});
}

} // namespace testsupport
