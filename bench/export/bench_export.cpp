// Benchmark: the subscriber register of 100 000 subscribers exported by the core to a file, against
// psql copying the rows of the same statement to a file. One run each; prints the ratio.
#include "export/export_error.h"
#include "export/register_export.h"
#include "export/register_statement.h"
#include "model/register_generator.h"
#include "model/schema_installer.h"
#include "platform/db/error.h"
#include "platform/db/session.h"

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

void ensureRegister(const QString& database, QTextStream& out) {
    db::ConnectionSettings adminSettings;
    adminSettings.database = QStringLiteral("postgres");
    db::Session admin(adminSettings);
    admin.open();
    if (!admin
             .exec(QStringLiteral("select exists (select 1 from pg_database where datname = :n)"),
                   {{QStringLiteral("n"), database}})
             .scalar()
             .toBool())
        admin.exec(QStringLiteral("create database ") +
                   admin.exec(QStringLiteral("select quote_ident(:n)"), {{QStringLiteral("n"), database}})
                       .scalar()
                       .toString());
    db::Session s{database};
    s.open();
    model::SchemaInstaller(s).upgrade();
    model::RegisterGenerator generator(s);
    if (!generator.registerExists()) {
        out << "generating " << kSubscribers << " subscribers in " << database << "..." << Qt::endl;
        model::RegisterGenerator::Options o;
        o.subscribers = kSubscribers;
        generator.fill(o);
    }
}

// psql running COPY (statement) TO STDOUT into a file: the rows of the statement as text, the floor.
qint64 copyThroughPsql(const db::ConnectionSettings& cs, const QString& sql, const QString& file) {
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(file.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        setenv("PGHOST", cs.host.toUtf8().constData(), 1);
        setenv("PGPORT", QByteArray::number(cs.port).constData(), 1);
        setenv("PGUSER", cs.user.toUtf8().constData(), 1);
        setenv("PGPASSWORD", cs.password.toUtf8().constData(), 1);
        const QByteArray text = "COPY (" + sql.toUtf8() + ") TO STDOUT";
        execlp("psql", "psql", "-X", "-q", "-d", cs.database.toUtf8().constData(), "-c", text.constData(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return t.elapsed();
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString database =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("korvel_bench_export");
    try {
        ensureRegister(database, out);
        db::Session s{database};
        s.open();
        QTemporaryDir dir;
        const QString sql = bankexport::registerStatement(model::ChargingMode::InArrears, 1, false);
        copyThroughPsql(s.settings(), sql,
                        dir.filePath(QStringLiteral("warm.txt"))); // warm the server's caches

        bankexport::ExportRequest sber;
        const CoreRun core = exportThroughCore(s, sber, dir.filePath(QStringLiteral("sber.txt")));
        const qint64 psql = copyThroughPsql(s.settings(), sql, dir.filePath(QStringLiteral("copy.txt")));
        if (psql < 0) {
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
        const double ratio = double(core.ms) / double(qMax<qint64>(psql, 1));
        out << "time ratio core (Sberbank) / psql COPY: " << QString::number(ratio, 'f', 2)
            << " (target <= 1.50)\n";
        out << "time ratio core (template) / psql COPY: "
            << QString::number(double(templCore.ms) / double(qMax<qint64>(psql, 1)), 'f', 2) << Qt::endl;
        return 0;
    } catch (const db::Error& e) {
        out << "bench_export: " << e.message() << Qt::endl;
        return 1;
    } catch (const bankexport::ExportError& e) {
        out << "bench_export: " << e.message() << Qt::endl;
        return 1;
    }
}
