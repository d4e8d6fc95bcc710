// Benchmark: 10 000 payments recorded through the payment core (each one transaction: the paid sum
// raised, the row inserted), against psql running the same transactions from one script.
#include "bench/support/bench_support.h"
#include "payments/core/payment_recorder.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/money/money.h"
#include "setup/schema_installer.h"
#include "tools/sample_register/demo_register.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QTextStream>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kDatabase = "korvel_bench_payments";
const int kPayments = 10000;

// One payment in the form both the payment core and the psql script receive it.
struct Payment {
    qint64 account;
    QDate date;
    money::Money amount;
    QString place;
};

// Payments go to subscribers in id order, wrapping around with i % rowCount, so the same
// subscribers repeat when there are fewer than kPayments. Dates are spread over 30 consecutive
// days and places cycle through three. For example, payment 1 is 100 + 7919 = 8019 kopecks.
QList<Payment> makePayments(db::Session& s) {
    const db::Result r =
        s.exec(QStringLiteral("select id_abonenta from korvel.abonenti order by id_abonenta"));
    QList<Payment> out;
    static const QString places[] = {QStringLiteral("Офис"), QStringLiteral("Банк"), QStringLiteral("Почта")};
    for (int i = 0; i < kPayments; ++i)
        out.append({r.value(i % r.rowCount(), 0).toLongLong(), QDate(2016, 11, 1).addDays(i % 30),
                    money::Money::fromKopecks(100 + (i * 7919) % 50000), places[i % 3]});
    return out;
}

// Makes an SQL string literal with inner single quotes doubled: O'Neil becomes 'O''Neil'.
QString literal(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

// The statements the core sends for each payment, with the values written in.
QByteArray psqlScript(const QList<Payment>& payments) {
    // Each payment is its own BEGIN/COMMIT pair, matching the one transaction per payment in the
    // core's run.
    QString script;
    QTextStream out(&script);
    for (const Payment& p : payments) {
        const QString amount = p.amount.toFileString();
        out << "BEGIN;\n"
            << "update korvel.abonenti set summa = summa + " << amount << " where id_abonenta = " << p.account
            << ";\n"
            << "insert into korvel.oplata (id_abonenta, data_platega, summa_platega, prizn) values ("
            << p.account << ", " << literal(p.date.toString(Qt::ISODate)) << ", " << amount << ", "
            << literal(p.place) << ") returning oplata_id;\n"
            << "COMMIT;\n";
    }
    return script.toUtf8();
}

// CPU time this process has used, user and system, in milliseconds.
qint64 cpuMs() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    // User and system time are added separately. For example, 1 s 600000 µs and 0 s 500000 µs give
    // 1000 + 1100 = 2100 ms.
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// Summed as text and parsed back into Money; coalesce gives 0 when there are no rows. The parse
// result is dereferenced unchecked.
money::Money paidTotal(db::Session& s) {
    return *money::Money::parse(
        s.exec(QStringLiteral("select coalesce(sum(summa), 0)::text from korvel.abonenti"))
            .scalar()
            .toString());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    try {
        // The database is rebuilt on every run, and the schema and demo register are installed
        // fresh, so both runs start from the same contents.
        bench::recreateDatabase(QString::fromLatin1(kDatabase));
        db::Session s{QString::fromLatin1(kDatabase)};
        s.open();
        setup::SchemaInstaller(s).upgrade();
        sample::DemoRegister(s).fill();
        const QList<Payment> payments = makePayments(s);
        money::Money expected;
        for (const Payment& p : payments)
            expected += p.amount;

        QTemporaryFile script;
        if (!script.open()) {
            out << "bench_payments: cannot write the psql script" << Qt::endl;
            return 1;
        }
        script.write(psqlScript(payments));
        script.flush();

        // One run each, the core first, both on the same register.
        const money::Money start = paidTotal(s);
        payments::PaymentRecorder recorder(s);
        // This covers only this process. psql's processor time comes separately from PsqlRun.
        const qint64 cpuBefore = cpuMs();
        QElapsedTimer t;
        t.start();
        for (const Payment& p : payments)
            recorder.recordPayment(p.account, p.date, p.amount, p.place);
        const qint64 coreMs = t.elapsed();
        const qint64 coreCpuMs = cpuMs() - cpuBefore;
        const money::Money afterCore = paidTotal(s);

        const bench::PsqlRun psql = bench::runPsql(s.settings(), QString::fromLatin1(kDatabase),
                                                   {QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                                    QStringLiteral("-f"), script.fileName()});
        const qint64 psqlMs = psql.ms;
        const qint64 psqlCpuMs = psql.cpuMs;
        // A negative time is taken as psql having failed, and the run ends before any comparison.
        if (psqlMs < 0) {
            out << "bench_payments: psql failed" << Qt::endl;
            return 1;
        }
        const money::Money afterPsql = paidTotal(s);
        const qint64 rows =
            s.exec(QStringLiteral("select count(*) from korvel.oplata")).scalar().toLongLong();
        const bool exact = afterCore - start == expected && afterPsql - afterCore == expected;

        out << "payments: " << kPayments << " (" << expected.toString()
            << " roubles), rows in the register: " << rows << ", paid sums exact: " << (exact ? "yes" : "NO")
            << "\n";
        out << "payment core: " << coreMs << " ms (" << QString::number(coreMs * 1000.0 / kPayments, 'f', 1)
            << " us per payment; CPU of the program " << coreCpuMs << " ms)\n";
        out << "psql script:  " << psqlMs << " ms (" << QString::number(psqlMs * 1000.0 / kPayments, 'f', 1)
            << " us per payment; CPU of psql " << psqlCpuMs << " ms)\n";
        out << "time ratio core / psql: " << bench::ratio(coreMs, psqlMs) << " (target <= 1.50)" << Qt::endl;
        // The exit status reports only the exactness check. A missed time target still exits 0.
        return exact ? 0 : 1;
    } catch (const std::exception& e) {
        out << "bench_payments: " << e.what() << Qt::endl;
        return 1;
    }
}
