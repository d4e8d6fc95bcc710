// Benchmark: a generated 100 000-line Sberbank text file imported end to end (reading, parsing,
// staging through COPY, the one-transaction transfer), against psql streaming the same rows with
// COPY into a staging table and running the same transfer statements, and against the physical
// floor (the rows copied in, one INSERT into the payment register and one UPDATE of the paid sums,
// independent of our SQL). One run each; prints the ratios.
#include "bank/core/import_statements.h"
#include "bank/core/payment_import.h"
#include "bench/support/bench_support.h"
#include "bench/support/floors.h"
#include "billing/balance_writer.h"
#include "payments/core/staged_payments.h"
#include "platform/db/error.h"
#include "platform/db/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

const char* const kDatabase = "korvel_bench_import";
const int kSubscribers = 100000;
const int kLines = 100000;

struct Payment {
    qint64 account;
    QString amount;
};

// The payments of the file: every subscriber in turn, amounts with kopecks.
QList<Payment> makePayments(db::Session& s) {
    const db::Result r =
        s.exec(QStringLiteral("select id_abonenta from korvel.abonenti order by id_abonenta"));
    QList<Payment> payments;
    payments.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        payments.append({r.value(i % r.rowCount(), 0).toLongLong(),
                         QStringLiteral("%1.%2").arg(100 + i % 2900).arg(i % 100, 2, 10, QLatin1Char('0'))});
    return payments;
}

QByteArray sberbankFile(const QList<Payment>& payments) {
    QString text = QStringLiteral("#1 ;Номер реестра\r\n#0.00 ;Сумма реестра\r\n");
    for (const Payment& p : payments)
        text +=
            QStringLiteral(
                "ИВАНОВ ИВАН ИВАНОВИЧ;ГОРОД, УЛИЦА, 1, 1;%1;%2;;01/01/2024;31/01/2024;5:;1;15/02/2024\r\n")
                .arg(p.account)
                .arg(p.amount);
    QStringEncoder encode("windows-1251");
    return encode(text);
}

// The same rows and the same transfer as a psql script.
QByteArray floorScript(const QList<Payment>& payments) {
    QByteArray s = "\\set ON_ERROR_STOP on\nSET client_min_messages = warning;\n";
    s += (QStringLiteral("BEGIN;\n") +
          bank::sql::recordFile().replace(QLatin1String(":n_reestra"), QLatin1String("'floor.txt'")) +
          " \\gset\n" + payments::sql::kCreateStaging + ";\n" + payments::sql::kCopyIntoStaging + ";\n")
             .toUtf8();
    int line = 0;
    for (const Payment& p : payments)
        s += QByteArray::number(p.account) + '\t' + p.amount.toLatin1() + "\t2024-02-15\t" +
             QByteArray("Банк") + '\t' + QByteArray::number(++line) + '\n';
    s += "\\.\n";
    // psql puts the file's record taken by \gset in place of :id_reestr.
    s += (billing::balance_sql::kLockStagedPayers + ";\n" + billing::balance_sql::kAddStagedSums + ";\n" +
          payments::sql::kNumberStagedPayments + ";\n" + payments::sql::kInsertStagedPayments + ";\n" +
          payments::sql::kInsertStagedKeys + ";\nCOMMIT;\n")
             .toUtf8();
    return s;
}

// The physical floor, independent of our SQL: the rows copied in, written into the payment register
// and added to the subscribers' paid sums in one transaction, by the plainest statements.
QByteArray physicalScript(const QList<Payment>& payments) {
    QByteArray s =
        "\\set ON_ERROR_STOP on\nBEGIN;\n"
        "CREATE TEMP TABLE physical_floor (id_abonenta bigint, summa numeric(12,2)) ON COMMIT DROP;\n"
        "COPY physical_floor FROM STDIN;\n";
    for (const Payment& p : payments)
        s += QByteArray::number(p.account) + '\t' + p.amount.toLatin1().replace(',', '.') + '\n';
    s += "\\.\n"
         "INSERT INTO korvel.oplata (id_abonenta, data_platega, summa_platega, prizn) "
         "SELECT id_abonenta, '2024-02-15', summa, 'Банк' FROM physical_floor;\n"
         "UPDATE korvel.abonenti a SET summa = a.summa + f.total FROM (SELECT id_abonenta, sum(summa) AS "
         "total "
         "FROM physical_floor GROUP BY 1) f WHERE a.id_abonenta = f.id_abonenta;\n"
         "COMMIT;\n";
    return s;
}

