// Benchmark: the workstation started on a register of 100 000 subscribers, from the process start
// to its login window (the program ends itself there, as the install test has it do), against
// psql started on the same database and answering one statement: the floor of a program that
// starts and talks to the server.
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

namespace {

const char* const kDatabase = "korvel_bench";
const int kSubscribers = 100000;
const int kRounds = 5;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    try {
        bench::ensureRegisterDatabase(QString::fromLatin1(kDatabase), kSubscribers, out);
        db::Session s{QString::fromLatin1(kDatabase)};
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
        const QString program =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("korvel"));

        qint64 best = -1;
        for (int i = 0; i < kRounds; ++i) {
            QProcess korvel;
            korvel.setProcessEnvironment(env);
            korvel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QElapsedTimer t;
            t.start();
            korvel.start(program, {});
            if (!korvel.waitForFinished(60000) || korvel.exitCode() != 0) {
                out << "korvel did not start and end: " << korvel.readAllStandardOutput() << Qt::endl;
                return 1;
            }
            const qint64 ms = t.elapsed();
            if (best < 0 || ms < best)
                best = ms;
        }
        qint64 floor = -1;
        for (int i = 0; i < kRounds; ++i) {
            const bench::PsqlRun p = bench::runPsql(
                s.settings(), QString::fromLatin1(kDatabase),
                {QStringLiteral("-c"), QStringLiteral("select count(*) from korvel.abonenti")});
            if (p.ok() && (floor < 0 || p.ms < floor))
                floor = p.ms;
        }
        out << "start to the login window (and out again), " << kSubscribers << " subscribers\n";
        out << "  korvel: " << best << " ms (target < 500 ms)\n";
        out << "  psql starting and answering: " << floor << " ms; ratio " << bench::ratio(best, floor)
            << Qt::endl;
        return 0;
    } catch (const db::Error& e) {
        out << "bench_startup: " << e.message() << Qt::endl;
        return 1;
    }
}
