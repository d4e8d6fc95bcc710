// Benchmark: how the costs grow with the register. For every register size and number of monthly
// archives (10 000 / 100 000 / 300 000 subscribers, 12 / 24 / 48 archives unless the options name
// others) it times, best of three, each against its floor measured in the same run:
// (each floor run on the same connection, in turns with the job):
//   - the subscriber list's first screen (the data set opened on its first page) against the same
//     statement's first page read plainly;
//   - one account's statement (a subscriber from the middle of the register) against reading that
//     account's payments from the register and every archive;
//   - the overview's figures against the reading they cannot do without;
//   - the debtors' statement read whole against one pass over the subscribers' rows;
// and prints one table. Each register is generated once, with its archives made as the month
// close makes them (korvelctl generate --months), in the database korvel_growth_<n>_<archives>.
//   bench_growth [--subscribers 10000,100000,300000] [--archives 12,24,48] [--drop]
// --drop removes the databases at the end.
#include "accountbook/core/account_statement.h"
#include "accountbook/core/overview_figures.h"
#include "accountbook/core/payment_sources.h"
#include "bench/support/bench_support.h"
#include "bench/support/floors.h"
#include "bench/support/stall_meter.h"
#include "billing/charge_statements.h"
#include "billing/clock.h"
#include "debts/core/debt_statements.h"
#include "lists/core/list_statements.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "setup/schema_installer.h"
#include "tools/sample_register/synthetic_register.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <functional>

namespace {

const int kRounds = 3;

struct Timed {
    qint64 ms = -1;
    qint64 floorMs = -1;
};

struct Row {
    int subscribers = 0;
    int archives = 0;
    QString load;
    Timed firstScreen, statement, overview, debtors;
};

QVector<int> numbers(const QString& text) {
    QVector<int> out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 0)
            return {};
        out << n;
    }
    return out;
}

// The best of the rounds of the job and of its floor, taken in turns on the same connection.
Timed best(const std::function<void()>& job, const std::function<void()>& floor) {
    floor(); // warm the caches
    job();
    Timed t;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        job();
        const qint64 ms = timer.elapsed();
        timer.restart();
        floor();
        const qint64 floorMs = timer.elapsed();
        t.ms = t.ms < 0 ? ms : qMin(t.ms, ms);
        t.floorMs = t.floorMs < 0 ? floorMs : qMin(t.floorMs, floorMs);
    }
    return t;
}

// A statement on the server's maintenance database, the name bound where it is a value and quoted
// by the server where it is a name.
void onServer(const QString& database, const QString& unlessTrue, const QString& statement) {
    db::ConnectionSettings settings;
    settings.database = QStringLiteral("postgres");
    db::Session admin(settings);
    admin.open();
    const db::Params name{{QStringLiteral("n"), database}};
    if (!unlessTrue.isEmpty() && admin.exec(unlessTrue, name).scalar().toBool())
        return;
    admin.exec(statement.arg(admin.exec(QStringLiteral("select quote_ident(:n)"), name).scalar().toString()));
}

void ensureRegister(const QString& database, int subscribers, int archives, QTextStream& out) {
    onServer(database, QStringLiteral("select exists (select 1 from pg_database where datname = :n)"),
             QStringLiteral("create database %1"));
    db::Session s{database};
    s.open();
    setup::SchemaInstaller(s).upgrade();
    sample::SyntheticRegister generator(s);
    if (generator.registerExists())
        return;
    out << "generating " << subscribers << " subscribers with " << archives << " archives in " << database
        << "..." << Qt::endl;
    sample::SyntheticRegister::Options o;
    o.subscribers = subscribers;
    o.months = archives;
    QElapsedTimer t;
    t.start();
    const auto sum = generator.fill(o);
    out << "  " << sum.payments << " payments, " << sum.archivedPayments << " archived, in " << t.elapsed()
        << " ms (load " << bench::loadAverage() << ")" << Qt::endl;
}

