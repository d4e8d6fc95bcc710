// Benchmark: the subscriber register of 100 000 subscribers exported by the core to a file, against
// psql copying the rows of the same statement to a file (what our client adds) and against the
// physical floor, psql copying in one pass the subscribers' columns the register is computed from
// (independent of our SQL). One run each; prints the ratios.
#include "bankexport/core/export_error.h"
#include "bankexport/core/register_export.h"
#include "bankexport/core/register_statement.h"
#include "bench/support/bench_support.h"
#include "bench/support/floors.h"
#include "notices/codes/notice_codes.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "setup/schema_installer.h"
#include "tools/sample_register/synthetic_register.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int kSubscribers = 100000;

// psql running COPY (statement) TO STDOUT into a file: the rows of the statement as text, the floor.
qint64 copyThroughPsql(const db::ConnectionSettings& cs, const QString& sql, const QString& file) {
    return bench::runPsql(cs, cs.database,
                          {QStringLiteral("-c"), QStringLiteral("COPY (%1) TO STDOUT").arg(sql)}, file)
        .ms;
}

struct CoreRun {
    qint64 ms = 0;
    int rows = 0;
};

CoreRun exportThroughCore(db::Session& s, const bankexport::ExportRequest& request, const QString& file) {
    CoreRun run;
    QElapsedTimer t;
    t.start();
    const QString text =
        bankexport::RegisterExport::build(s, request, [&run](int, int total) { run.rows = total; });
    bankexport::RegisterExport::save(file, text);
    run.ms = t.elapsed();
    return run;
}

// The template layout writes the company's taxpayer number into the register's header: a
// register generated for the benchmark has no requisites, so it is given a valid one (the first
// requisites row, made when there is none). Only ever the benchmark's own database.
void ensureTaxpayerNumber(db::Session& s, QTextStream& out) {
    if (notices::isPayeeInn(bankexport::RegisterExport::companyInn(s)))
        return;
    out << "the register has no valid taxpayer number: the benchmark's requisites get one" << Qt::endl;
    const QString inn = QStringLiteral("7701234567");
    const db::Result first = s.exec(QStringLiteral("select id from korvel.dann order by id ASC limit 1"));
    if (first.rowCount() > 0)
        s.exec(QStringLiteral("update korvel.dann set inn = :inn where id = :id"),
               {{QStringLiteral("inn"), inn}, {QStringLiteral("id"), first.value(0, 0)}});
    else
        s.exec(QStringLiteral("insert into korvel.dann (id, nazvanie, inn) values (1, :name, :inn)"),
               {{QStringLiteral("name"), QStringLiteral("ООО \"Бенчмарк\"")}, {QStringLiteral("inn"), inn}});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString database =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("korvel_bench_export");
    if (database == QLatin1String("my")) {
        out << "bench_export: the benchmark writes its own requisites, never into the register \"my\""
            << Qt::endl;
        return 1;
    }
    try {
        bench::ensureRegisterDatabase(database, kSubscribers, out);
        db::Session s{database};
        s.open();
        ensureTaxpayerNumber(s, out);
        QTemporaryDir dir;
        const QString sql = bankexport::registerStatement(billing::ChargingMode::InArrears, 1, false);
        copyThroughPsql(s.settings(), sql,
                        dir.filePath(QStringLiteral("warm.txt"))); // warm the server's caches

        bankexport::ExportRequest sber;
        const CoreRun core = exportThroughCore(s, sber, dir.filePath(QStringLiteral("sber.txt")));
        const qint64 psql = copyThroughPsql(s.settings(), sql, dir.filePath(QStringLiteral("copy.txt")));
        const qint64 floor = copyThroughPsql(s.settings(), bench::subscriberColumnsFloor(),
                                             dir.filePath(QStringLiteral("columns.txt")));
        if (psql < 0 || floor < 0) {
            out << "psql failed" << Qt::endl;
            return 1;
        }
        bankexport::ExportRequest templ;
        templ.layout.layout = bankexport::Layout::Template;
        bankexport::ExportTemplate& t = templ.layout.exportTemplate;
        const int fields[] = {
            bankexport::FieldRunningNumber, bankexport::FieldAccount,   bankexport::FieldName,
            bankexport::FieldCity,          bankexport::FieldStreet,    bankexport::FieldHouse,
            bankexport::FieldBlock,         bankexport::FieldApartment, bankexport::FieldAmount,
            bankexport::FieldBarcode,       bankexport::FieldDebt,      bankexport::FieldTariff};
        for (int n = 0; n < bankexport::ExportTemplate::kLineRows; ++n)
            t.lines[size_t(n)] = bankexport::LineRow{QString(), QStringLiteral("12"), QString(),
                                                     fields[n], QStringLiteral(" "),  QStringLiteral(";")};
        const CoreRun templCore = exportThroughCore(s, templ, dir.filePath(QStringLiteral("template.txt")));

        const auto size = [&dir](const char* name) {
            return QString::number(QFileInfo(dir.filePath(QLatin1String(name))).size() / 1048576.0, 'f', 1);
        };
        out << "subscribers: " << core.rows << "\n";
        out << "psql COPY of the statement to a file:    " << psql << " ms (" << size("copy.txt")
            << " MiB)\n";
        out << "core, Sberbank layout, to a file:        " << core.ms << " ms (" << size("sber.txt")
            << " MiB)\n";
        out << "core, template of twelve fields, to a file: " << templCore.ms << " ms ("
            << size("template.txt") << " MiB)\n";
        out << "time ratio core (Sberbank) / psql COPY: " << bench::ratio(core.ms, psql) << "\n";
        out << "time ratio core (template) / psql COPY: " << bench::ratio(templCore.ms, psql) << "\n";
        out << "physical floor, psql COPY of the columns used: " << floor << " ms (" << size("columns.txt")
            << " MiB), load " << bench::loadAverage() << "\n";
        out << "time ratio core (Sberbank) / physical floor: " << bench::ratio(core.ms, floor)
            << " (target <= 1.50)\n";
        out << "time ratio core (template) / physical floor: " << bench::ratio(templCore.ms, floor)
            << Qt::endl;
        return 0;
    } catch (const db::Error& e) {
        out << "bench_export: " << e.message() << Qt::endl;
        return 1;
    } catch (const bankexport::ExportError& e) {
        out << "bench_export: " << e.message() << Qt::endl;
        return 1;
    }
}
