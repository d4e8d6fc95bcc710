// korvelctl mail-notices: the payment notices of an entrance, a city, the whole register or
// chosen accounts, each mailed as a PDF to the subscriber's address, for cron.
#include "tools/korvelctl/commands.h"

#include "billing/clock.h"
#include "mailing/core/mail_address.h"
#include "mailing/core/mailing_claims.h"
#include "mailing/core/notice_mailing.h"
#include "notices/core/notice_setup.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/settings/app_paths.h"
#include "platform/settings/workstation_settings.h"

#include <QTextStream>

namespace korvelctl {

namespace {

// One result line per letter: the account, its address or "-" when there is none, the outcome and,
// where given, the reason in parentheses. It serves both the real run and the dry run.
QString line(const mailing::LetterResult& r) {
    const QString who =
        QStringLiteral("%1 %2").arg(r.account).arg(r.address.isEmpty() ? QStringLiteral("-") : r.address);
    switch (r.outcome) {
    case mailing::Outcome::Sent: // a letter sent again says why
        return who + QStringLiteral(": sent") +
               (r.reason.isEmpty() ? QString() : QStringLiteral(" (") + r.reason + QLatin1Char(')'));
    case mailing::Outcome::Skipped:
        return who + QStringLiteral(": skipped (") + r.reason + QLatin1Char(')');
    case mailing::Outcome::Failed:
        return who + QStringLiteral(": failed (") + r.reason + QLatin1Char(')');
    }
    // Reached only for an outcome value outside the three cases above; the line then names just
    // the subscriber.
    return who;
}

} // namespace

// Checks the options, builds the notice request from the workstation's dat.ini with the options
// over it, and settles the mail settings and password. Unless it is a dry run, it takes the
// register's mailing lock, plans the letters, then sends them and stores each sent letter's date
// as it goes.
int runMailNotices(const QStringList& args) {
    const QString entrance = QStringLiteral("--entrance"), city = QStringLiteral("--city"),
                  account = QStringLiteral("--account"), all = QStringLiteral("--all"),
                  smtp = QStringLiteral("--smtp"), security = QStringLiteral("--smtp-security"),
                  user = QStringLiteral("--smtp-user"), from = QStringLiteral("--from");
    const ArgumentReader a(args,
                           {entrance, city, account, QStringLiteral("--months"), smtp, security, user, from},
                           {all, QStringLiteral("--advance"), QStringLiteral("--arrears"),
                            QStringLiteral("--again"), QStringLiteral("--dry-run")});
    if (!a.ok())
        return usageError(a.error());
    // Exactly one way of choosing the subscribers is allowed: "--all --account 5" counts 2 and is
    // refused, and so is no choice at all.
    const int choices = int(!a.values(entrance).isEmpty()) + int(!a.values(city).isEmpty()) +
                        int(!a.values(account).isEmpty()) + int(a.flag(all));
    if (choices != 1)
        return usageError(QStringLiteral(
            "mail-notices needs exactly one of --entrance ID, --city ID, --all, --account N..."));
    // --account is left out of this list because it may be repeated.
    for (const QString& o : {entrance, city, QStringLiteral("--months"), smtp, security, user, from})
        if (a.values(o).size() > 1)
            return usageError(QStringLiteral("mail-notices takes one %1").arg(o));
    if (a.flag(QStringLiteral("--advance")) && a.flag(QStringLiteral("--arrears")))
        return usageError(QStringLiteral("--advance and --arrears exclude each other"));

    // The notices and the server as the workstation has them, unless the options say otherwise.
    const settings::AppPaths paths = settings::AppPaths::forThisProgram();
    const settings::WorkstationSettings workstation(paths.iniPath());
    notices::NoticeRequest r;
    r.months = workstation.monthsPerNotice();
    if (!a.value(QStringLiteral("--months")).isEmpty()) {
        const QString months = a.value(QStringLiteral("--months"));
        if (!QStringList{"1", "3", "6", "12"}.contains(months))
            return usageError(QStringLiteral("--months must be 1, 3, 6 or 12, not \"%1\"").arg(months));
        r.months = months.toInt();
    }
    // The workstation's charging mode is the default; --advance or --arrears replaces it, and both
    // together were already refused above.
    r.mode =
        workstation.chargingInArrears() ? billing::ChargingMode::InArrears : billing::ChargingMode::InAdvance;
    if (a.flag(QStringLiteral("--advance")))
        r.mode = billing::ChargingMode::InAdvance;
    if (a.flag(QStringLiteral("--arrears")))
        r.mode = billing::ChargingMode::InArrears;
    r.interval = workstation.printInterval();
    if (a.flag(all)) {
        r.kind = notices::NoticeKind::Register;
    } else if (!a.values(account).isEmpty()) {
        r.kind = notices::NoticeKind::Selected;
        for (const QString& v : a.values(account)) {
            qint64 id = 0;
            if (!readId(v, &id))
                return usageError(QStringLiteral("--account expects an account number, not \"%1\"").arg(v));
            // Duplicates are dropped: "--account 7 --account 7" asks for one letter.
            if (!r.accounts.contains(id)) // one message each, however often named
                r.accounts << id;
        }
    } else {
        const bool byEntrance = !a.values(entrance).isEmpty();
        r.kind = byEntrance ? notices::NoticeKind::Entrance : notices::NoticeKind::City;
        const QString v = a.value(byEntrance ? entrance : city);
        if (!readId(v, &r.id))
            return usageError(
                QStringLiteral("%1 expects a number, not \"%2\"").arg(byEntrance ? entrance : city, v));
    }

    mailing::MailSettings mail = mailing::readMailSettings(workstation.file());
    if (!a.value(smtp).isEmpty()) {
        const QString hostPort = a.value(smtp);
        // The last colon splits the host from the port. "relay:587" gives host "relay" and port
        // 587; ":25" has its colon at 0 and is refused; "relay:" fails because an empty port does
        // not convert.
        const int colon = int(hostPort.lastIndexOf(QLatin1Char(':')));
        bool ok = colon > 0;
        const int port = ok ? hostPort.mid(colon + 1).toInt(&ok) : 0;
        if (!ok || port < 1 || port > 65535)
            return usageError(QStringLiteral("--smtp expects HOST:PORT, not \"%1\"").arg(hostPort));
        mail.host = hostPort.left(colon);
        mail.port = port;
    }
    if (!a.value(security).isEmpty() && !mailing::parseSecurity(a.value(security), &mail.security))
        return usageError(QStringLiteral("--smtp-security must be none, starttls or tls, not \"%1\"")
                              .arg(a.value(security)));
    if (!a.values(user).isEmpty())
        mail.user = a.value(user);
    if (!a.value(from).isEmpty())
        mail.fromAddress = a.value(from);
    // The password only from the environment or the user's own password file, never an argument.
    if (qEnvironmentVariableIsSet("KORVEL_SMTP_PASSWORD")) {
        mail.password = qEnvironmentVariable("KORVEL_SMTP_PASSWORD");
    } else if (!mail.user.isEmpty()) {
        QString error;
        mail.password = mailing::readPassword(mailing::passwordFilePath(), &error);
        if (!error.isEmpty())
            return failure(error);
    }
    const bool dryRun = a.flag(QStringLiteral("--dry-run"));
    // The server settings and the sender are checked only for a real run, so a dry run works
    // without a configured mail server.
    if (!dryRun) {
        if (const QString problem = mail.problem(); !problem.isEmpty())
            return failure(problem);
        if (!mailing::isValidAddress(mail.fromAddress))
            return failure(
                QStringLiteral("the sender's address \"%1\" is not an address").arg(mail.fromAddress));
    }

    QString copyError;
    if (!paths.prepare(&copyError))
        return failure(copyError);
    // The template is chosen after prepare has run, since it lies in the report directory that
    // prepare sets up.
    r.templatePath =
        notices::noticeTemplatePath(paths.reportDir(), r.kind, workstation.printDoubleNotices(), false);

    db::ConnectionSettings connection;
    connection.database = a.value(QStringLiteral("--database"), db::ConnectionSettings().database);
    db::Session session(connection);
    session.open();
    // The one date of the run: the lock, the plan's choice of who was mailed this month and every
    // stored mailing date all use it.
    const QDate today = billing::Clock::today();
    // One mailing at a time per register: a second run (cron beside an operator, another
    // workstation) is refused before it plans anything.
    std::optional<mailing::MailingClaims> claims;
    if (!dryRun) {
        // The lock exists only on a real run; a dry run plans without it and can run beside a
        // mailing.
        claims.emplace(session.openReader(), today);
        if (!claims->lock())
            return failure(mailing::MailingClaims::busyText());
    }
    mailing::MailingPlan plan;
    try {
        // A NoticeError becomes the command's message; other exceptions go on to main's handlers.
        plan = mailing::planMailing(session, r, a.flag(QStringLiteral("--again")), today);
    } catch (const notices::NoticeError& e) {
        return failure(e.message());
    }
    QTextStream out(stdout);
    for (const QString& w : plan.notices.warnings)
        QTextStream(stderr) << "korvelctl: " << w << "\n";

    mailing::MailingTotals totals;
    int unmarked = 0;
    if (dryRun) {
        // In a dry run, letters planned for sending print as "would be sent" and stay out of the
        // totals; skipped ones print their reason and are counted, so the summary takes the sent
        // number from plan.count.
        for (int i = 0; i < plan.letters.size(); ++i) {
            const mailing::LetterResult res = mailing::plannedResult(plan, i);
            out << (plan.letters.at(i).plan == mailing::LetterPlan::Send
                        ? QStringLiteral("%1 %2: would be sent").arg(res.account).arg(res.address)
                        : line(res))
                << "\n";
            if (plan.letters.at(i).plan != mailing::LetterPlan::Send)
                totals.add(res);
        }
        out << "dry run: " << plan.count(mailing::LetterPlan::Send) << " would be sent, " << totals.skipped
            << " skipped (" << totals.noAddress << " without an address)\n";
        return 0;
    }
    // The callback runs once per letter, as its result arrives; the lock goes along so the mailing
    // runs under it.
    mailing::sendLetters(
        plan, mail,
        [&](const mailing::LetterResult& res) {
            if (res.outcome == mailing::Outcome::Sent) {
                // Stored at once, so that a run broken off later keeps the dates of what went.
                try {
                    mailing::markMailed(session, res.account, today);
                } catch (const db::Error& e) {
                    // A letter that went but whose date failed to store still counts in the
                    // totals, so the next run without --again may mail it again.
                    ++unmarked;
                    totals.add(res);
                    out << line(res) << ", but the mailing date was not stored: " << e.message() << "\n";
                    out.flush();
                    return;
                }
            }
            totals.add(res);
            out << line(res) << "\n";
            // Flushed per letter, so a log written by cron shows every letter up to a break.
            out.flush();
        },
        nullptr, claims ? &*claims : nullptr);
    out << "sent " << totals.sent << ", skipped " << totals.skipped << " (" << totals.noAddress
        << " without an address), failed " << totals.failed << "\n";
    out.flush();
    // Exit 1 when any letter failed or any date went unstored, otherwise 0.
    return unmarked + totals.failed > 0 ? 1 : 0;
}

} // namespace korvelctl