Row measure(const QString& database, int subscribers, int archives) {
    Row row{subscribers, archives, bench::loadAverage(), {}, {}, {}, {}};
    db::Session s{database};
    s.open();

    const QString list = lists::SubscriberListStatements::kInitial;
    row.firstScreen = best(
        [&] {
            auto d = db::keyedList(s, list, QStringLiteral("id_abonenta"));
            d->setPageRows(db::kListPageRows);
            d->open();
            // The first page comes from a worker.
            bench::spinUntil([&] { return !d->isLoading(); });
        },
        [&] {
            s.read(QStringLiteral("select * from (") + list +
                   QStringLiteral(") l limit %1").arg(db::kListPageRows));
        });

    // A subscriber who paid in as many archives as anyone, from the middle of the register.
    const db::Params account{
        {QStringLiteral("id_abonenta"),
         s.read(QStringLiteral("select id_abonenta from korvel.abonenti order by id_abonenta "
                               "offset (select count(*) / 2 from korvel.abonenti) limit 1"))
             .scalar()}};
    const QVector<accountbook::PaymentTable> tables = accountbook::paymentTables(s);
    const QString payments =
        QStringLiteral("select * from (") +
        accountbook::paymentsUnion(tables, QStringLiteral("data_platega, summa_platega, prizn, recorded_at"),
                                   QStringLiteral("id_abonenta = :id_abonenta")) +
        QStringLiteral(") p order by data_platega");
    row.statement = best(
        [&] {
            accountbook::readAccountStatement(s, account.value(QStringLiteral("id_abonenta")).toLongLong(),
                                              billing::ChargingMode::InAdvance, 1);
        },
        [&] { s.read(payments, account); });

    const QDate today = billing::Clock::serverToday(s);
    const QDate current(today.year(), today.month(), 1);
    row.overview = best([&] { accountbook::readOverview(s, std::nullopt); },
                        [&] { bench::readOverviewFloor(s, current.addMonths(-23), current.addMonths(1)); });

    // The debtors against one pass over every subscriber's row with what the debt is made of, in
    // the list's order.
    const QString debtors = debts::DebtorStatements::owing();
    row.debtors = best(
        [&] { s.read(debtors); },
        [&] {
            s.read(QStringLiteral("select a.id_abonenta, a.summa, a.dolg, a.summa2, a.data_zakld, a.d_otkl, "
                                  "a.otkl, a.data_otkl, a.id_tarifa, a.id_lgoti from korvel.abonenti a "
                                  "order by a.id_abonenta"));
        });
    return row;
}

QString cell(const Timed& t) {
    return QStringLiteral("%1 ms / %2 ms = %3").arg(t.ms).arg(t.floorMs).arg(bench::ratio(t.ms, t.floorMs));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QVector<int> sizes{10000, 100000, 300000};
    QVector<int> archiveCounts{12, 24, 48};
    bool drop = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--drop")) {
            drop = true;
        } else if (args[i] == QLatin1String("--subscribers") && i + 1 < args.size()) {
            sizes = numbers(args[++i]);
        } else if (args[i] == QLatin1String("--archives") && i + 1 < args.size()) {
            archiveCounts = numbers(args[++i]);
        } else {
            sizes.clear();
        }
        if (sizes.isEmpty() || archiveCounts.isEmpty() || sizes.contains(0)) {
            out << "usage: bench_growth [--subscribers N,N...] [--archives A,A...] [--drop]" << Qt::endl;
            return 2;
        }
    }
    QVector<Row> rows;
    try {
        for (const int n : sizes) {
            for (const int a : archiveCounts) {
                const QString database = QStringLiteral("korvel_growth_%1_%2").arg(n).arg(a);
                ensureRegister(database, n, a, out);
                const Row row = measure(database, n, a);
                out << n << " subscribers, " << a << " archives (load " << row.load << "): first screen "
                    << cell(row.firstScreen) << "; statement " << cell(row.statement) << "; overview "
                    << cell(row.overview) << "; debtors " << cell(row.debtors) << Qt::endl;
                rows << row;
                if (drop)
                    onServer(database, QString(), QStringLiteral("drop database %1 with (force)"));
            }
        }
    } catch (const db::Error& e) {
        out << "database error: " << e.what() << Qt::endl;
        return 1;
    }

    out << "\nEach cell: the job / its floor in the same run on the same connection = the ratio (best of "
        << kRounds << ").\n"
        << "Targets: first screen < 300 ms, statement < 50 ms, overview < 200 ms.\n\n"
        << "| subscribers | archives | load | list's first screen / its first page read | statement of one "
           "account / its payments read | overview / physical floor | debtors' statement / one pass |\n"
        << "|---|---|---|---|---|---|---|\n";
    for (const Row& r : rows)
        out << "| " << r.subscribers << " | " << r.archives << " | " << r.load << " | " << cell(r.firstScreen)
            << " | " << cell(r.statement) << " | " << cell(r.overview) << " | " << cell(r.debtors) << " |\n";
    out.flush();
    return 0;
}
