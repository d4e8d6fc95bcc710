// Benchmark: the workstation started on a register of 100 000 subscribers, from the process start
// to its login window (the program ends itself there, as the install test has it do), against the
// floor of a GUI start: a bare Qt Widgets + libpq program (bench_minimal_login) that connects the
// same way, asks one thing and shows a password dialog, run the same way, rounds taken in turns.
// psql started on the same database and answering one statement is printed beside them.
//   bench_startup [subscribers]
#include "bench/support/bench_support.h"
#include "platform/db/error.h"
#include "platform/db/session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdlib>

namespace {

const int kRounds = 5;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // The register of the other benchmarks of that size; 100 000 subscribers by default.
    const int subscribers = argc > 1 ? std::atoi(argv[1]) : 100000;
    const QString database = subscribers == 100000
                                 ? QStringLiteral("korvel_bench")
                                 : QStringLiteral("korvel_bench_stalls_%1").arg(subscribers);
    try {
        bench::ensureRegisterDatabase(database, subscribers, out);
        db::Session s{database};
        s.open();
        const db::ConnectionSettings c = s.connectedSettings();

        // The program reaches the benchmark's database through a korvel service of its own.
        QTemporaryDir dir;
        const QString serviceFile = dir.filePath(QStringLiteral("pg_service.conf"));
        QFile f(serviceFile);
        if (!f.open(QIODevice::WriteOnly))
            throw db::Error(QStringLiteral("cannot write ") + serviceFile);
        f.write(QStringLiteral("[korvel]\nhost=%1\nport=%2\nuser=%3\npassword=%4\ndbname=%5\n")
                    .arg(c.host, QString::number(c.port), c.user, c.password, c.database)
                    .toUtf8());
        f.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGSERVICEFILE"), serviceFile);
        env.remove(QStringLiteral("PGSERVICE"));
        env.insert(QStringLiteral("KORVEL_QUIT_AT_LOGIN"), QStringLiteral("1"));
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QDir binDir(QCoreApplication::applicationDirPath());
        // The best of kRounds starts of a program, to its login window and out again.
        const auto bestStart = [&](const QString& program, qint64& into) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QElapsedTimer t;
            t.start();
            p.start(program, {});
            if (!p.waitForFinished(60000) || p.exitCode() != 0)
                throw db::Error(program + QStringLiteral(" did not start and end"));
            const qint64 ms = t.elapsed();
            if (into < 0 || ms < into)
                into = ms;
        };
        qint64 best = -1, minimal = -1;
        for (int i = 0; i < kRounds; ++i) {
            bestStart(binDir.filePath(QStringLiteral("korvel")), best);
            bestStart(binDir.filePath(QStringLiteral("bench_minimal_login")), minimal);
        }
        qint64 floor = -1;
        for (int i = 0; i < kRounds; ++i) {
            const bench::PsqlRun p = bench::runPsql(
                s.settings(), database,
                {QStringLiteral("-c"), QStringLiteral("select count(*) from korvel.abonenti")});
            if (p.ok() && (floor < 0 || p.ms < floor))
                floor = p.ms;
        }
        double load = 0;
        QFile loadavg(QStringLiteral("/proc/loadavg"));
        if (loadavg.open(QIODevice::ReadOnly))
            load = loadavg.readAll().split(' ').value(0).toDouble();
        out << "start to the login window (and out again), " << subscribers << " subscribers, load " << load
            << "\n";
        out << "  korvel: " << best << " ms\n";
        out << "  bare Qt Widgets + libpq password dialog (the floor): " << minimal << " ms; ratio "
            << bench::ratio(best, minimal) << " (target <= 1.5)\n";
        out << "  psql starting and answering: " << floor << " ms; ratio " << bench::ratio(best, floor)
            << Qt::endl;
        return 0;
    } catch (const db::Error& e) {
        out << "bench_startup: " << e.message() << Qt::endl;
        return 1;
    }
}
