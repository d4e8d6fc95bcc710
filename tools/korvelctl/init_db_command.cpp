/*
 * Sets up or upgrades the register's schema in one database and can create or update one login
 * role. runInitDb checks the options, then reads the role's password from KORVEL_OPERATOR_PASSWORD
 * or asks for it twice on the terminal with echo off, before any connection is made. With the
 * session open it refuses a register made by another set-up or by a newer program, applies the
 * missing setup steps and takes CREATE on the schema public from PUBLIC. It then grants every
 * group its rights, sets up the role in its group, and warns about writable schemas through
 * warnAboutWritableSchemas, which grant-operators also calls.
 */
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "setup/operator_role.h"
#include "setup/register_origin.h"
#include "setup/schema_installer.h"
#include "setup/schema_version_check.h"
#include "tools/korvelctl/commands.h"

#include <QTextStream>
#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace korvelctl {

namespace {

// Reads a line from the terminal without echoing it; nothing when there is no terminal.
std::optional<QString> askHidden(const QString& prompt) {
    // When standard input is not a terminal (a pipe, cron), nothing is asked; operatorPassword
    // turns this into the hint to set KORVEL_OPERATOR_PASSWORD.
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    // The prompt goes to standard error, so standard output carries only the command's own result
    // lines.
    QTextStream err(stderr);
    err << prompt << Qt::flush;
    // The current settings are saved so they can be put back exactly; only the ECHO bit is cleared
    // in the copy, and TCSAFLUSH also drops input typed before the prompt.
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    QTextStream in(stdin);
    const QString line = in.readLine();
    // Echo is switched back on right after the read, before anything else is printed.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The user's Enter was not echoed, so the newline is written here to end the prompt's line.
    err << "\n" << Qt::flush;
    return line;
}

// The operator's password: KORVEL_OPERATOR_PASSWORD, else asked twice on the terminal. Never an
// argument, which every user of the machine could read in the process list.
std::optional<QString> operatorPassword(QString& error) {
    // A variable that is set but empty is still taken; runInitDb refuses the empty password
    // afterwards.
    if (qEnvironmentVariableIsSet("KORVEL_OPERATOR_PASSWORD"))
        return qEnvironmentVariable("KORVEL_OPERATOR_PASSWORD");
    const std::optional<QString> first = askHidden(QStringLiteral("Пароль оператора: "));
    if (!first) {
        error = QStringLiteral("set KORVEL_OPERATOR_PASSWORD or run init-db on a terminal to give the "
                               "operator's password");
        return std::nullopt;
    }
    const std::optional<QString> second = askHidden(QStringLiteral("Пароль ещё раз: "));
    // A missing second answer and a different one give the same message, and nothing is returned.
    if (!second || *second != *first) {
        error = QStringLiteral("the passwords differ");
        return std::nullopt;
    }
    return first;
}

} // namespace

// Prints one warning line for each schema that writableSchemas reports and changes nothing, so it
// never affects the exit status of init-db or grant-operators.
void warnAboutWritableSchemas(db::Session& session) {
    QTextStream err(stderr);
    for (const QString& w : setup::OperatorRole::writableSchemas(session))
        err << "warning: " << w
            << ": objects made there can run as whoever reaches them; revoke CREATE on that schema\n";
}

