// Benchmark: the lists of the whole register over 100 000 subscribers (the subscriber list as it
// opens, the main grid's all subscribers, the debtors), each read through db::DataSet value by
// value, against psql running the same statement to /dev/null; then what an operator waits for:
// the first screen of the subscriber list and of the debtors (read first screen first, as the
// windows read them), a click on an entrance in the main window's navigator, and the card's
// lookup by name and by account number.
#include "bench/support/bench_support.h"
#include "bench/support/floors.h"
#include "bench/support/stall_meter.h"
#include "billing/charge_statements.h"
#include "debts/core/debt_statements.h"
#include "lists/core/list_statements.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "setup/schema_installer.h"
#include "subscribers/core/subscriber_lookup.h"
#include "tools/sample_register/synthetic_register.h"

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

// Opens the list first screen first and reads the values of its first screen (40 rows): what the
// window shows at once. Then reads the rest, as the window does while idle.
struct FirstScreen {
    qint64 firstMs = 0, completeMs = 0;
    int rows = 0;
};

FirstScreen readFirstScreen(db::Session& s, const QString& sql) {
    FirstScreen run;
    QElapsedTimer t;
    t.start();
    db::DataSet d(s, sql);
    d.setPageRows(db::kListPageRows);
    d.open();
    // The first page comes from a worker.
    bench::spinUntil([&] { return !d.isLoading(); });
    qint64 checksum = 0;
    for (int r = 0; r < qMin(40, d.rowCount()); ++r)
        for (int f = 0; f < d.fieldCount(); ++f)
            checksum += d.value(r, f).isValid();
    run.firstMs = t.elapsed();
    d.fetchAll();
    run.completeMs = t.elapsed();
    run.rows = d.rowCount() + int(checksum * 0);
    return run;
}

// Time of the best of three runs of the work, in microseconds.
template <typename Work> qint64 bestMicroseconds(Work work) {
    qint64 best = -1;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        const qint64 us = t.nsecsElapsed() / 1000;
        if (best < 0 || us < best)
            best = us;
    }
    return best;
}

QString ms(qint64 microseconds) {
    return QString::number(microseconds / 1000.0, 'f', 1) + QStringLiteral(" ms");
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
             billing::ChargeStatements::allSubscribers(billing::ChargingMode::InArrears, 3)},
            {QStringLiteral("debtors"), debts::DebtorStatements::owing()},
        };
        // The physical floor of every list of the whole register: psql reading in one pass the
        // subscribers' columns the lists are computed from (independent of our SQL).
        const QString columns = bench::subscriberColumnsFloor();
        for (const auto& [name, sql] : statements) {
            readThroughPsql(s.settings(), sql); // warm the server's caches
            Run best, psql, floor;
            best.ms = psql.ms = floor.ms = -1;
            for (int i = 0; i < kRounds; ++i) {
                const Run d = readThroughDataSet(s, sql);
                const Run p = readThroughPsql(s.settings(), sql);
                const Run f = readThroughPsql(s.settings(), columns);
                if (p.ms < 0 || f.ms < 0) {
                    out << "psql failed" << Qt::endl;
                    return 1;
                }
                if (floor.ms < 0 || f.ms < floor.ms)
                    floor = f;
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
            out << "  time ratio DataSet / psql: " << bench::ratio(best.ms, psql.ms) << " (target <= 1.50)\n";
            out << "  physical floor, psql reading the columns used: " << floor.ms
                << " ms; time ratio DataSet / "
                << "floor: " << bench::ratio(best.ms, floor.ms)
                << ", psql / floor: " << bench::ratio(psql.ms, floor.ms) << ", load " << bench::loadAverage()
                << Qt::endl;
        }

        // The first screen of the lists of the whole register, against psql reading the whole
        // statement (what the window waited for when it read every row before showing any).
        const QList<QPair<QString, QString>> firstScreens{
            {QStringLiteral("subscriber list"), lists::SubscriberListStatements::kInitial},
            {QStringLiteral("debtors"), debts::DebtorStatements::owing()},
        };
        for (const auto& [name, sql] : firstScreens) {
            FirstScreen best;
            best.firstMs = -1;
            for (int i = 0; i < kRounds; ++i) {
                const FirstScreen f = readFirstScreen(s, sql);
                if (best.firstMs < 0 || f.firstMs < best.firstMs)
                    best = f;
            }
            const Run p = readThroughPsql(s.settings(), sql);
            out << name << ", first screen first (pages of " << db::kListPageRows << " rows)\n";
            out << "  first screen: " << best.firstMs
                << " ms (target < 300 ms); every row read: " << best.completeMs << " ms, " << best.rows
                << " rows\n";
            out << "  psql, the whole statement: " << p.ms
                << " ms; ratio first screen / psql: " << bench::ratio(best.firstMs, p.ms) << Qt::endl;
        }

        // A click on an entrance in the main window's navigator: the subscriber grid follows the
        // entrance list (its master) to the entrance clicked, against the same statement read
        // straight through the session.
        {
            const QString sql =
                billing::ChargeStatements::subscriberList(billing::ChargingMode::InAdvance, 1);
            db::DataSet entrances(s,
                                  QStringLiteral("select id_podezd from korvel.podezd order by id_podezd"));
            entrances.open();
            db::DataSet subscribers(s, sql);
            subscribers.setMaster(&entrances, {QStringLiteral("id_podezd")});
            subscribers.open();
            const int clicks = qMin(50, entrances.rowCount());
            int next = 0;
            const qint64 click = bestMicroseconds([&] {
                for (int i = 0; i < clicks; ++i)
                    entrances.setCurrentRow(next++ % entrances.rowCount());
            });
            const QVariant entrance = entrances.value(entrances.rowCount() / 2, 0);
            const qint64 raw = bestMicroseconds([&] {
                for (int i = 0; i < clicks; ++i)
                    s.read(sql, {{QStringLiteral("id_podezd"), entrance}});
            });
            out << "entrance click (main grid follows the entrance)\n";
            out << "  per click: " << ms(click / clicks)
                << " (target < 50 ms); the statement alone: " << ms(raw / clicks) << "; ratio "
                << bench::ratio(click, raw) << Qt::endl;
        }

        // The card's lookup, by a name and by an account number.
        {
            const db::Result any =
                s.read(QStringLiteral("select fio, id_abonenta from korvel.abonenti "
                                      "where fio is not null order by id_abonenta desc limit 1"));
            const QString name = any.text(0, 0), account = any.text(0, 1);
            const qint64 byName =
                bestMicroseconds([&] { subscribers::SubscriberLookup::find(s, name, false, 3); });
            const qint64 byAccount =
                bestMicroseconds([&] { subscribers::SubscriberLookup::find(s, account, false, 3); });
            out << "card lookup\n  by name: " << ms(byName) << ", by account number: " << ms(byAccount)
                << Qt::endl;
        }
        return 0;
    } catch (const db::Error& e) {
        out << "bench_register: " << e.message() << Qt::endl;
        return 1;
    }
}
