#include "setup/register_origin.h"

#include "platform/db/session.h"

namespace setup {

namespace {

// The tables by which a register is recognised: any one of them makes the schema a register. Read
// from the catalog, which every role may read, so that a role without rights on the schema learns
// what it is.
const QString kOrigin = QStringLiteral(
    "select exists (select 1 from pg_class c join pg_namespace n on n.oid = c.relnamespace "
    "               where n.nspname = 'korvel' and c.relname = 'schema_version' and c.relkind in ('r', 'p')) "
    "       as ours, "
    "exists (select 1 from pg_class c join pg_namespace n on n.oid = c.relnamespace "
    "        where n.nspname = 'korvel' and c.relkind in ('r', 'p') "
    "          and c.relname in ('gorod', 'street', 'podezd', 'abonenti', 'oplata', 'tarifi', 'lgota', "
    "                            'parol', 'spisarh')) as register");

} // namespace

RegisterOrigin::Kind RegisterOrigin::of(db::Session& session) {
    const db::Result r = session.read(kOrigin);
    if (r.value(0, 0).toBool())
        return Kind::Ours;
    return r.value(0, 1).toBool() ? Kind::Foreign : Kind::None;
}

QString RegisterOrigin::foreignText(const QString& database) {
    return QStringLiteral("Регистр в базе данных «%1» создан другой программой установки, не этой. "
                          "Программа его не меняет.\n"
                          "Перенять его можно командой\n"
                          "  korvelctl adopt --database %1\n"
                          "(с --dry-run она только покажет, что сделает).")
        .arg(database);
}

} // namespace setup
