// korvelctl: administration of the workstation's database from the command line.
//
// Each command is one entry of kCommands below: its name, the function that runs it, its usage,
// what it does and its options. The same entry gives "korvelctl COMMAND --help", the command's
// line in "korvelctl --help" and its part of the manual page korvelctl(1), which the build makes
// with "korvelctl --manpage".
#include "platform/cli/program_help.h"
#include "platform/cli/version.h"
#include "platform/db/error.h"
#include "platform/files/safe_file.h"
#include "platform/settings/app_paths.h"
#include "platform/settings/workstation_settings.h"
#include "tools/korvelctl/commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

namespace {

using cli::HelpEntry;

// One row of the command table. Dispatching a command, its own help, its line in the program's
// help and its part of the manual page all come from the same row, so a new command is one row
// here plus its run function.
struct Command {
    QString name;
    // Gets only the arguments after the command's name, with the time-out options already taken
    // out by applyTimeouts; its return value becomes the process's exit status.
    int (*run)(const QStringList&);
    QString usage;       // the arguments after the command's name
    QString description; // what it does, paragraphs separated by empty lines
    // The command's own options only: commandHelp adds the database option, both time-out options
    // and --help, so no row lists them itself.
    std::vector<HelpEntry> options;
};

// Shared by the rows of export, notices, mail-notices and paid-up-to, so these options read the
// same in each command's help.
const HelpEntry kMonths{"--months 1|3|6|12",
                        "the charging period in months, as in the workstation's settings (default 1)"};
const HelpEntry kAdvance{"--advance | --arrears", "charge the period ahead or after it (default: dat.ini)"};

// Built on the first call as a function-local static and returned by reference, so findCommand can
// hand out pointers into it that stay valid for the whole run. The rows' order is the order of the
// commands in "korvelctl --help".
const std::vector<Command>& commands() {
    static const std::vector<Command> kCommands = {
        {"init-db",
         korvelctl::runInitDb,
         "[--operator NAME [--operator-group GROUP] | --administrator NAME [--admin-group GROUP]] [--strip]",
         "Creates the schema korvel in the database, or applies the setup scripts it lacks; an existing "
         "register keeps its data. The groups of the database get exactly their rights again, CREATE on the "
         "schema public is taken from PUBLIC where the cluster still grants it, and every schema a group or "
         "its members may create objects in is warned about.",
         {{"--operator NAME",
           "also create the login role NAME for workstations (or give it a new password), a member of the "
           "operators' group; the password comes from KORVEL_OPERATOR_PASSWORD or is asked for; run as the "
           "superuser"},
          {"--operator-group GROUP", "the operators' group (default korvel_operator)"},
          {"--administrator NAME",
           "the same for an office administrator's login role, a member of the administrators' group "
           "(requisites, tariffs and the tariff change, archiving, the password list, backups)"},
          {"--admin-group GROUP", "the office administrators' group (default korvel_office_admin)"},
          {"--strip",
           "an existing role that holds a role attribute (CREATEDB, CREATEROLE, REPLICATION, BYPASSRLS) or "
           "is "
           "a member of any role but its group is refused with the list; with --strip they are taken from it "
           "and listed"}}},
        {"grant-operators",
         korvelctl::runGrantOperators,
         "[--operator-group GROUP] [--admin-group GROUP]",
         "Gives the operators' group and the office administrators' group (each created when missing), and "
         "every other group of the database, exactly the rights of their job in the database again, taking "
         "away whatever they hold beyond them (table rights, sequence rights beyond drawing numbers, "
         "memberships, CREATE on the database and on every schema), without touching any login role or "
         "password: after a restore, or to mend the rights. Warns about every schema a group or its members "
         "may create objects in. Run as the superuser.",
         {{"--operator-group GROUP", "the operators' group (default korvel_operator)"},
          {"--admin-group GROUP", "the office administrators' group (default korvel_office_admin)"}}},
        {"journal",
         korvelctl::runJournal,
         "[--last N]",
         "Prints the journal of the office's money settings, the newest change first: every change of the "
         "requisites, of a tariff, of the password list and of a payment archive, one per line with when, "
         "who (the role that logged in), what, and the value before and after (passwords never shown), then "
         "their number.",
         {{"--last N", "only the last N changes"}}},
        {"adopt",
         korvelctl::runAdopt,
         "[--dry-run] [--null-money-as-zero] [--schema NAME]",
         "Takes over a register that another set-up made (the register's tables without this program's "
         "record of its steps, in the schema korvel, public or another): says what it finds, adds, converts "
         "and refuses, backs the database up into a file it names in the current directory, then reads the "
         "register's rows and writes them, converted, into a register the installer makes in korvel, in one "
         "transaction, all or nothing. The other set-up's tables and all that depends on them stay as they "
         "were (a register in korvel is renamed to korvel_before_adopt_DATE_TIME). Other sessions' work on "
         "the register is waited for up to the lock time-out.",
         {{"--dry-run", "only say what it would do"},
          {"--schema NAME", "the schema of the register to take over, where there are several"},
          {"--null-money-as-zero",
           "take empty amounts (sums, debts, tariffs, benefit percents) as 0; without "
           "it they stop the adoption, listed"}}},
        {"demo",
         korvelctl::runDemo,
         "[--if-empty]",
         "Fills an empty database with a small demo register; a database with subscribers is refused.",
         {{"--if-empty", "leave a database with subscribers as it is and succeed"}}},
        {"generate",
         korvelctl::runGenerate,
         "--database NAME --subscribers N [--seed S] [--months M]",
         "Creates the database NAME (which must be given) when missing and fills it with a synthetic "
         "register of N subscribers "
         "with payments, for benchmarks.",
         {{"--subscribers N", "the number of subscribers"},
          {"--seed S", "the seed of the random register, for the same register again"},
          {"--months M",
           "M past months closed as the month close leaves them: their payments in one archive each "
           "(the oldest with every earlier one too) with the archives' totals; 0 to 120, default 0"}}},
        {"report",
         korvelctl::runReport,
         "--template FILE --pdf OUT [--sql NAME=SELECT]... [--var NAME=VALUE]...",
         "Renders a report template to a PDF file without a window.",
         {{"--template FILE", "the report template"},
          {"--pdf OUT", "the PDF file to write"},
          {"--sql NAME=SELECT", "the data set NAME of the template; a single SELECT, run read-only"},
          {"--var NAME=VALUE", "a variable of the template"}}},
        {"import",
         korvelctl::runImport,
         "[--format 1..8|csv|erp] [--reconnect-wait S] FILE",
         "Imports a bank payment file into the payment register and prints the number and total of the "
         "payments taken.",
         {{"--format 1..8|csv|erp", "the file's format (default: recognised from the file)"},
          {"--reconnect-wait S",
           "when the server goes away, wait for it up to S seconds, reconnecting with growing pauses, and "
           "import the file again (nothing of it was recorded; a file whose commit lost its answer is found "
           "in the accepted files); 0: do not wait; default ReconnectWaitSec of section Server of dat.ini, "
           "else 120"}}},
        {"pay",
         korvelctl::runPay,
         "(--account N --amount X [--date YYYY-MM-DD] [--place TEXT] | --file F) [--once KEY] "
         "[--reconnect-wait S]",
         "Records one payment and prints its id, or the payments of a file, one result line each. Every "
         "payment is recorded under a key: --once KEY, or one made of its values and today's date (for a "
         "file, of the file's contents and today's date, KEY:LINE per line), so the same command run "
         "again finds its payment instead of recording it twice. Exit status 3: the connection broke as a "
         "payment was committed and the key could not be looked up (the command says the one safe "
         "command to run next); 5: the key was used for another payment, nothing recorded.",
         {{"--account N", "the subscriber's account"},
          {"--amount X", "the amount, with a comma or a point before the kopecks"},
          {"--date YYYY-MM-DD", "the payment date (default today)"},
          {"--place TEXT", "the place of payment"},
          {"--file F", "lines ACCOUNT;AMOUNT[;dd.MM.yyyy[;PLACE]] (F '-': standard input), each its own "
                       "transaction; place Офис and today when absent"},
          {"--once KEY", "record only once under KEY (with --file, KEY:LINE per line), however often run"},
          {"--reconnect-wait S",
           "when the server goes away, wait for it up to S seconds, reconnecting with growing pauses, and go "
           "on (0: do not wait); default ReconnectWaitSec of section Server of dat.ini, else 120"}}},
        {"scan",
         korvelctl::runScan,
         "[--date YYYY-MM-DD] [--place TEXT] [--yes] TEXT|-",
         "Takes one scanned notice (the barcode's digits or the QR code's text; '-': the first line of "
         "standard input) as the scanner window does and prints the payment's id. Exit status 4: the "
         "desk asks a question (the notice is paid already, the amount is large, the QR code's sum is "
         "not the amount due), printed on standard output, and nothing is recorded; 1: refused; 3: the "
         "connection broke as the payment was committed and it could not be told whether it is recorded.",
         {{"--date YYYY-MM-DD", "the payment date (default today)"},
          {"--place TEXT", "the place of payment (default Офис)"},
          {"--yes", "answer every question of the desk with yes: record the payment"}}},
        {"status",
         korvelctl::runStatus,
         "",
         "Says which server the connection reached (the primary, which writes, or a standby), whether a "
         "synchronous standby is asked for and connected, and its lag. Exit status 0: the primary with its "
         "synchronous standby streaming; 1: no server; 6: a synchronous standby is asked for and not "
         "connected, so every commit waits; 7: no synchronous standby is asked for (what the primary "
         "acknowledged may be lost with it); 8: the server reached is a standby.",
         {}},
        {"standby",
         korvelctl::runStandby,
         "off | on [--names NAMES]",
         "The administrator's switch of the synchronous standby, run as the server's superuser. off lets "
         "the office go on without its standby: commits no longer wait for it (those waiting are let go). "
         "on brings it back: commits wait for the standby again. Each change is written to the journal "
         "of the office's settings (korvelctl journal).",
         {{"--names NAMES",
           "with on: synchronous_standby_names to set (default: the names in force before the last off, "
           "else *)"}}},
        {"archive", korvelctl::runArchive, "", "Moves the payment register into this month's archive.", {}},
        {"contract",
         korvelctl::runContract,
         "--account N --out FILE",
         "Makes a subscriber's service contract through LibreOffice without windows, which it ends again "
         "when "
         "it started it.",
         {{"--account N", "the subscriber's account"},
          {"--out FILE", "the contract to write; .odt, .docx or .pdf"}}},
        {"export",
         korvelctl::runExport,
         "[--city ID] [--months 1|3|6|12] [--advance | --arrears] (--sber | --lines FILE.sxt --header "
         "FILE.zag "
         "[--decimal C]) --out FILE",
         "Writes the subscriber register for a bank.",
         {{"--city ID", "only the subscribers of this city"},
          kMonths,
          kAdvance,
          {"--sber", "the savings bank's format"},
          {"--lines FILE.sxt", "the template of a subscriber's line"},
          {"--header FILE.zag", "the template of the file's header"},
          {"--decimal C", "the decimal separator of the amounts (default a comma)"},
          {"--out FILE", "the register to write"}}},
        {"notices",
         korvelctl::runNotices,
         "(--entrance ID | --city ID | --all | --year | --account N ... [--months-list M,M,...]) "
         "[--filter | [--min-debt AMOUNT] [--future-start] [--zero-tariff]] [--blank] [--double] "
         "[--template FILE] [--months 1|3|6|12] [--advance | --arrears] --pdf OUT",
         "Prints payment notices to a PDF file as the notice windows print them and prints their number and "
         "total. The months, the charging mode, double notices and the period's form come from the "
         "workstation's dat.ini unless the options say otherwise. An entrance, city or account that is not "
         "in the register is an error and nothing is written.",
         {{"--entrance ID", "the subscribers of an entrance"},
          {"--city ID", "the subscribers of a city"},
          {"--all", "every subscriber"},
          {"--year", "the year print of every subscriber"},
          {"--account N", "a subscriber; may be repeated"},
          {"--months-list M,M,...", "with --account: notices for the chosen months (1..12)"},
          {"--filter", "narrow the register by the workstation's print filter"},
          {"--min-debt AMOUNT", "a filter of its own: only debts above this amount"},
          {"--future-start", "a filter of its own: subscribers whose charging starts later"},
          {"--zero-tariff", "a filter of its own: subscribers with a zero tariff"},
          {"--blank", "blank notices, without a subscriber's data"},
          {"--double", "two notices on a page"},
          {"--template FILE", "the notice template (default the user's notice template)"},
          kMonths,
          kAdvance,
          {"--pdf OUT", "the PDF file to write"}}},
        {"mail-notices",
         korvelctl::runMailNotices,
         "(--entrance ID | --city ID | --all | --account N ...) [--months 1|3|6|12] [--advance | --arrears] "
         "[--again] [--dry-run] [--smtp HOST:PORT] [--smtp-security none|starttls|tls] [--smtp-user USER] "
         "[--from ADDRESS]",
         "Mails each chosen subscriber's notice as a PDF to the address on the card; prints one line per "
         "subscriber (sent, skipped or failed and why) and the totals, and exits non-zero when any failed. "
         "Subscribers mailed this month are skipped unless --again. The server settings default to the "
         "workstation's dat.ini; the password comes from KORVEL_SMTP_PASSWORD, else the password file.",
         {{"--entrance ID", "the subscribers of an entrance"},
          {"--city ID", "the subscribers of a city"},
          {"--all", "every subscriber"},
          {"--account N", "a subscriber; may be repeated"},
          kMonths,
          kAdvance,
          {"--again", "also mail the subscribers mailed this month"},
          {"--dry-run", "say what would be sent and send nothing"},
          {"--smtp HOST:PORT", "the mail server"},
          {"--smtp-security none|starttls|tls", "how the connection is protected"},
          {"--smtp-user USER", "the login at the mail server"},
          {"--from ADDRESS", "the sender's address"}}},
        {"debtors",
         korvelctl::runDebtors,
         "[--min-debt AMOUNT] [--city ID]",
         "Lists the subscribers who owe, one per line, and their number and total debt.",
         {{"--min-debt AMOUNT", "only debts above this amount"},
          {"--city ID", "only the subscribers of this city"}}},
        {"paid-up-to",
         korvelctl::runPaidUpTo,
         "--account N [--months 1|3|6|12] [--advance | --arrears]",
         "Prints a subscriber's debt, monthly fee, charging start and the date paid up to.",
         {{"--account N", "the subscriber's account"}, kMonths, kAdvance}},
        {"statement",
         korvelctl::runStatement,
         "--account N --pdf OUT",
         "Writes a subscriber's account statement to a PDF file; the charging settings come from dat.ini.",
         {{"--account N", "the subscriber's account"}, {"--pdf OUT", "the PDF file to write"}}},
        {"check",
         korvelctl::runCheck,
         "[--account N]",
         "Checks every subscriber's balances (paid sum, earlier payments, debt brought forward, disconnected "
         "days, charge start) against the account journal: each must be what the journal adds up to since "
         "the "
         "row that last set it, and the charge history's last closed debt the debt the journal carried out "
         "of "
         "that period. Prints each value that differs and exits with 1 when any does.",
         {{"--account N", "only this subscriber's account"}}},
        {"overview",
         korvelctl::runOverview,
         "[--csv]",
         "Prints the overview window's figures of the months (the last 24 up to the server's date): paid, "
         "charged, the collection rate and the note on the charges, one month a line, tab-separated as shown "
         "or, with --csv, as CSV with plain decimal amounts.",
         {{"--csv", "comma-separated values, amounts with a decimal point"}}},
        {"backup",
         korvelctl::runBackup,
         "FILE",
         "Backs the database up with pg_dump (custom format) into FILE, which replaces an earlier FILE only "
         "when the backup is whole.",
         {}},
        {"restore",
         korvelctl::runRestore,
         "[--null-money-as-zero] FILE",
         "Restores the database from a backup into a new database, built by the program's own schema steps "
         "with only the rows of the program's tables taken from FILE (nothing of the file's SQL runs), and "
         "only then swaps the names, keeping the old one as NAME_before_<date>; refused while anyone is "
         "connected to the database. A backup of another set-up's register (the one adopt makes first) is "
         "taken over as adopt does.",
         {{"--null-money-as-zero",
           "another set-up's empty amounts are taken as 0 (and listed), as adopt's"}}},
        {"tariff-change",
         korvelctl::runTariffChange,
         "--tariff ID --value AMOUNT [--description TEXT] [--paid-ahead]",
         "Closes the charging period of every subscriber of the tariff on the server's date and stores the "
         "tariff's new value, all in one transaction; prints how many periods were closed.",
         {{"--tariff ID", "the tariff"},
          {"--value AMOUNT", "the new monthly fee"},
          {"--description TEXT", "the tariff's new description"},
          {"--paid-ahead", "a subscriber who paid ahead keeps the whole months paid for as paid"}}},
    };
    return kCommands;
}

// Added to every command's help by commandHelp and listed once among the program's options by
// programHelp. commandUsage adds "[--database NAME]" to a usage line unless the row names
// --database itself, as generate does.
const HelpEntry kDatabaseOption{"--database NAME",
                                "the database (default my, or the database of the libpq service korvel); "
                                "every command takes it"};

// The time-out entries only describe what applyTimeouts does; the defaults they name are the
// values WorkstationSettings gives it.
const HelpEntry kLockTimeoutOption{
    "--lock-timeout MS",
    "how long a statement waits for a row or table another session holds before the command fails with a "
    "message, in milliseconds (0: no limit); default LockTimeoutMs of section Server of dat.ini, else 5000; "
    "every command takes it"};
const HelpEntry kStatementTimeoutOption{
    "--statement-timeout MS",
    "how long any statement may run, in milliseconds (0: no limit); default StatementTimeoutMs of section "
    "Server of dat.ini, else 600000; every command takes it"};

// Takes the time-out options out of the arguments (every command takes them) and hands the
// server's limits to every connection the command opens, through libpq's PGOPTIONS: a command
// never waits silently on a lock another session holds. The values default to the workstation's
// dat.ini. An error message when an option's value is not a number of milliseconds.
QString applyTimeouts(QStringList& args) {
    // The workstation's dat.ini is read on every run, whether or not an option is given, since its
    // values are the defaults the options replace.
    const settings::WorkstationSettings workstation(settings::AppPaths::forThisProgram().iniPath());
    // Slot 0 holds the lock time-out and slot 1 the statement time-out, matching the order of
    // names and of the two settings written into PGOPTIONS.
    int limits[2] = {workstation.lockTimeoutMs(), workstation.statementTimeoutMs()};
    const QString names[2] = {QStringLiteral("--lock-timeout"), QStringLiteral("--statement-timeout")};
    for (int k = 0; k < 2; ++k) {
        // Only the first occurrence of each option is looked at and removed; a second one stays in
        // args for the command's own argument reader.
        const qsizetype at = args.indexOf(names[k]);
        if (at < 0)
            continue;
        bool ok = false;
        // A missing value (the option is the last argument) leaves ok false, as does a value that
        // is not a whole number: a trailing "--lock-timeout" and "--lock-timeout 2s" both give the
        // message below, and "--lock-timeout -1" fails the sign check.
        const int value = at + 1 < args.size() ? args.at(at + 1).toInt(&ok) : 0;
        if (!ok || value < 0)
            return QStringLiteral("%1 takes a number of milliseconds, 0 for no limit").arg(names[k]);
        limits[k] = value;
        // The option and its value go together: ["--lock-timeout", "2000", "--last", "5"] becomes
        // ["--last", "5"], so the command's ArgumentReader never sees an option it does not know.
        args.remove(at, 2);
    }
    // A PGOPTIONS already in the environment is kept, and the two settings are added after it.
    // With limits of 5000 and 600000 and no earlier value, the variable becomes "-c
    // lock_timeout=5000 -c statement_timeout=600000" once trimmed drops the leading space.
    QByteArray options = qgetenv("PGOPTIONS");
    options +=
        QStringLiteral(" -c lock_timeout=%1 -c statement_timeout=%2").arg(limits[0]).arg(limits[1]).toUtf8();
    // main calls this before the command runs, so the variable is set before any session opens and
    // every libpq connection of the process reads it.
    qputenv("PGOPTIONS", options.trimmed());
    // An empty string means success; main turns any other message into a usage error.
    return {};
}

// The command's usage, with the database option every command takes unless its own usage names it.
QString commandUsage(const Command& c) {
    // For journal, with the usage "[--last N]", this gives "journal [--database NAME] [--last N]".
    // Generate names --database itself and keeps its own usage, and status and archive, whose
    // usage is empty, give "status [--database NAME]" and "archive [--database NAME]".
    QString usage = c.name;
    if (!c.usage.contains(QLatin1String("--database")))
        usage += QStringLiteral(" [--database NAME]");
    return c.usage.isEmpty() ? usage : usage + QLatin1Char(' ') + c.usage;
}

// The help printed by "korvelctl COMMAND --help". The row's description serves as both summary and
// description, the usage line comes from commandUsage, and its one Options section lists the row's
// options followed by those every command takes.
cli::ProgramHelp commandHelp(const Command& c) {
    cli::ProgramHelp help;
    help.program = QStringLiteral("korvelctl");
    help.summary = c.description;
    help.usage = {commandUsage(c)};
    help.description = c.description;
    // The row's options are copied, because the table is const and programHelp reads the same
    // rows.
    std::vector<HelpEntry> options = c.options;
    options.push_back(kDatabaseOption);
    options.push_back(kLockTimeoutOption);
    options.push_back(kStatementTimeoutOption);
    options.push_back({"--help", "print this help and exit"});
    help.sections.push_back({"Options", {}, options});
    return help;
}

// The help of the whole program: one Commands entry per table row, in the table's order, with its
// usage, description and options, then the common options, the environment variables read by
// init-db and mail-notices, and the related pages. main passes it to cli::answerInfoRequest and
// prints it for a missing or unknown command.
cli::ProgramHelp programHelp() {
    cli::ProgramHelp help;
    help.program = QStringLiteral("korvelctl");
    help.summary = QStringLiteral("administration of the Korvel workstation's database");
    help.usage = {QStringLiteral("COMMAND [--database NAME] [OPTIONS]"), QStringLiteral("COMMAND --help"),
                  QStringLiteral("--help | --version")};
    help.description = QStringLiteral(
        "korvelctl prepares and keeps the database of the Korvel intercom-service workstation: it creates "
        "the schema, takes payments and bank files, writes registers and notices, and backs the database up "
        "and restores it.\n\n"
        "It reaches the server as the workstation does: localhost:5432 as the user postgres, unless a libpq "
        "service named korvel says otherwise. A command exits with 0 on success, 1 on a failure and 2 on "
        "bad arguments; its messages go to standard error.");
    std::vector<HelpEntry> list;
    for (const Command& c : commands())
        list.push_back({commandUsage(c), c.description, c.options});
    help.sections.push_back({"Commands", {}, list});
    help.sections.push_back({"Options",
                             {},
                             {kDatabaseOption,
                              kLockTimeoutOption,
                              kStatementTimeoutOption,
                              {"--help", "print this help, or with a command the command's help, and exit"},
                              {"--version", "print the version and exit"}}});
    help.sections.push_back(
        {"Environment",
         {},
         {{"PGSERVICEFILE", "the file of the libpq service korvel (default ~/.pg_service.conf)"},
          {"KORVEL_OPERATOR_PASSWORD", "the password of the role init-db --operator creates"},
          {"KORVEL_SMTP_PASSWORD", "the mail server's password for mail-notices"}}});
    help.sections.push_back(
        {"See also", QStringLiteral("korvel(1), korvel-restore(1), pg_service.conf of libpq"), {}});
    return help;
}

// A linear search by exact, case-sensitive name. nullptr for anything not in the table, which main
// reports before printing the program's help.
const Command* findCommand(const QString& name) {
    for (const Command& c : commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

int usage() {
    // The program's help goes to standard error here, since it answers a wrong or missing command
    // rather than a request for help.
    QTextStream(stderr) << cli::helpText(programHelp());
    // Status 2 is the one the program's description gives for bad arguments; it is used for both a
    // missing and an unknown command.
    return 2;
}

} // namespace

// Answers the program-wide requests, takes the first argument as the command's name, answers the
// command's --help, creates the Qt application the command needs, applies the time-outs, checks
// the database name and, for most commands, the register, then runs the command and turns uncaught
// database and standard exceptions into a failure message.
int main(int argc, char** argv) {
    const QStringList arguments = cli::argumentsOf(argc, argv);
    // When cli::answerInfoRequest answers the arguments itself it returns the exit status and
    // nothing else runs. Only otherwise is the first argument taken as a command's name.
    if (const std::optional<int> answered = cli::answerInfoRequest(programHelp(), arguments))
        return *answered;
    // With no arguments at all, the program's help goes to standard error with status 2.
    if (arguments.isEmpty())
        return usage();
    const Command* command = findCommand(arguments.first());
    if (!command) {
        QTextStream(stderr) << "korvelctl: unknown command \"" << arguments.first() << "\"\n";
        return usage();
    }
    // A --help or -h anywhere in the arguments, even as another option's value, prints the
    // command's help on standard output and exits 0, before any application object, settings file
    // or connection is made.
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        cli::printOut(cli::helpText(commandHelp(*command)));
        return 0;
    }

    // The report and notices commands draw text and pictures, which needs a GUI application
    // object; they run without a display on the offscreen platform.
    const bool needsGui =
        command->name == QLatin1String("report") || command->name == QLatin1String("notices") ||
        command->name == QLatin1String("statement") || command->name == QLatin1String("mail-notices");
    // Only report, notices, statement and mail-notices get the GUI application; every other
    // command gets a plain QCoreApplication. QT_QPA_PLATFORM is read when the QGuiApplication is
    // constructed, so it is set before the next line, and a value already in the environment is
    // left as it is.
    if (needsGui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object is held until main returns, so it outlives the command's run and the
    // exception handlers below.
    std::unique_ptr<QCoreApplication> app(needsGui ? new QGuiApplication(argc, argv)
                                                   : new QCoreApplication(argc, argv));
    // What a killed run left half written on a stick or a share goes now, whatever its name.
    files::keepPartialFileRecord(
        QDir(settings::AppPaths::forThisProgram().dataDir()).filePath(QStringLiteral(".partial-files")));
    // QCoreApplication::arguments() still holds the program's path and the command's name, which
    // mid(2) drops: for "korvelctl journal --last 5", args is ["--last", "5"].
    QStringList args = QCoreApplication::arguments().mid(2);
    // The time-out options leave args here, before the database name is checked and before any
    // command or register check reads args.
    if (const QString wrong = applyTimeouts(args); !wrong.isEmpty())
        return korvelctl::usageError(wrong);
    // An empty --database value is refused as bad arguments before any connection is tried.
    if (korvelctl::emptyDatabaseName(args))
        return korvelctl::usageError(QStringLiteral("--database needs a database name"));
    // A failure no command answers itself (the server unreachable, a statement refused) ends the
    // command with its message.
    // Commands that only set the register up, take it over or copy it whole work on a register of
    // any version; the others first make sure the register is the one this program knows.
    static const QStringList kAnyRegister = {QStringLiteral("init-db"), QStringLiteral("status"),
                                             QStringLiteral("adopt"),   QStringLiteral("generate"),
                                             QStringLiteral("backup"),  QStringLiteral("restore"),
                                             QStringLiteral("demo")};
    // Runs for every command, including those in kAnyRegister, before the register check and
    // outside the try block below.
    korvelctl::warnAboutReadableServiceFiles();
    try {
        // Every command outside kAnyRegister is checked first. refuseUnfitRegister returns an exit
        // status when the register does not fit, and the command then never runs. pay and import,
        // the two commands that take --reconnect-wait, pass true as its second argument.
        if (!kAnyRegister.contains(command->name))
            if (const std::optional<int> refused = korvelctl::refuseUnfitRegister(
                    args, command->name == QLatin1String("pay") || command->name == QLatin1String("import")))
                return *refused;
        return command->run(args);
    } catch (const db::Error& e) {
        // A db::Error that no command handled ends the run with its message and failure's status.
        // Any other std::exception is reported by its what() text, read as UTF-8. Exceptions of
        // other types are not caught here.
        return korvelctl::failure(e.message());
    } catch (const std::exception& e) {
        return korvelctl::failure(QString::fromUtf8(e.what()));
    }
}
