/*
 * Reads the newest row of korvel.schema_version and compares it with the last step this program
 * carries, then turns the outcome into the refusal a program shows. of() first asks the catalog
 * whether the table exists and leaves the Finding at NoRecord when it does not, so the record
 * itself is never read on a register without it. text() depends only on the Finding and the
 * database name, and refusal() runs of() and then text().
 */
#include "setup/schema_version_check.h"

#include "platform/cli/version.h"
#include "platform/db/session.h"
#include "setup/schema_installer.h"

namespace setup {

namespace {

// Read from the catalog first, which every role may read; the record itself is readable by the
// operators' group. The program column came with a later step: read through the row's JSON, so
// that an older record reads without it.
const QString kHasRecord = QStringLiteral(
    "select exists (select 1 from pg_class c join pg_namespace n on n.oid = c.relnamespace "
    "where n.nspname = 'korvel' and c.relname = 'schema_version' and c.relkind in ('r', 'p'))");
// Only the highest version is read. The program value is taken through the row's JSON, so on a
// record made before that column existed the key is missing and the query yields SQL null.
const QString kLastStep =
    QStringLiteral("select v.version, v.name, to_jsonb(v) ->> 'program' from korvel.schema_version v "
                   "order by v.version desc limit 1");

} // namespace

SchemaVersionCheck::Finding SchemaVersionCheck::of(db::Session& session) {
    Finding f;
    f.programVersion = SchemaInstaller::latestVersion();
    // No table: the Finding keeps NoRecord, with the program version filled in and the register
    // version left at 0.
    if (!session.read(kHasRecord).scalar().toBool())
        return f;
    const db::Result last = session.read(kLastStep);
    if (last.rowCount() == 0) {
        f.state = State::Older; // the record made, no step applied yet
        return f;
    }
    f.registerVersion = last.value(0, 0).toInt();
    f.registerStep = last.text(0, 1);
    f.registerProgram = last.text(0, 2);
    // For example, with a program at 43, a register at 41 gives Older, one at 44 gives Newer, and
    // one at 43 gives Current.
    f.state = f.registerVersion < f.programVersion   ? State::Older
              : f.registerVersion > f.programVersion ? State::Newer
                                                     : State::Current;
    return f;
}

QString SchemaVersionCheck::text(const Finding& f, const QString& database) {
    switch (f.state) {
    case State::NoRecord:
    case State::Current:
        return QString();
    case State::Older:
        return QStringLiteral(
                   "База данных «%1» устроена по версии схемы %2, а программа работает с версией %3.\n"
                   "Обновите базу (данные сохраняются) от имени её администратора командой\n"
                   "  korvelctl init-db --database %1")
            .arg(database)
            .arg(f.registerVersion)
            .arg(f.programVersion);
    case State::Newer:
        break;
    }
    // When the record does not name the program version, the message can only name the step the
    // newer program must know.
    const QString needed =
        f.registerProgram.isEmpty()
            ? QStringLiteral("Нужна более новая версия программы, знающая шаг схемы %1.").arg(f.registerStep)
            : QStringLiteral("Нужна программа версии %1 или новее.").arg(f.registerProgram);
    // The two-argument arg() fills %3 with the step name and %4 with this program's version in one
    // pass.
    return QStringLiteral("База данных «%1» устроена по версии схемы %2 (%3), а эта программа (версия %4) "
                          "знает версии до %5.\n%6")
        .arg(database)
        .arg(f.registerVersion)
        .arg(f.registerStep, cli::version())
        .arg(f.programVersion)
        .arg(needed);
}

QString SchemaVersionCheck::refusal(db::Session& session, const QString& database) {
    return text(of(session), database);
}

} // namespace setup
