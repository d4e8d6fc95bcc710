#include "setup/register_origin.h"

#include "platform/db/session.h"

namespace setup {

namespace {

// Read from the catalog, which every role may read, so that a role without rights on the schema
// learns what it is. The record is ours by its shape: a step's number, its script's name and when
// it was applied.
const QString kOurs = QStringLiteral(
    "select count(*) = 3 from pg_attribute a join pg_class c on c.oid = a.attrelid "
    "join pg_namespace n on n.oid = c.relnamespace "
    "where n.nspname = 'korvel' and c.relname = 'schema_version' and c.relkind in ('r', 'p') "
    "  and a.attnum > 0 and not a.attisdropped "
    "  and ((a.attname = 'version' and a.atttypid = 'pg_catalog.int4'::pg_catalog.regtype) "
    "       or (a.attname = 'name' and a.atttypid = 'pg_catalog.text'::pg_catalog.regtype) "
    "       or (a.attname = 'applied_at' and a.atttypid = 'pg_catalog.timestamp'::pg_catalog.regtype))");

// A schema is a register by its tables: in korvel any one of them; elsewhere (public, a schema of
// the other set-up's own choosing) the subscribers and one more.
const QString kForeignSchemas = QStringLiteral(
    "select n.nspname from pg_namespace n "
    "where n.nspname !~ '^pg_' and n.nspname <> 'information_schema' "
    "  and (select count(*) from pg_class c where c.relnamespace = n.oid and c.relkind in ('r', 'p') "
    "         and c.relname in ('gorod', 'street', 'podezd', 'abonenti', 'oplata', 'tarifi', 'lgota', "
    "                           'parol', 'spisarh')) "
    "      >= case when n.nspname = 'korvel' then 1 else 2 end "
    "  and (n.nspname = 'korvel' or exists (select 1 from pg_class c where c.relnamespace = n.oid "
    "                                        and c.relkind in ('r', 'p') and c.relname = 'abonenti')) "
    "order by n.nspname <> 'korvel', n.nspname");

} // namespace

RegisterOrigin::Kind RegisterOrigin::of(db::Session& session) {
    if (session.read(kOurs).scalar().toBool())
        return Kind::Ours;
    return session.read(kForeignSchemas).rowCount() > 0 ? Kind::Foreign : Kind::None;
}

QStringList RegisterOrigin::foreignSchemas(db::Session& session) {
    if (session.read(kOurs).scalar().toBool())
        return {};
    const db::Result r = session.read(kForeignSchemas);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, 0);
    return out;
}

QString RegisterOrigin::foreignText(const QString& database, const QStringList& schemas) {
    QString where;
    if (schemas.size() == 1 && schemas.first() != QLatin1String("korvel"))
        where = QStringLiteral(" (схема %1)").arg(schemas.first());
    else if (schemas.size() > 1)
        where = QStringLiteral(" (схемы %1)").arg(schemas.join(QStringLiteral(", ")));
    return QStringLiteral("Регистр в базе данных «%1»%2 создан другой программой установки, не этой. "
                          "Программа его не меняет.\n"
                          "Перенять его можно командой\n"
                          "  korvelctl adopt --database %1%3\n"
                          "(с --dry-run она только покажет, что сделает).")
        .arg(database, where, schemas.size() > 1 ? QStringLiteral(" --schema СХЕМА") : QString());
}

} // namespace setup
