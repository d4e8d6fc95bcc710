// Benchmark: the tariff change of the register's largest tariff (every period closed, in one
// statement and in the window's batches of 2000), against the plain statements that write the
// same history and journal rows and close the same periods with the same values, each run on the same
// connection inside a transaction that is rolled back, so that every run starts from the same register. Best
// of three rounds each.
//   bench_tariff [subscribers]   (20 000 by default; the register is generated once per size)
#include "bench/support/bench_support.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "tariffs/core/tariff_change.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kRounds = 3;

// The same work done plainly, as the floor: the closed periods' rows of the charge history and
// of the account journal each written by one INSERT from the register as it stands, then the one
// UPDATE that closes the periods (no paid-ahead months): the debt fixed, the paid sum moved to
// summa2, the new period started today. The last statement's count is the periods closed.
QStringList floorStatements(int tariff) {
    const QString closing =
        QStringLiteral(
            "from korvel.abonenti a, korvel.tarifi t, korvel.lgota l, (select korvel.today() as today) d "
            "where a.id_tarifa = %1 and t.id_tarifa = a.id_tarifa and l.id_lgoti = a.id_lgoti "
            "and a.data_zakld <= d.today and t.znachenie is not null and l.znachl is not null")
            .arg(tariff);
    const QString debt =
        QStringLiteral("round(korvel.monthly_charge(t.znachenie, l.znachl) * "
                       "korvel.mesrab(a.data_zakld, a.d_otkl, a.otkl, a.data_otkl) - a.summa + "
                       "a.dolg, 2)");
    return {
        QStringLiteral("insert into korvel.charge_history (id_abonenta, period_start, period_end, tariff, "
                       "benefit, monthly_charge, months, disconnected_days, charged, debt_brought, paid, "
                       "debt_closed) select a.id_abonenta, a.data_zakld, d.today, t.znachenie, l.znachl, "
                       "korvel.monthly_charge(t.znachenie, l.znachl), korvel.whole_months(a.data_zakld, "
                       "d.today), a.d_otkl, korvel.monthly_charge(t.znachenie, l.znachl) * "
                       "korvel.mesrab(a.data_zakld, a.d_otkl, a.otkl, a.data_otkl), a.dolg, a.summa, ") +
            debt + QLatin1Char(' ') + closing,
        QStringLiteral("insert into korvel.account_journal (id_abonenta, kind, event_date, before, after) "
                       "select a.id_abonenta, 'period_closed', d.today, korvel.balance_columns(a.summa, "
                       "a.summa2, a.dolg, a.d_otkl, a.data_zakld), korvel.balance_columns(0, a.summa2 + "
                       "a.summa, ") +
            debt + QStringLiteral(", 0, d.today) ") + closing,
        QStringLiteral("update korvel.abonenti a set dolg = ") + debt +
            QStringLiteral(", summa2 = a.summa2 + a.summa, summa = 0, d_otkl = 0, data_zakld = d.today "
                           "from korvel.tarifi t, korvel.lgota l, (select korvel.today() as today) d "
                           "where a.id_tarifa = %1 and t.id_tarifa = a.id_tarifa and l.id_lgoti = a.id_lgoti "
                           "and a.data_zakld <= d.today and t.znachenie is not null and l.znachl is not null")
                .arg(tariff)};
}

qint64 runAll(db::Session& s, const QStringList& statements) {
    qint64 rows = 0;
    for (const QString& statement : statements)
        rows = s.exec(statement).affectedRows();
    return rows;
}

// Runs the work inside a transaction that is rolled back; its time in ms. The rows the runs before
// left behind are vacuumed first, so that no run pays for another's.
qint64 rolledBack(db::Session& s, const std::function<void()>& work) {
    s.exec(QStringLiteral("vacuum korvel.abonenti"));
    s.exec(QStringLiteral("begin"));
    QElapsedTimer t;
    t.start();
    work();
    const qint64 ms = t.elapsed();
    s.exec(QStringLiteral("rollback"));
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int subscribers = argc > 1 ? std::atoi(argv[1]) : 20000;
    const QString database = QStringLiteral("korvel_bench_tariff_%1").arg(subscribers);
    try {
        bench::ensureRegisterDatabase(database, subscribers, out);
        db::Session s{database};
        s.open();
        const db::Result largest = s.exec(QStringLiteral(
            "select a.id_tarifa, t.znachenie::text, count(*) from korvel.abonenti a join korvel.tarifi t "
            "using (id_tarifa) group by 1, 2 order by 3 desc limit 1"));
        const int tariff = largest.value(0, 0).toInt();
        tariffs::TariffChangeRequest request;
        request.tariff = tariff;
        request.value = largest.value(0, 1).toString();
        const QStringList floor = floorStatements(tariff);

        qint64 floorClosed = 0, closed = 0;
        qint64 floorMs = -1, oneMs = -1, batchedMs = -1;
        auto best = [](qint64& bestMs, qint64 ms) { bestMs = bestMs < 0 ? ms : qMin(bestMs, ms); };
        rolledBack(s, [&] { runAll(s, floor); }); // warm the caches
        for (int round = 0; round < kRounds; ++round) {
            best(floorMs, rolledBack(s, [&] { floorClosed = runAll(s, floor); }));
            best(oneMs, rolledBack(s, [&] { closed = tariffs::TariffChange(s).run(request).closed; }));
            best(batchedMs, rolledBack(s, [&] {
                     tariffs::TariffChange change(s);
                     change.setBatchSize(2000);
                     change.run(request);
                 }));
        }
        out << "tariff change of " << largest.value(0, 2).toInt() << " subscribers (" << subscribers
            << " in the register), " << closed << " periods closed (floor: " << floorClosed << ")\n"
            << "  history and journal INSERTs + UPDATE (floor): " << floorMs << " ms\n"
            << "  core, one statement:       " << oneMs << " ms, ratio " << bench::ratio(oneMs, floorMs)
            << " (target <= 1.30)\n"
            << "  core, batches of 2000:     " << batchedMs << " ms, ratio "
            << bench::ratio(batchedMs, floorMs) << Qt::endl;
        return closed == floorClosed ? 0 : 1;
    } catch (const db::Error& e) {
        out << "bench_tariff: " << e.message() << Qt::endl;
        return 1;
    } catch (const tariffs::TariffChangeError& e) {
        out << "bench_tariff: " << e.message() << Qt::endl;
        return 1;
    }
}
