// Benchmark: the overview's figures (payments by month and place from the register and 24
// archives, the monthly charges, the debts by city and street and the debtors by months owed)
// over 100 000 subscribers (or as many as the first argument says) as the window shows them at
// once, the debts as last taken, and the taking of the debts anew that its worker runs next;
// against two floors measured in the same run: psql running the same statements (what the client
// adds) and, on the same connection, only the reading the figures cannot do without (the physical
// floor): the archived payments' month × place totals, the register's payments of the months,
// and one pass over the subscribers' rows with every column the debts and charges are computed
// from. The register first goes through a year of monthly tariff changes (every tariff on the first
// of each of the last twelve months), so that the charge history holds a dozen closed periods for
// most subscribers: the kept figures are read in the same time however long it grows.
#include "accountbook/core/overview_figures.h"
#include "bench/support/bench_support.h"
#include "bench/support/floors.h"
#include "billing/clock.h"
#include "payments/core/payment_archiver.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "tariffs/core/tariff_change.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QTextStream>

namespace {

// The usual size; another can be given as the first argument (and a database of its own as the
// second) for a shorter run.
const char* const kDatabase = "korvel_bench_overview";
const int kSubscribers = 100000;
const int kArchives = 24;
const int kRounds = 3;
const int kTariffMonths = 12;

// Archives the payments month by month as a register archived every month would hold them: the
// oldest archive takes everything before the months, each later one the payments of its month.
void makeArchives(db::Session& s, QTextStream& out) {
    if (s.read(QStringLiteral("select count(*) from korvel.spisarh")).scalar().toInt() >= kArchives)
        return;
    out << "making " << kArchives << " archives of the payment register (once)..." << Qt::endl;
    const QDate today = billing::Clock::serverToday(s);
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-kArchives + 1);
    s.exec(QStringLiteral(
               "create temporary table later as select * from korvel.oplata where data_platega >= :d"),
           {{QStringLiteral("d"), first}});
    s.exec(QStringLiteral("delete from korvel.oplata where data_platega >= :d"),
           {{QStringLiteral("d"), first}});
    payments::PaymentArchiver archiver(s);
    for (int i = 0; i < kArchives; ++i) {
        const QDate month = first.addMonths(i - 1);
        if (i > 0)
            s.exec(
                QStringLiteral("insert into korvel.oplata select * from later where data_platega >= :m and "
                               "data_platega < :n"),
                {{QStringLiteral("m"), month}, {QStringLiteral("n"), month.addMonths(1)}});
        archiver.archive(month.addMonths(1));
    }
    s.exec(QStringLiteral("insert into korvel.oplata select * from later where data_platega >= :m"),
           {{QStringLiteral("m"), first.addMonths(kArchives - 1)}});
    s.exec(QStringLiteral("drop table later"));
    s.exec(QStringLiteral("analyze"));
}

