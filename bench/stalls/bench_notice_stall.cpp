// Benchmark: how long the thread that owns the windows goes without an event-loop turn (a timer of
// 1 ms that should fire all the time) during a whole-register notice print up to its preview: the
// statement and the laying out of the notices, then the preview window with its first page; the
// mailing's count of the whole register; the debt notices of every debtor up to their preview. With
// the preparation on a worker behind the progress window (as the workstation prints) and, for
// comparison, all on the owning thread, against the floor: the same timer's longest gap while
// nothing else happens.
//   bench_notice_stall [subscribers]   (20 000 by default; the register is generated once per size)
#include "bench/support/bench_support.h"
#include "bench/support/stall_meter.h"
#include "debts/core/debt_statements.h"
#include "mailing/core/notice_mailing.h"
#include "notices/core/notice_print.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/report/ui/page_view.h"
#include "platform/report/ui/preview_dialog.h"
#include "platform/ui/background_job.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdlib>

namespace {

// The preview of the prepared notices with its first page painted, then closed.
int showPreview(notices::NoticePrint& print) {
    report::ui::PreviewDialog preview(print.report->prepare(QStringLiteral("Извещения")));
    preview.show();
    preview.pageView()->viewport()->repaint();
    return print.count;
}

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
        notices::NoticeRequest request;
        request.kind = notices::NoticeKind::Register;
        request.templatePath =
            QCoreApplication::applicationDirPath() + QStringLiteral("/report/Квитанция.fr3");
        request.today = QDate::currentDate();

        const bench::Stall floor = bench::measureStall([] { bench::idle(1000); });
        out << "register of " << subscribers
            << " subscribers; floor (the timer's longest gap, idle): " << floor.longestGapMs << " ms\n";
        auto report = [&](const char* what, const bench::Stall& st, int count) {
            out << "  " << what << ": " << count << " notices, longest gap " << st.longestGapMs
                << " ms (ratio to the floor "
                << bench::ratio(st.longestGapMs, qMax<qint64>(floor.longestGapMs, 1))
                << ", target < 100 ms), took " << st.wallMs << " ms" << Qt::endl;
        };

        int count = 0;
        const bench::Stall onWorker = bench::measureStall([&] {
            std::optional<notices::NoticePrint> prepared;
            ui::runJob(nullptr, QStringLiteral("Извещения"), QStringLiteral("Подготовка извещений…"),
                       [&](ui::JobControl& job) {
                           prepared = notices::prepareNoticesApart(
                               s, request,
                               [&](int pid) {
                                   job.setInterrupt([&s, pid] { notices::cancelNoticeStatements(s, pid); });
                               },
                               [&] { return job.cancelled(); });
                           job.setInterrupt({});
                           return prepared.has_value();
                       });
            if (!prepared)
                throw db::Error(QStringLiteral("the notices were not prepared"));
            count = showPreview(*prepared);
        });
        report("whole-register print up to its preview, preparation on a worker", onWorker, count);
        const bench::Stall before = bench::measureStall([&] {
            notices::NoticePrint print = notices::prepareNotices(s, request);
            count = showPreview(print);
        });
        report("the same, all on the owning thread (before)", before, count);

        // The mailing's count of the whole register: its notices prepared and planned on a worker
        // as the mailing window does, and as before on the owning thread.
        const QDate today = request.today;
        const bench::Stall mailingOnWorker = bench::measureStall([&] {
            std::optional<mailing::MailingPlan> plan;
            ui::runJob(nullptr, QStringLiteral("Рассылка квитанций"), QStringLiteral("Подготовка извещений…"),
                       [&](ui::JobControl& job) {
                           std::optional<notices::NoticePrint> prepared = notices::prepareNoticesApart(
                               s, request,
                               [&](int pid) {
                                   job.setInterrupt([&s, pid] { notices::cancelNoticeStatements(s, pid); });
                               },
                               [&] { return job.cancelled(); });
                           job.setInterrupt({});
                           if (prepared)
                               plan = mailing::planLetters(std::move(*prepared), request, false, today);
                           return plan.has_value();
                       });
            if (!plan)
                throw db::Error(QStringLiteral("the mailing was not planned"));
            count = int(plan->letters.size());
        });
        report("mailing count of the whole register, on a worker", mailingOnWorker, count);
        const bench::Stall mailingBefore = bench::measureStall(
            [&] { count = int(mailing::planMailing(s, request, false, today).letters.size()); });
        report("the same, all on the owning thread (before)", mailingBefore, count);

        // The debt notices of every debtor up to their preview, over the list read whole.
        const QString debtTemplate = notices::debtNoticeTemplatePath(QCoreApplication::applicationDirPath() +
                                                                     QStringLiteral("/report"));
        auto debtors = db::keyedList(s, debts::DebtorStatements::owing(), QStringLiteral("id_abonenta"));
        debtors->open();
        const bench::Stall debtsOnWorker = bench::measureStall([&] {
            const db::DataSet::Snapshot rows = debtors->snapshot();
            std::optional<notices::NoticePrint> prepared;
            ui::runJob(nullptr, QStringLiteral("Должники"), QStringLiteral("Подготовка квитанций…"),
                       [&](ui::JobControl& job) {
                           prepared = notices::prepareDebtNoticesApart(
                               s, rows, debtTemplate,
                               [&](int pid) {
                                   job.setInterrupt([&s, pid] { notices::cancelNoticeStatements(s, pid); });
                               },
                               [&] { return job.cancelled(); });
                           job.setInterrupt({});
                           return prepared.has_value();
                       });
            if (!prepared)
                throw db::Error(QStringLiteral("the debt notices were not prepared"));
            count = showPreview(*prepared);
        });
        report("debt notices of every debtor up to their preview, on a worker", debtsOnWorker, count);
        const bench::Stall debtsBefore = bench::measureStall([&] {
            notices::NoticePrint print = notices::prepareDebtNotices(s, *debtors, debtTemplate);
            count = showPreview(print);
        });
        report("the same, all on the owning thread (before)", debtsBefore, count);
        return 0;
    } catch (const errors::Failure& e) {
        out << "bench_notice_stall: " << e.message() << Qt::endl;
        return 1;
    }
}
