// korvelctl adopt: takes over a register that another set-up made, after saying what it will do
// and backing the database up.
#include "backup/core/database_backup.h"
#include "payments/core/payment_statements.h"
#include "platform/db/session.h"
#include "setup/register_adoption.h"
#include "tools/korvelctl/commands.h"
#include "tools/korvelctl/tool_job_run.h"

#include <QDateTime>
#include <QDir>
#include <QTextStream>

namespace korvelctl {

// Reads the options, opens a session on the chosen database and surveys the register with a
// RegisterAdoption that is given the payment archive statements, printing the plan it finds. The
// exit code follows the plan's state: 1 when there is no register, 0 when it is already ours, and
// only a foreign register goes further. An unadoptable plan or --dry-run stops before anything is
// written. A whole-database backup must succeed before adopt() runs, and a refusal during adoption
// prints the plan carried by the refusal and fails.
int runAdopt(const QStringList& args) {
    const ArgumentReader a(args, {QStringLiteral("--schema")},
                           {QStringLiteral("--dry-run"), QStringLiteral("--null-money-as-zero")});
    if (!a.ok())
        return usageError(a.error());
    db::ConnectionSettings settings;
    // Without --database the name falls back to the common default, which also becomes part of the
    // backup file name below.
    settings.database = a.value(QStringLiteral("--database"), CommonOptions().database);
    db::Session session(settings);
    session.open();
    setup::RegisterAdoption adoption(session,
                                     {[](const QString& s) { return payments::sql::createArchiveTable(s); },
                                      [](const QString& s) { return payments::sql::createArchiveView(s); },
                                      payments::sql::kListArchive});
    adoption.setNullMoneyAsZero(a.flag(QStringLiteral("--null-money-as-zero")));
    adoption.setSchema(a.value(QStringLiteral("--schema")));
    QTextStream out(stdout);
    const setup::AdoptionPlan plan = adoption.survey();
    out << plan.text() << Qt::flush;
    switch (plan.state) {
    case setup::AdoptionPlan::State::NoRegister:
        return 1;
    case setup::AdoptionPlan::State::Ours:
        return 0;
    case setup::AdoptionPlan::State::Foreign:
        break;
    }
    // This check comes before the backup, so a register that cannot be taken over costs no backup
    // file and leaves the database as it was.
    if (!plan.adoptable())
        return failure(QStringLiteral("регистр не перенят: исправьте то, что названо выше"));
    if (a.flag(QStringLiteral("--dry-run")))
        return 0;

    // The backup comes first, beside where the command was started, under a name of its own.
    const QString file = QDir::current().absoluteFilePath(
        QStringLiteral("%1-before-adopt-%2.backup")
            .arg(settings.database,
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    backup::DatabaseBackup job(session.settings(), file);
    job.setScope(backup::DatabaseBackup::Scope::WholeDatabase); // the foreign register may be anywhere
    // runToEnd waits for the job to finish; any outcome other than Succeeded returns here, so
    // adopt() is never reached without a backup.
    const backup::JobResult saved = runToEnd(job);
    if (saved.outcome != backup::Outcome::Succeeded)
        return failure(QStringLiteral("резервная копия не сделана, регистр не изменён: ") + saved.message);
    out << "резервная копия: " << file << "\n" << Qt::flush;

    // Each step is flushed as it is reported, so the steps already taken stay on screen if adopt()
    // throws afterwards.
    adoption.setStepListener([&out](const QString& text) { out << text << "\n" << Qt::flush; });
    try {
        adoption.adopt();
    } catch (const setup::AdoptionRefused& e) {
        out << e.plan().text() << Qt::flush;
        return failure(QStringLiteral("регистр не перенят: исправьте то, что названо выше"));
    }
    out << "Регистр перенят. Роли операторов: korvelctl init-db --operator ИМЯ\n";
    return 0;
}

} // namespace korvelctl
