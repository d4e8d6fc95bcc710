// korvelctl: administration of the workstation's database from the command line.
#include "platform/db/error.h"
#include "tools/korvelctl/commands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <cstring>

namespace {

struct Command {
    const char* name;
    int (*run)(const QStringList&);
    const char* help;
};

const Command kCommands[] = {
    {"init-db", korvelctl::runInitDb,
     "[--operator NAME [--operator-group GROUP]]: create the schema korvel or bring it up to date; "
     "with --operator also a login role for workstations (password from KORVEL_OPERATOR_PASSWORD or "
     "asked)"},
    {"demo", korvelctl::runDemo, "[--if-empty]: fill an empty database with a small demo register"},
    {"generate", korvelctl::runGenerate, "--subscribers N: a synthetic register for benchmarks"},
    {"report", korvelctl::runReport,
     "--template FILE --pdf OUT [--sql NAME=SELECT]... [--var NAME=VALUE]..."},
    {"import", korvelctl::runImport, "[--format 1..8|csv|erp] FILE: import a bank payment file"},
    {"pay", korvelctl::runPay,
     "--account N --amount X [--date YYYY-MM-DD] [--place TEXT]: record one payment"},
    {"archive", korvelctl::runArchive, "archive the payment register under today's month"},
    {"contract", korvelctl::runContract, "--account N --out FILE(.odt|.docx|.pdf): a subscriber's contract"},
    {"export", korvelctl::runExport,
     "[--city ID] [--months 1|3|6|12] [--advance | --arrears] (--sber | --lines FILE.sxt --header FILE.zag "
     "[--decimal C]) --out FILE: the subscriber register for a bank"},
    {"notices", korvelctl::runNotices,
     "(--entrance ID | --city ID | --all | --year | --account N ... [--months-list M,M,...]) "
     "[--filter | [--min-debt AMOUNT] [--future-start] [--zero-tariff]] [--blank] [--double] "
     "[--template FILE] [--months 1|3|6|12] [--advance | --arrears] --pdf OUT: payment notices to a PDF, "
     "as the workstation prints them (its settings unless the options say otherwise)"},
    {"mail-notices", korvelctl::runMailNotices,
     "(--entrance ID | --city ID | --all | --account N ...) [--months 1|3|6|12] [--advance | --arrears] "
     "[--again] [--dry-run] [--smtp HOST:PORT] [--smtp-security none|starttls|tls] [--smtp-user USER] "
     "[--from ADDRESS]: mail each subscriber's notice as a PDF (password from KORVEL_SMTP_PASSWORD)"},
    {"debtors", korvelctl::runDebtors, "[--min-debt AMOUNT] [--city ID]: the debtors with their total debt"},
    {"paid-up-to", korvelctl::runPaidUpTo,
     "--account N [--months 1|3|6|12] [--advance | --arrears]: a subscriber's debt and paid-up-to date"},
    {"statement", korvelctl::runStatement,
     "--account N --pdf OUT: a subscriber's account statement to a PDF"},
    {"backup", korvelctl::runBackup, "FILE: a backup of the database with pg_dump (custom format)"},
    {"restore", korvelctl::runRestore,
     "FILE: restore the database from a backup, keeping the current one as NAME_before_<date>"},
    {"tariff-change", korvelctl::runTariffChange,
     "--tariff ID --value AMOUNT [--description TEXT] [--paid-ahead]: close the periods of the tariff's "
     "subscribers and store its new value"},
};

int usage() {
    QTextStream err(stderr);
    err << "usage: korvelctl COMMAND [--database NAME] [options]\ncommands:\n";
    for (const Command& c : kCommands)
        err << "  " << c.name << "  " << c.help << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The report command draws text and pictures, which needs a GUI application object;
    // it runs without a display on the offscreen platform.
    const bool needsGui =
        argc > 1 && (std::strcmp(argv[1], "report") == 0 || std::strcmp(argv[1], "notices") == 0 ||
                     std::strcmp(argv[1], "statement") == 0 || std::strcmp(argv[1], "mail-notices") == 0);
    if (needsGui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app(needsGui ? new QGuiApplication(argc, argv)
                                                   : new QCoreApplication(argc, argv));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))
        return usage();
    const QString name = args.takeFirst();
    if (korvelctl::emptyDatabaseName(args))
        return korvelctl::usageError(QStringLiteral("--database needs a database name"));
    for (const Command& c : kCommands) {
        if (name != QLatin1String(c.name))
            continue;
        // A failure no command answers itself (the server unreachable, a statement refused)
        // ends the command with its message.
        try {
            return c.run(args);
        } catch (const db::Error& e) {
            return korvelctl::failure(e.message());
        } catch (const std::exception& e) {
            return korvelctl::failure(QString::fromUtf8(e.what()));
        }
    }
    QTextStream(stderr) << "korvelctl: unknown command \"" << name << "\"\n";
    return usage();
}
