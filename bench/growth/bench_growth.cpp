// Benchmark: how the costs grow with the register. For every register size and number of monthly
// archives (10 000 / 100 000 / 300 000 subscribers, 12 / 24 / 48 archives unless the options name
// others) it times, best of three, each against its floor measured in the same run:
// (psql's floors without its own start and connection):
//   - the subscriber list's first screen (the data set opened on its first page) against psql
//     reading the same statement's first page;
//   - one account's statement (a subscriber with payments in every archive) against psql reading
//     that account's payments from the register and every archive;
//   - the overview's figures against psql doing only the reading they cannot do without;
//   - the debtors' statement read whole against psql reading it to /dev/null;
// and prints one table. Each register is generated once, with its archives made as the month
// close makes them (korvelctl generate --months), in the database korvel_growth_<n>_<archives>.
//   bench_growth [--subscribers 10000,100000,300000] [--archives 12,24,48] [--drop]
// --drop removes the databases at the end.
#include "accountbook/core/account_statement.h"
#include "accountbook/core/overview_figures.h"
#include "accountbook/core/payment_sources.h"
#include "bench/support/bench_support.h"
#include "bench/support/floors.h"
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
#include <QTemporaryFile>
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

// The best of the rounds of the job and of psql running the script (a file of statements whose
// variables are given), taken in turns. psql's own start and connection (its best time for
// "select 1" in the same rounds) is taken off its time: the floor is the server's work and the
// reading of its answer only.
Timed best(db::Session& s, const QString& database, const std::function<void()>& job,
           const QByteArray& script, const QStringList& variables) {
    QTemporaryFile file;
    if (!file.open())
        throw db::Error(QStringLiteral("no temporary file for the psql script"));
    file.write(script);
    file.flush();
    QStringList arguments = variables;
    arguments << QStringLiteral("-f") << file.fileName();
    bench::runPsql(s.settings(), database, arguments); // warm the caches
    job();
    Timed t;
    qint64 start = -1;
    for (int i = 0; i < kRounds; ++i) {
        const bench::PsqlRun bare =
            bench::runPsql(s.settings(), database, {QStringLiteral("-c"), QStringLiteral("select 1")});
        if (bare.ok())
            start = start < 0 ? bare.ms : qMin(start, bare.ms);
        QElapsedTimer timer;
        timer.start();
        job();
        const qint64 ms = timer.elapsed();
        const bench::PsqlRun p = bench::runPsql(s.settings(), database, arguments);
        if (!p.ok())
            throw db::Error(QStringLiteral("psql failed on %1").arg(QString::fromUtf8(script.left(80))));
        t.ms = t.ms < 0 ? ms : qMin(t.ms, ms);
        t.floorMs = t.floorMs < 0 ? p.ms : qMin(t.floorMs, p.ms);
    }
    t.floorMs = qMax<qint64>(1, t.floorMs - qMax<qint64>(0, start));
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
        s, database,
        [&] {
            auto d = db::keyedList(s, list, QStringLiteral("id_abonenta"));
            d->setPageRows(db::kListPageRows);
            d->open();
        },
        (QStringLiteral("select * from (") + list + QStringLiteral(") l limit %1;\n").arg(db::kListPageRows))
            .toUtf8(),
        {});

    // A subscriber who paid in as many archives as anyone, from the middle of the register.
    const qint64 account = s.read(QStringLiteral("select id_abonenta from korvel.abonenti "
                                                 "order by id_abonenta offset (select count(*) / 2 "
                                                 "from korvel.abonenti) limit 1"))
                               .scalar()
                               .toLongLong();
    const QVector<accountbook::PaymentTable> tables = accountbook::paymentTables(s);
    row.statement = best(
        s, database,
        [&] { accountbook::readAccountStatement(s, account, billing::ChargingMode::InAdvance, 1); },
        (QStringLiteral("select * from (") +
         accountbook::paymentsUnion(tables, QStringLiteral("data_platega, summa_platega, prizn, recorded_at"),
                                    QStringLiteral("id_abonenta = :id_abonenta")) +
         QStringLiteral(") p order by data_platega;\n"))
            .toUtf8(),
        {QStringLiteral("-v"), QStringLiteral("id_abonenta=%1").arg(account)});

    const QDate today = billing::Clock::serverToday(s);
    const QDate current(today.year(), today.month(), 1);
    row.overview = best(
        s, database, [&] { accountbook::readOverview(s, std::nullopt); }, bench::overviewFloorScript(),
        {QStringLiteral("-v"), QStringLiteral("since='%1'").arg(current.addMonths(-23).toString(Qt::ISODate)),
         QStringLiteral("-v"), QStringLiteral("until='%1'").arg(current.addMonths(1).toString(Qt::ISODate))});

    const QString debtors = debts::DebtorStatements::owing();
    row.debtors = best(s, database, [&] { s.read(debtors); }, (debtors + QStringLiteral(";\n")).toUtf8(), {});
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

    out << "\nEach cell: the job / its floor in the same run = the ratio (best of " << kRounds
        << "; psql's floors without psql's own start and connection).\n"
        << "Targets: first screen < 300 ms, statement < 50 ms, overview < 200 ms.\n\n"
        << "| subscribers | archives | load | list's first screen / psql first page | statement of one "
           "account / psql of its payments | overview / physical floor | debtors' statement / psql |\n"
        << "|---|---|---|---|---|---|---|\n";
    for (const Row& r : rows)
        out << "| " << r.subscribers << " | " << r.archives << " | " << r.load << " | " << cell(r.firstScreen)
            << " | " << cell(r.statement) << " | " << cell(r.overview) << " | " << cell(r.debtors) << " |\n";
    out.flush();
    return 0;
}