// Takes the benchmark's payments out again, so every run starts from the same register.
void removePayments(db::Session& s) {
    s.exec(QStringLiteral("delete from korvel.payment_keys where id_reestr in (select id_reestr from "
                          "korvel.reestr where n_reestra in ('floor.txt', 'import.txt'))"));
    s.exec(QStringLiteral("delete from korvel.oplata where data_platega = '2024-02-15' and prizn = 'Банк'"));
    s.exec(QStringLiteral("delete from korvel.reestr where n_reestra in ('floor.txt', 'import.txt')"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    try {
        bench::ensureRegisterDatabase(QString::fromLatin1(kDatabase), kSubscribers, out);
        db::Session s{QString::fromLatin1(kDatabase)};
        s.open();
        removePayments(s);
        const QList<Payment> payments = makePayments(s);
        QTemporaryDir dir;
        const QString filePath = dir.filePath(QStringLiteral("import.txt"));
        const QString scriptPath = dir.filePath(QStringLiteral("floor.sql"));
        const QString physicalPath = dir.filePath(QStringLiteral("physical.sql"));
        {
            QFile f(filePath);
            f.open(QIODevice::WriteOnly);
            f.write(sberbankFile(payments));
            QFile g(scriptPath);
            g.open(QIODevice::WriteOnly);
            g.write(floorScript(payments));
            QFile h(physicalPath);
            h.open(QIODevice::WriteOnly);
            h.write(physicalScript(payments));
        }
        s.exec(QStringLiteral("select count(*) from korvel.abonenti")); // the server's caches warm

        const qint64 floorMs =
            bench::runPsql(s.settings(), QString::fromLatin1(kDatabase), {QStringLiteral("-f"), scriptPath})
                .ms;
        if (floorMs < 0) {
            out << "psql failed" << Qt::endl;
            return 1;
        }
        removePayments(s);
        const qint64 physicalMs =
            bench::runPsql(s.settings(), QString::fromLatin1(kDatabase), {QStringLiteral("-f"), physicalPath})
                .ms;
        removePayments(s);
        if (physicalMs < 0) {
            out << "psql failed (physical floor)" << Qt::endl;
            return 1;
        }

        QElapsedTimer t;
        bank::PaymentImport import(s);
        // Where the time goes: the moments the import passes its stages.
        QList<std::pair<int, qint64>> stages;
        import.setProgress([&](int percent) { stages.append({percent, t.elapsed()});
    });
    t.start();
    bank::ImportOutcome o;
    try {
        o = import.importFile(filePath, std::nullopt);
    } catch (const bank::ImportError& e) {
        removePayments(s);
        out << "import failed: " << e.message() << " " << e.detail() << Qt::endl;
        return 1;
    }
    const qint64 importMs = t.elapsed();
    removePayments(s);
    out << "payments: " << o.count << ", total " << o.total.toFileString() << "\n"
        << "import end to end: " << importMs << " ms\n"
        << "psql COPY + transfer: " << floorMs << " ms\n";
    out << "stages (percent at ms):";
    for (const auto& [percent, ms] : stages)
        out << " " << percent << "%@" << ms;
    out << "\n"
        << "ratio: " << bench::ratio(importMs, floorMs) << " (target <= 1.5)\n"
        << "physical floor, psql COPY + one INSERT + one UPDATE: " << physicalMs << " ms; ratio "
        << bench::ratio(importMs, physicalMs) << ", load " << bench::loadAverage() << Qt::endl;
}
catch (const db::Error& e) {
    out << "database: " << e.message() << Qt::endl;
    return 1;
}
return 0;
}
