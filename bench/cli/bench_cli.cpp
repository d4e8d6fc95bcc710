// Benchmark: korvelctl debtors and korvelctl export --sber run as an office's script runs them, each
// against two floors measured in turns with it: psql copying the rows of the same statement (what
// our client adds to the server's work), and the physical floor, psql copying in one pass the
// subscribers' columns the answer is computed from (what no program giving this answer can skip),
// independent of our SQL. Best of three each; prints the ratios and the machine's load.
//
//   bench_cli [database [korvelctl]]   (default korvel_bench_export and the korvelctl beside it)
#include "bankexport/core/register_statement.h"
#include "bench/support/bench_support.h"
#include "bench/support/floors.h"
#include "debts/core/debt_statements.h"
#include "platform/db/error.h"
#include "platform/db/session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

const int kSubscribers = 100000;
const int kRounds = 3;

const QString kColumns = bench::subscriberColumnsFloor();

// korvelctl with its arguments, its output to the file; the wall time, -1 when it failed.
qint64 runKorvelctl(const QString& program, const QStringList& arguments, const QString& file) {
    QProcess p;
    p.setStandardOutputFile(file);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return t.elapsed();
}

struct Job {
    QString name;
    std::function<qint64()> run;
    qint64 best = -1;
};

void take(Job& job) {
    const qint64 ms = job.run();
    if (ms >= 0 && (job.best < 0 || ms < job.best))
        job.best = ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString database =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("korvel_bench_export");
    const QString korvelctl =
        argc > 2 ? QString::fromLocal8Bit(argv[2])
                 : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("korvelctl"));
    if (!QFileInfo(korvelctl).isExecutable()) {
        out << "bench_cli: no korvelctl at " << korvelctl << Qt::endl;
        return 1;
    }
    try {
        bench::ensureRegisterDatabase(database, kSubscribers, out);
        db::Session s{database};
        s.open();
        const db::ConnectionSettings cs = s.settings();
        const qint64 subscribers =
            s.read(QStringLiteral("select count(*) from korvel.abonenti")).scalar().toLongLong();
        QTemporaryDir dir;
        const auto file = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
        const auto copy = [&](const QString& sql, const char* name) {
            return [&cs, &database, sql, path = file(name)] {
                return bench::runPsql(cs, database,
                                      {QStringLiteral("-c"), QStringLiteral("COPY (%1) TO STDOUT").arg(sql)},
                                      path)
                    .ms;
            };
        };
        const QString database_ = QStringLiteral("--database");
        const QString debtorsSql = debts::DebtorStatements::printed(std::nullopt, std::nullopt).sql;
        // The export as korvelctl makes it without a dat.ini: one month, charged in advance.
        const QString exportSql = bankexport::registerStatement(billing::ChargingMode::InAdvance, 1, false);
        QList<Job> jobs{
            {QStringLiteral("korvelctl debtors"),
             [&] {
                 return runKorvelctl(korvelctl, {QStringLiteral("debtors"), database_, database},
                                     file("debtors.txt"));
             }},
            {QStringLiteral("psql COPY of the debtors' statement"), copy(debtorsSql, "debtors-copy.txt")},
            {QStringLiteral("korvelctl export --sber"),
             [&] {
                 return runKorvelctl(korvelctl,
                                     {QStringLiteral("export"), QStringLiteral("--sber"),
                                      QStringLiteral("--advance"), QStringLiteral("--months"),
                                      QStringLiteral("1"), QStringLiteral("--out"), file("export.txt"),
                                      database_, database},
                                     QProcess::nullDevice());
             }},
            {QStringLiteral("psql COPY of the export's statement"), copy(exportSql, "export-copy.txt")},
            {QStringLiteral("physical floor: psql COPY of the columns used"), copy(kColumns, "columns.txt")},
        };
        copy(kColumns, "warm.txt")(); // the server's caches warm
        const QString loadBefore = bench::loadAverage();
        for (int round = 0; round < kRounds; ++round)
            for (Job& job : jobs)
                take(job);
        const QString loadAfter = bench::loadAverage();
        for (const Job& job : jobs)
            if (job.best < 0) {
                out << "bench_cli: " << job.name << " failed" << Qt::endl;
                return 1;
            }
        const auto size = [&](const char* name) {
            return QString::number(QFileInfo(file(name)).size() / 1048576.0, 'f', 1);
        };
        const qint64 floor = jobs[4].best;
        out << "database " << database << ", " << subscribers << " subscribers, load " << loadBefore << " → "
            << loadAfter << ", best of " << kRounds << "\n";
        out << "physical floor (" << size("columns.txt") << " MiB): " << floor << " ms\n";
        out << "korvelctl debtors: " << jobs[0].best << " ms (" << size("debtors.txt") << " MiB), "
            << bench::ratio(jobs[0].best, floor) << "× the physical floor, "
            << bench::ratio(jobs[0].best, jobs[1].best) << "× psql's COPY of its statement (" << jobs[1].best
            << " ms; " << bench::ratio(jobs[1].best, floor) << "× the floor)\n";
        out << "korvelctl export --sber: " << jobs[2].best << " ms (" << size("export.txt") << " MiB), "
            << bench::ratio(jobs[2].best, floor) << "× the physical floor, "
            << bench::ratio(jobs[2].best, jobs[3].best) << "× psql's COPY of its statement (" << jobs[3].best
            << " ms; " << bench::ratio(jobs[3].best, floor) << "× the floor)\n";
        out << "target: each korvelctl job <= 1.50× the physical floor" << Qt::endl;
        return 0;
    } catch (const db::Error& e) {
        out << "bench_cli: " << e.message() << Qt::endl;
        return 1;
    }
}
