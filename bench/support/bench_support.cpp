/*
 * Prepares the benchmarks' databases through an administrative session on the "postgres" database,
 * and times psql as the floor other measurements are compared against. Both database functions
 * quote the name on the server before putting it into DDL, because a database name cannot be a
 * bound parameter. ensureRegisterDatabase ends its administrative session before it opens one on
 * the target, then upgrades the schema before it asks whether a register exists. runPsql forks and
 * execs psql with the connection settings passed as libpq environment variables. It reports a wall
 * time only for a zero exit, and the child's peak memory and CPU time from wait4.
 */
#include "bench/support/bench_support.h"

#include "platform/db/session.h"
#include "setup/schema_installer.h"
#include "tools/sample_register/synthetic_register.h"

#include <QElapsedTimer>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

// Only the database is set, so that DROP and CREATE run from outside the target; every other field
// keeps its default-constructed value.
db::ConnectionSettings adminSettings() {
    db::ConnectionSettings settings;
    settings.database = QStringLiteral("postgres");
    return settings;
}

// quote_ident runs on the server: a plain lower-case name comes back unchanged, "Bench 1" comes
// back as "\"Bench 1\"".
QString quotedName(db::Session& session, const QString& name) {
    return session.exec(QStringLiteral("select quote_ident(:n)"), {{QStringLiteral("n"), name}})
        .scalar()
        .toString();
}

} // namespace

void recreateDatabase(const QString& database) {
    db::Session admin(adminSettings());
    admin.open();
    const QString name = quotedName(admin, database);
    // WITH (FORCE) ends other sessions still connected to the database, which would otherwise make
    // the drop fail.
    admin.exec(QStringLiteral("drop database if exists ") + name + QStringLiteral(" with (force)"));
    admin.exec(QStringLiteral("create database ") + name);
}

void ensureRegisterDatabase(const QString& database, int subscribers, QTextStream& out) {
    {
        // Scoped by the block, so the administrative session ends before the register's session
        // opens.
        db::Session admin(adminSettings());
        admin.open();
        // Created only when missing: an existing database and whatever it holds is kept across
        // runs.
        if (!admin
                 .exec(QStringLiteral("select exists (select 1 from pg_database where datname = :n)"),
                       {{QStringLiteral("n"), database}})
                 .scalar()
                 .toBool())
            admin.exec(QStringLiteral("create database ") + quotedName(admin, database));
    }
    db::Session s{database};
    s.open();
    // The schema is brought up to date first, so registerExists and fill see the current tables.
    setup::SchemaInstaller(s).upgrade();
    sample::SyntheticRegister generator(s);
    if (!generator.registerExists()) {
        out << "generating " << subscribers << " subscribers in " << database << "..." << Qt::endl;
        sample::SyntheticRegister::Options o;
        o.subscribers = subscribers;
        generator.fill(o);
    }
}

PsqlRun runPsql(const db::ConnectionSettings& settings, const QString& database, const QStringList& arguments,
                const QString& stdoutFile) {
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    QList<QByteArray> args{"psql", "-X", "-q", "-d", database.toUtf8()};
    for (const QString& a : arguments)
        args.append(a.toUtf8());
    // argv points into the buffers of args, which therefore must stay alive until execvp; execvp
    // needs the closing null pointer.
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray out = stdoutFile.toLocal8Bit();
    // What the settings leave to the korvel service is left to psql's libpq as well.
    const QByteArray host = settings.host.toUtf8(),
                     port = settings.port ? QByteArray::number(settings.port) : "",
                     user = settings.user.toUtf8(), password = settings.password.toUtf8(),
                     service = settings.service.toUtf8();

    PsqlRun run;
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        // In the child, standard output is redirected to the file, truncated first, before psql
        // replaces the process.
        const int fd = open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        const std::pair<const char*, const QByteArray*> variables[] = {{"PGSERVICE", &service},
                                                                       {"PGHOST", &host},
                                                                       {"PGPORT", &port},
                                                                       {"PGUSER", &user},
                                                                       {"PGPASSWORD", &password}};
        // Only non-empty values are set, so an unset field leaves psql to the inherited
        // environment and the service file.
        for (const auto& [name, value] : variables)
            if (!value->isEmpty())
                setenv(name, value->constData(), 1);
        setenv("PGCLIENTENCODING", "UTF8", 1);
        execvp("psql", argv.data());
        // Reached only when exec fails; _exit skips the parent's atexit handlers and static
        // destructors, and the nonzero status leaves ms at -1.
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 both reaps the child and returns its resource usage.
    wait4(pid, &status, 0, &usage);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.ms = t.elapsed();
    // ru_maxrss is in kilobytes on Linux.
    run.peakKiB = usage.ru_maxrss;
    // 1 s user and 250000 µs system give 1000 + 250 = 1250 ms; the µs are summed before dividing,
    // so a sum over a million still counts right.
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    return run;
}

// 130 ms against a floor of 100 gives "1.30"; a floor of 0 is divided as 1, so no division by
// zero.
QString ratio(qint64 ms, qint64 floorMs) {
    return QString::number(double(ms) / double(qMax<qint64>(floorMs, 1)), 'f', 2);
}

} // namespace bench
