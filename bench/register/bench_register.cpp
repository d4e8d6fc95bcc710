// Benchmark: the lists of the whole register over 100 000 subscribers (the subscriber list as it
// opens, the main grid's all subscribers, the debtors), each read through db::DataSet value by
// value, against psql running the same statement to /dev/null.
#include "bench/support/bench_support.h"
#include "debts/core/debt_statements.h"
#include "lists/core/list_statements.h"
#include "model/charge_statements.h"
#include "model/register_generator.h"
#include "model/schema_installer.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QPair>
#include <QTextStream>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kDatabase = "korvel_bench";
const int kSubscribers = 100000;
const int kRounds = 3;

// A "VmHWM:" or "VmRSS:" line of /proc/self/status, in KiB.
long statusKiB(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k(key);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Resets the peak resident size of this process to the current one.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Run {
    qint64 ms = 0;
    long peakKiB = 0;
    int rows = 0;
    qint64 bytes = 0; // sum of the values' text lengths
    qint64 nonNull = 0;
};

Run readThroughDataSet(db::Session& s, const QString& sql) {
    Run run;
    resetPeak();
    const long before = statusKiB("VmRSS:");
    QElapsedTimer t;
    t.start();
    {
        db::DataSet d(s, sql);
        d.open();
        const int fields = d.fieldCount();
        qint64 checksum = 0;
        for (int r = 0; r < d.rowCount(); ++r)
            for (int f = 0; f < fields; ++f) {
                const QVariant v = d.value(r, f);
                checksum += v.isValid();
            }
        run.ms = t.elapsed();
        run.rows = d.rowCount();
        for (int r = 0; r < d.rowCount(); ++r)
            for (int f = 0; f < fields; ++f)
                run.bytes += d.result().rawLength(r, f);
        run.nonNull = checksum;
        run.peakKiB = statusKiB("VmHWM:") - before;
    }
    return run;
}

Run readThroughPsql(const db::ConnectionSettings& cs, const QString& sql) {
    const bench::PsqlRun p =
        bench::runPsql(cs, QString::fromLatin1(kDatabase), {QStringLiteral("-A"), QStringLiteral("-c"), sql});
    Run run;
    run.ms = p.ms;
    run.peakKiB = p.peakKiB;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    try {
        bench::ensureRegisterDatabase(QString::fromLatin1(kDatabase), kSubscribers, out);
        db::Session s{QString::fromLatin1(kDatabase)};
        s.open();
        const QList<QPair<QString, QString>> statements{
            {QStringLiteral("subscriber list"), lists::SubscriberListStatements::kInitial},
            {QStringLiteral("main grid, all subscribers"),
             model::ChargeStatements::allSubscribers(model::ChargingMode::InArrears, 3)},
            {QStringLiteral("debtors"), debts::DebtorStatements::owing()},
        };
        for (const auto& [name, sql] : statements) {
            readThroughPsql(s.settings(), sql); // warm the server's caches
            Run best, psql;
            best.ms = psql.ms = -1;
            for (int i = 0; i < kRounds; ++i) {
                const Run d = readThroughDataSet(s, sql);
                const Run p = readThroughPsql(s.settings(), sql);
                if (p.ms < 0) {
                    out << "psql failed" << Qt::endl;
                    return 1;
                }
                if (best.ms < 0 || d.ms < best.ms)
                    best = d;
                if (psql.ms < 0 || p.ms < psql.ms)
                    psql = p;
                best.peakKiB = qMax(best.peakKiB, d.peakKiB);
                psql.peakKiB = qMax(psql.peakKiB, p.peakKiB);
            }
            const double resultMiB = best.bytes / 1048576.0;
            out << name << "\n";
            out << "  rows: " << best.rows << ", values not null: " << best.nonNull
                << ", result size (sum of value lengths): " << QString::number(resultMiB, 'f', 1) << " MiB\n";
            out << "  DataSet open + read every value: " << best.ms << " ms, peak memory growth "
                << QString::number(best.peakKiB / 1024.0, 'f', 1) << " MiB ("
                << QString::number(best.peakKiB / 1024.0 / resultMiB, 'f', 2) << " x result)\n";
            out << "  psql to /dev/null:               " << psql.ms << " ms, peak memory "
                << QString::number(psql.peakKiB / 1024.0, 'f', 1) << " MiB ("
                << QString::number(psql.peakKiB / 1024.0 / resultMiB, 'f', 2) << " x result)\n";
            out << "  time ratio DataSet / psql: " << bench::ratio(best.ms, psql.ms) << " (target <= 1.50)"
                << Qt::endl;
        }
        return 0;
    } catch (const db::Error& e) {
        out << "bench_register: " << e.message() << Qt::endl;
        return 1;
    }
}
