// Benchmark: how long the thread that owns the windows goes without an event-loop turn (a timer
// of 1 ms that should fire all the time) while the subscriber list and the debtors of a generated
// register are opened and filled, sorted by a title click, searched for a row not read yet and
// exported to XLSX. Each is run with the long work on workers (as the workstation runs it) and
// without (every page, sort and file on the owning thread), against the floor: the longest gap of
// the same timer while nothing else happens. The subscriber list's first screen is timed against
// psql reading the first 300 rows of the same statement.
//   bench_list_stalls [subscribers]   (20 000 by default; the register is generated once per size)
#include "bench/support/bench_support.h"
#include "bench/support/stall_meter.h"
#include "debts/core/debt_statements.h"
#include "lists/core/list_statements.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/spreadsheet/dataset_sheet.h"
#include "platform/spreadsheet/sheet_writer.h"
#include "platform/ui/background_job.h"
#include "platform/ui/db_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdlib>
#include <functional>

namespace {

std::unique_ptr<db::DataSet> list(db::Session& s, const QString& sql, const QString& key) {
    auto d = db::keyedList(s, sql, key);
    d->setPageRows(db::kListPageRows);
    return d;
}

// A list shown in a grid as the list windows show it (every field a column, fitted to the width),
// so that what the view does with the rows counts too.
struct ShownList {
    std::unique_ptr<db::DataSet> rows;
    std::unique_ptr<ui::DbGrid> grid;
    ShownList(db::Session& s, const QString& sql, const QString& key)
        : rows(list(s, sql, key)), grid(std::make_unique<ui::DbGrid>()) {
        grid->setDataSet(rows.get());
        grid->setFitToWidth(true);
        grid->resize(1000, 700);
        grid->show();
    }
    ~ShownList() { grid.reset(); }
    db::DataSet* operator->() const { return rows.get(); }
    db::DataSet& operator*() const { return *rows; }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const int subscribers = argc > 1 ? std::atoi(argv[1]) : 20000;
    const QString database = QStringLiteral("korvel_bench_stalls_%1").arg(subscribers);
    try {
        bench::ensureRegisterDatabase(database, subscribers, out);
        db::Session s{database};
        s.open();
        const QString subscriberList = lists::SubscriberListStatements::kInitial;
        const QString debtors = debts::DebtorStatements::owing();
        const QString key = QStringLiteral("id_abonenta");
        // The list's last row: read only after every page before it.
        const qint64 lastAccount =
            s.read(QStringLiteral("select id_abonenta from (") + subscriberList +
                   QStringLiteral(") l offset (select count(*) - 1 from korvel.abonenti) "
                                  "limit 1"))
                .scalar()
                .toLongLong();
        QTemporaryDir dir;

        const bench::Stall floor = bench::measureStall([] { bench::idle(1000); });
        out << "register of " << subscribers
            << " subscribers; floor (the timer's longest gap, idle): " << floor.longestGapMs << " ms\n";

        // The first screen, against psql reading the same first rows.
        qint64 firstScreenMs = -1;
        for (int round = 0; round < 3; ++round) {
            auto d = list(s, subscriberList, key);
            QElapsedTimer t;
            t.start();
            d->open();
            // The first page comes from a worker.
            bench::spinUntil([&] { return !d->isLoading(); });
            const qint64 ms = t.elapsed();
            firstScreenMs = firstScreenMs < 0 ? ms : qMin(firstScreenMs, ms);
        }
        const bench::PsqlRun psql =
            bench::runPsql(s.settings(), database,
                           {QStringLiteral("-c"), QStringLiteral("select * from (") + subscriberList +
                                                      QStringLiteral(") l limit %1").arg(db::kListPageRows)});
        out << "subscriber list, first screen: " << firstScreenMs << " ms (target < 300); psql, first "
            << db::kListPageRows << " rows with its start: " << psql.ms << " ms\n";

        for (const bool workers : {true, false}) {
            if (workers)
                ui::runDataSetLongWorkInJobs();
            else
                db::DataSet::setLongWorkRunner({});
            out << (workers ? "with the long work on workers" : "all on the owning thread (before)") << "\n";
            auto report = [&](const char* what, const bench::Stall& st) {
                out << "  " << what << ": longest gap " << st.longestGapMs << " ms (ratio to the floor "
                    << bench::ratio(st.longestGapMs, qMax<qint64>(floor.longestGapMs, 1))
                    << ", target < 100 ms), took " << st.wallMs << " ms" << Qt::endl;
            };
            {
                ShownList d(s, subscriberList, key);
                report("subscriber list opened and filled", bench::measureStall([&] {
                           d->open();
                           bench::spinUntil([&] { return d->isComplete(); });
                       }));
            }
            {
                ShownList d(s, subscriberList, key);
                d->open();
                bench::spinUntil([&] { return !d->isLoading(); });
                report("title-click sort (fio) of the list just opened",
                       bench::measureStall([&] { d->toggleSort(QStringLiteral("fio")); }));
            }
            {
                ShownList d(s, subscriberList, key);
                d->open();
                bench::spinUntil([&] { return !d->isLoading(); });
                report("search for the last row's account, not read yet", bench::measureStall([&] {
                           if (!d->locate(key, lastAccount))
                               throw db::Error(QStringLiteral("the last row was not found"));
                       }));
            }
            {
                ShownList d(s, debtors, key);
                d->open();
                bench::spinUntil([&] { return !d->isLoading(); });
                const QString path = dir.filePath(QStringLiteral("debtors.xlsx"));
                report("debtors exported to XLSX", bench::measureStall([&] {
                           d->fetchAll();
                           QVector<spreadsheet::DataSetSheet::Column> columns;
                           for (const QString& field : {key, QStringLiteral("fio"), QStringLiteral("xxx")}) {
                               spreadsheet::DataSetSheet::Column c;
                               c.field = c.title = field;
                               columns << c;
                           }
                           spreadsheet::DataSetSheet sheet(*d, columns);
                           if (workers)
                               ui::runJob(nullptr, QStringLiteral("Экспорт в Excel"), path,
                                          [&](ui::JobControl&) {
                                              return spreadsheet::writeSheet(sheet, path,
                                                                             spreadsheet::SheetFormat::Xlsx);
                                          });
                           else
                               spreadsheet::writeSheet(sheet, path, spreadsheet::SheetFormat::Xlsx);
                       }));
            }
        }
        return 0;
    } catch (const db::Error& e) {
        out << "bench_list_stalls: " << e.message() << Qt::endl;
        return 1;
    }
}
