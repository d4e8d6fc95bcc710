#include "setup/register_origin.h"

#include "platform/db/session.h"

namespace setup {

namespace {

// The tables by which a register is recognised: any one of them makes the schema a register.
const QString kOrigin = QStringLiteral(
    "select to_regclass('korvel.schema_version') is not null as ours, "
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