// Changes every tariff on the first of each of the last kTariffMonths months (each change closes
// the periods of the tariff's subscribers that began by then), once.
void makeHistory(db::Session& s, QTextStream& out) {
    const QDate today = billing::Clock::serverToday(s);
    if (s.read(QStringLiteral("select count(distinct period_end) from korvel.charge_history"))
            .scalar()
            .toInt() >= kTariffMonths)
        return;
    out << "changing every tariff monthly over " << kTariffMonths << " months (once)..." << Qt::endl;
    const db::Result tariffs =
        s.read(QStringLiteral("select id_tarifa from korvel.tarifi order by id_tarifa"));
    for (int k = kTariffMonths; k >= 1; --k) {
        const QDate day = QDate(today.year(), today.month(), 1).addMonths(-k + 1);
        billing::Clock::pinServerDate(s, day);
        billing::Clock::Pin pin(day);
        for (int r = 0; r < tariffs.rowCount(); ++r) {
            tariffs::TariffChangeRequest request;
            request.tariff = tariffs.value(r, 0).toInt();
            request.value = QString::number(300 + 10 * r + k); // a new fee every month
            tariffs::TariffChange(s).run(request);
        }
    }
    billing::Clock::pinServerDate(s, QDate());
    s.exec(QStringLiteral("analyze"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int subscribers = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : kSubscribers;
    if (subscribers <= 0) {
        out << "usage: bench_overview [subscribers [database]]" << Qt::endl;
        return 2;
    }
    const QString database =
        argc > 2 ? QString::fromLocal8Bit(argv[2])
        : subscribers == kSubscribers
            ? QString::fromLatin1(kDatabase)
            : QStringLiteral("%1_%2").arg(QString::fromLatin1(kDatabase)).arg(subscribers);
    try {
        bench::ensureRegisterDatabase(database, subscribers, out);
        db::Session s{database};
        s.open();
        makeArchives(s, out);
        makeHistory(s, out);
        const QDate today = billing::Clock::serverToday(s);
        const QDate current(today.year(), today.month(), 1);
        const QDate since = current.addMonths(-23);
        // psql fills the same named parameters as its own variables.
        const QStringList variables{
            QStringLiteral("-v"),
            QStringLiteral("since='%1'").arg(since.toString(Qt::ISODate)),
            QStringLiteral("-v"),
            QStringLiteral("until='%1'").arg(current.addMonths(1).toString(Qt::ISODate)),
            QStringLiteral("-v"),
            QStringLiteral("last='%1'").arg(current.toString(Qt::ISODate)),
            QStringLiteral("-v"),
            QStringLiteral("id_gorod=NULL")};
        // psql interpolates its variables in a script, not in -c commands.
        QTemporaryFile script;
        if (!script.open()) {
            out << "no temporary file for the script" << Qt::endl;
            return 1;
        }
        for (const QString& sql : accountbook::overviewStatements(s, since))
            script.write(sql.toUtf8() + ";\n");
        script.flush();
        QStringList psqlArguments = variables;
        psqlArguments << QStringLiteral("-f") << script.fileName();

        // The physical floor, on the readOverview's own connection.
        auto readFloor = [&] { bench::readOverviewFloor(s, since, current.addMonths(1)); };

        bench::runPsql(s.settings(), database, psqlArguments); // warm the caches
        readFloor();
        qint64 best = -1, floor = -1, physical = -1, take = -1;
        accountbook::OverviewFigures f;
        for (int i = 0; i < kRounds; ++i) {
            QElapsedTimer t;
            t.start();
            accountbook::takeOverviewDebts(s);
            const qint64 taking = t.elapsed();
            t.restart();
            f = accountbook::readOverview(s, std::nullopt, 24, accountbook::DebtsTaken::Kept);
            const qint64 ms = t.elapsed();
            take = take < 0 ? taking : qMin(take, taking);
            const bench::PsqlRun p = bench::runPsql(s.settings(), database, psqlArguments);
            if (!p.ok()) {
                out << "psql failed" << Qt::endl;
                return 1;
            }
            t.restart();
            readFloor();
            const qint64 raw = t.elapsed();
            best = best < 0 ? ms : qMin(best, ms);
            floor = floor < 0 ? p.ms : qMin(floor, p.ms);
            physical = physical < 0 ? raw : qMin(physical, raw);
        }
        qint64 debtors = 0;
        for (const auto& o : f.debtorsByMonths)
            debtors += o.debtors;
        out << "overview: " << subscribers << " subscribers, "
            << s.read(QStringLiteral("select count(*) from korvel.spisarh")).scalar().toInt() << " archives, "
            << f.places.size() << " places of payment, " << debtors << " debtors, "
            << s.read(QStringLiteral("select count(*) from korvel.charge_history")).scalar().toLongLong()
            << " closed periods\n";
        out << "  readOverview, debts as kept:  " << best << " ms (target < 200 ms)\n";
        out << "  taking the debts anew:        " << take << " ms (on the window's worker)\n";
        out << "  psql, the same statements:    " << floor << " ms\n";
        out << "  the physical floor:           " << physical << " ms\n";
        out << "  ratio readOverview / same statements: " << bench::ratio(best, floor) << "\n";
        out << "  ratio readOverview / physical floor:  " << bench::ratio(best, physical) << "\n";
        out << "  load average: " << bench::loadAverage() << Qt::endl;
        return 0;
    } catch (const db::Error& e) {
        out << "database error: " << e.what() << Qt::endl;
        return 1;
    }
}