int runInitDb(const QStringList& args) {
    ArgumentReader a(args,
                     {QStringLiteral("--operator"), QStringLiteral("--operator-group"),
                      QStringLiteral("--administrator"), QStringLiteral("--admin-group")},
                     {QStringLiteral("--strip")});
    if (!a.ok())
        return usageError(a.error());
    const QString operatorRole = a.value(QStringLiteral("--operator"));
    const QString administratorRole = a.value(QStringLiteral("--administrator"));
    // Only one role per run; with neither option the command only works on the schema and the
    // groups.
    if (!operatorRole.isEmpty() && !administratorRole.isEmpty())
        return usageError(QStringLiteral("give either --operator or --administrator, one role at a time"));
    const bool asAdministrator = !administratorRole.isEmpty();
    const QString role = asAdministrator ? administratorRole : operatorRole;
    const QString roleOption =
        asAdministrator ? QStringLiteral("--administrator") : QStringLiteral("--operator");
    const QString groupOption =
        asAdministrator ? QStringLiteral("--admin-group") : QStringLiteral("--operator-group");
    // The group's default follows the kind of role: the operators' group for --operator or no
    // role, the administrators' group for --administrator.
    const QString group = a.value(groupOption, asAdministrator ? setup::OperatorRole::kDefaultAdminGroup
                                                               : setup::OperatorRole::kDefaultGroup);
    if (!role.isEmpty() && !setup::OperatorRole::isValidName(role))
        return usageError(QStringLiteral("%1 takes a name of lower-case letters, digits and _, not \"%2\"")
                              .arg(roleOption, role));
    // The group is checked even without a role. A group named like the role is refused:
    // "--operator korvel_operator" with the default group fails here.
    if (!setup::OperatorRole::isValidName(group) || group == role)
        return usageError(QStringLiteral("%1 takes a name of lower-case letters, digits and _ "
                                         "other than the role's, not \"%2\"")
                              .arg(groupOption, group));
    // A group option without its own role option is refused: --admin-group given with --operator,
    // or given alone, fails on the second check.
    if (operatorRole.isEmpty() && !a.value(QStringLiteral("--operator-group")).isEmpty())
        return usageError(QStringLiteral("--operator-group goes with --operator"));
    if (administratorRole.isEmpty() && !a.value(QStringLiteral("--admin-group")).isEmpty())
        return usageError(QStringLiteral("--admin-group goes with --administrator"));
    if (role.isEmpty() && a.flag(QStringLiteral("--strip")))
        return usageError(QStringLiteral("--strip goes with --operator or --administrator"));
    QString password;
    // The password is settled before connecting, so a missing or mismatched password leaves the
    // database untouched.
    if (!role.isEmpty()) {
        QString error;
        const std::optional<QString> given = operatorPassword(error);
        if (!given)
            return failure(error);
        if (given->isEmpty())
            return failure(QStringLiteral("the role's password is empty"));
        password = *given;
    }

    db::Session session(a.value(QStringLiteral("--database"), CommonOptions().database));
    session.open();
    // A register that another set-up made is left as it is: the installer's first step would stop
    // half-way on its tables, and the register needs converting, which `adopt` does.
    if (setup::RegisterOrigin::of(session) == setup::RegisterOrigin::Kind::Foreign)
        return failure(setup::RegisterOrigin::foreignText(session.settings().database,
                                                          setup::RegisterOrigin::foreignSchemas(session)));
    // A register of a newer program is not the installer's to touch.
    const setup::SchemaVersionCheck::Finding found = setup::SchemaVersionCheck::of(session);
    // Only a newer register is refused here; every other state goes on to the upgrade below.
    if (found.state == setup::SchemaVersionCheck::State::Newer)
        return failure(setup::SchemaVersionCheck::text(found, session.settings().database));
    // Returns the names of the steps it applied; an empty list means the schema already had them
    // all.
    const QStringList applied = setup::SchemaInstaller(session).upgrade();
    QTextStream out(stdout);
    if (applied.isEmpty())
        out << "schema korvel is up to date\n";
    for (const QString& s : applied)
        out << "applied " << s << "\n";
    // A cluster made before PostgreSQL 15 lets everybody create in the schema public, which every
    // default search path reaches.
    if (setup::OperatorRole::closePublicSchema(session))
        out << "revoked CREATE on schema public from PUBLIC\n";
    // The groups the database has get exactly their rights again (a step may have added tables).
    for (const QString& g : setup::OperatorRole::groupsOf(session)) {
        // The role's own group is skipped here only when a role is given; setUp below receives
        // this group together with the job.
        if (g == group && !role.isEmpty())
            continue;
        setup::OperatorRole::grant(session, g);
        out << "granted the rights of group " << g << "\n";
    }
    if (!role.isEmpty()) {
        QStringList stripped;
        // With --strip, setUp fills stripped with what it took from an existing role; each entry
        // is printed below.
        const setup::OperatorRole::Outcome outcome = setup::OperatorRole::setUp(
            session, role, password, group,
            asAdministrator ? setup::OperatorRole::Job::Administrators : setup::OperatorRole::Job::Operators,
            a.flag(QStringLiteral("--strip")), &stripped);
        for (const QString& s : std::as_const(stripped))
            out << "took from role " << role << ": " << s << "\n";
        out << (outcome == setup::OperatorRole::Outcome::Created ? "created" : "updated")
            << (asAdministrator ? " administrator role " : " operator role ") << role << " in group " << group
            << "\n";
    }
    out.flush();
    // Called after the results are flushed, so the warnings on standard error follow the result
    // lines.
    warnAboutWritableSchemas(session);
    return 0;
}

} // namespace korvelctl
