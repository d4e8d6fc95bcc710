/*
 * Answers questions about one PostgreSQL schema through the catalog, each method running one fixed
 * query with named parameters on the shared session and copying the rows into plain lists or
 * structs. Schema-wide queries bind the bare schema name as :schema, while per-table queries bind
 * :rel to relation(schema, table), a quoted qualified name that to_regclass resolves with its case
 * kept. The only state is the session reference, so the methods are independent of one another and
 * may be called in any order.
 */
#include "setup/adoption_catalog.h"

#include "platform/db/session.h"

namespace setup {

namespace {

// Ordinary and partitioned tables, views, materialized views, sequences and foreign tables; an
// object an extension brought (a dependency of type 'e') is left out, as it belongs to the
// extension.
const QString kRelations = QStringLiteral(
    "select c.relname, c.relkind::text from pg_class c join pg_namespace n on n.oid = c.relnamespace "
    "where n.nspname = :schema and c.relkind in ('r', 'p', 'v', 'm', 'S', 'f') "
    "  and not exists (select 1 from pg_depend d where d.objid = c.oid and d.deptype = 'e') "
    "order by c.relname");

// Overloads share a name, so a name appears once for each of its signatures.
const QString kFunctions =
    QStringLiteral("select p.proname from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                   "where n.nspname = :schema "
                   "  and not exists (select 1 from pg_depend d where d.objid = p.oid and d.deptype = 'e') "
                   "order by p.proname");

// Each trigger reads "name (table)"; internal triggers, such as those the server makes for foreign
// keys, are left out.
const QString kTriggers = QStringLiteral(
    "select t.tgname || ' (' || c.relname || ')' from pg_trigger t join pg_class c on c.oid = t.tgrelid "
    "join pg_namespace n on n.oid = c.relnamespace where n.nspname = :schema and not t.tgisinternal "
    "order by c.relname, t.tgname");

// Only ordinary and partitioned tables count: a view or sequence of that name gives false.
const QString kHasTable =
    QStringLiteral("select exists (select 1 from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                   "where n.nspname = :schema and c.relname = :table and c.relkind in ('r', 'p'))");

// A type of any schema but the server's own is the other set-up's (a domain named like a server
// type, an enumeration): its values are not taken for ours. A default is safe to carry over when
// it calls nothing beyond the server's own functions and operators.
const QString kColumns = QStringLiteral(
    "select a.attname, format_type(a.atttypid, a.atttypmod), t.typname, tn.nspname <> 'pg_catalog', "
    "       a.attnotnull, coalesce(pg_get_expr(d.adbin, d.adrelid), ''), a.atttypmod, "
    "       d.oid is null or not exists (select 1 from pg_depend p "
    "           where p.classid = 'pg_catalog.pg_attrdef'::pg_catalog.regclass and p.objid = d.oid "
    "             and not (p.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass "
    "                      and p.refobjid = d.adrelid) "
    "             and (pg_identify_object(p.refclassid, p.refobjid, 0)).schema "
    "                 is distinct from 'pg_catalog') "
    "from pg_attribute a join pg_class c on c.oid = a.attrelid "
    "join pg_namespace n on n.oid = c.relnamespace join pg_type t on t.oid = a.atttypid "
    "join pg_namespace tn on tn.oid = t.typnamespace "
    "left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
    "where n.nspname = :schema and c.relname = :table and a.attnum > 0 and not a.attisdropped "
    "order by a.attnum");

// The key's columns come ordered by their position in the table; to_regclass gives null for an
// unknown name, so a missing table yields no rows rather than an error.
const QString kPrimaryKey =
    QStringLiteral("select a.attname from pg_index i "
                   "join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any (i.indkey) "
                   "where i.indrelid = to_regclass(:rel::text) and i.indisprimary order by a.attnum");

// The expression of each key column is asked by its index position and joined with chr(31), a
// character no expression holds; key columns only, as indnkeyatts leaves INCLUDE columns out.
const QString kUniqueKeys =
    QStringLiteral("select c.relname, i.indnullsnotdistinct, "
                   "       (select string_agg(pg_get_indexdef(i.indexrelid, k, true), chr(31) order by k) "
                   "        from generate_series(1, i.indnkeyatts) k) "
                   "from pg_index i join pg_class c on c.oid = i.indexrelid "
                   "where i.indrelid = to_regclass(:rel::text) and i.indisunique order by c.relname");

// Only single-column foreign keys are read, so conkey[1] and confkey[1] name the whole key.
const QString kReferences = QStringLiteral(
    "select a.attname, cf.relname, af.attname from pg_constraint k "
    "join pg_attribute a on a.attrelid = k.conrelid and a.attnum = k.conkey[1] "
    "join pg_class cf on cf.oid = k.confrelid "
    "join pg_attribute af on af.attrelid = k.confrelid and af.attnum = k.confkey[1] "
    "where k.conrelid = to_regclass(:rel::text) and k.contype = 'f' and cardinality(k.conkey) = 1 "
    "order by k.conname");

// The definition comes as "CHECK (...)", with " NOT VALID" appended while unvalidated.
const QString kChecks =
    QStringLiteral("select k.conname, pg_get_constraintdef(k.oid) from pg_constraint k "
                   "where k.conrelid = to_regclass(:rel::text) and k.contype = 'c' order by k.conname");

// The union drops a name that is both a constraint and its index, and collate "C" orders by bytes,
// whatever the database's locale.
const QString kConstraintsAndIndexes = QStringLiteral(
    "select n from (select conname::text from pg_constraint where conrelid = to_regclass(:rel::text) "
    "               union select c.relname::text from pg_index i join pg_class c on c.oid = i.indexrelid "
    "               where i.indrelid = to_regclass(:rel::text)) u (n) "
    "order by n collate \"C\"");

// Gives null when no sequence is owned by the column; owned sequences include those of serial and
// identity columns.
const QString kOwnedSequence = QStringLiteral("select pg_get_serial_sequence(:rel::text, :column::text)");
// A sequence of that exact name in the schema, owned or not.
const QString kNamedSequence =
    QStringLiteral("select exists (select 1 from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                   "where n.nspname = :schema and c.relname = :name and c.relkind = 'S')");

// What lies outside a schema and depends on something in it (a view, a foreign key, a column of
// another schema's table, an extension installed in it), as the server describes it.
const QString kDependents = QStringLiteral(
    "with inside as (select oid, 'pg_catalog.pg_class'::pg_catalog.regclass as cls from pg_class "
    "                where relnamespace = to_regnamespace(:schema::text) "
    "                union all select oid, 'pg_catalog.pg_proc'::pg_catalog.regclass from pg_proc "
    "                where pronamespace = to_regnamespace(:schema::text) "
    "                union all select oid, 'pg_catalog.pg_type'::pg_catalog.regclass from pg_type "
    "                where typnamespace = to_regnamespace(:schema::text) "
    "                union all select to_regnamespace(:schema::text)::oid, "
    "                                 'pg_catalog.pg_namespace'::pg_catalog.regclass), "
    "     deps as (select distinct d.classid, d.objid from pg_depend d join inside i "
    "              on d.refclassid = i.cls and d.refobjid = i.oid where d.deptype in ('n', 'a', 'e')) "
    "select distinct pg_describe_object(x.classid, x.objid, 0) from deps x "
    "cross join lateral pg_identify_object(x.classid, x.objid, 0) o "
    "where coalesce(o.schema, '') <> :schema::text "
    "  and not (x.classid = 'pg_catalog.pg_rewrite'::pg_catalog.regclass "
    "           and (select c.relnamespace from pg_rewrite w join pg_class c on c.oid = w.ev_class "
    "                where w.oid = x.objid) = to_regnamespace(:schema::text)) "
    "  and not (x.classid = 'pg_catalog.pg_constraint'::pg_catalog.regclass "
    "           and (select coalesce(c.relnamespace, t.typnamespace) from pg_constraint k "
    "                left join pg_class c on c.oid = k.conrelid left join pg_type t on t.oid = k.contypid "
    "                where k.oid = x.objid) = to_regnamespace(:schema::text)) "
    "  and not (x.classid = 'pg_catalog.pg_attrdef'::pg_catalog.regclass "
    "           and (select c.relnamespace from pg_attrdef a join pg_class c on c.oid = a.adrelid "
    "                where a.oid = x.objid) = to_regnamespace(:schema::text)) "
    "  and not (x.classid = 'pg_catalog.pg_trigger'::pg_catalog.regclass "
    "           and (select c.relnamespace from pg_trigger t join pg_class c on c.oid = t.tgrelid "
    "                where t.oid = x.objid) = to_regnamespace(:schema::text)) "
    "  and not (x.classid = 'pg_catalog.pg_type'::pg_catalog.regclass "
    "           and (select typnamespace from pg_type where oid = x.objid) = to_regnamespace(:schema::text)) "
    "  and x.classid <> 'pg_catalog.pg_namespace'::pg_catalog.regclass "
    "order by 1");

// Objects of a schema that a role without the superuser's attribute owns.
const QString kOwnedByOthers = QStringLiteral(
    "select o.what, o.owner from ("
    "  select case c.relkind when 'v' then 'представление ' when 'm' then 'представление ' "
    "           when 'S' then 'последовательность ' else 'таблица ' end || c.relname as what, "
    "         c.relowner as owner from pg_class c "
    "  where c.relnamespace = to_regnamespace(:schema::text) and c.relkind in ('r', 'p', 'v', 'm', 'S', 'f') "
    "  union all select 'функция ' || p.proname, p.proowner from pg_proc p "
    "  where p.pronamespace = to_regnamespace(:schema::text) "
    "  union all select 'тип ' || t.typname, t.typowner from pg_type t "
    "  where t.typnamespace = to_regnamespace(:schema::text) and t.typtype in ('d', 'e', 'b', 'r', 'm') "
    "  union all select 'схема ' || n.nspname, n.nspowner from pg_namespace n "
    "  where n.oid = to_regnamespace(:schema::text)) o "
    "join pg_roles r on r.oid = o.owner where not r.rolsuper and r.rolname <> current_user "
    "order by 1");

// At most one row, since an extension is installed once in a database.
const QString kPgcrypto =
    QStringLiteral("select n.nspname from pg_extension e join pg_namespace n on n.oid = e.extnamespace "
                   "where e.extname = 'pgcrypto'");

// Maps the server's base type names; bpchar is char(n), and anything unlisted (timestamp, uuid, an
// array) is Other.
CatalogColumn::Kind kindOf(const QString& typeName) {
    using Kind = CatalogColumn::Kind;
    if (typeName == QLatin1String("int2") || typeName == QLatin1String("int4") ||
        typeName == QLatin1String("int8"))
        return Kind::Integer;
    if (typeName == QLatin1String("float4") || typeName == QLatin1String("float8"))
        return Kind::Float;
    if (typeName == QLatin1String("numeric"))
        return Kind::Numeric;
    if (typeName == QLatin1String("varchar") || typeName == QLatin1String("text") ||
        typeName == QLatin1String("bpchar"))
        return Kind::Text;
    if (typeName == QLatin1String("date"))
        return Kind::Date;
    if (typeName == QLatin1String("bool"))
        return Kind::Bool;
    return Kind::Other;
}

} // namespace

// Doubles each double quote and wraps the whole: a"b becomes "a""b". Always quoting keeps the
// case, so Users is not folded to users.
QString AdoptionCatalog::quoted(const QString& identifier) {
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// For schema public and table t this gives "public"."t", the form the :rel queries pass to
// to_regclass.
QString AdoptionCatalog::relation(const QString& schema, const QString& table) {
    return quoted(schema) + QLatin1Char('.') + quoted(table);
}

// relkind is one character cast to text, so at(0) is the whole kind and never reads past an empty
// string.
QList<QPair<QString, QChar>> AdoptionCatalog::relations(const QString& schema) {
    const db::Result r = m_session.read(kRelations, {{QStringLiteral("schema"), schema}});
    QList<QPair<QString, QChar>> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append({r.text(i, 0), r.text(i, 1).at(0)});
    return out;
}

QStringList AdoptionCatalog::functions(const QString& schema) {
    const db::Result r = m_session.read(kFunctions, {{QStringLiteral("schema"), schema}});
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, 0);
    return out;
}

QStringList AdoptionCatalog::triggers(const QString& schema) {
    const db::Result r = m_session.read(kTriggers, {{QStringLiteral("schema"), schema}});
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, 0);
    return out;
}

// The query always returns one boolean row, read through scalar().
bool AdoptionCatalog::hasTable(const QString& schema, const QString& table) {
    return m_session.read(kHasTable, {{QStringLiteral("schema"), schema}, {QStringLiteral("table"), table}})
        .scalar()
        .toBool();
}

// Columns come in table order, dropped columns excluded.
QList<CatalogColumn> AdoptionCatalog::columns(const QString& schema, const QString& table) {
    const db::Result r =
        m_session.read(kColumns, {{QStringLiteral("schema"), schema}, {QStringLiteral("table"), table}});
    QList<CatalogColumn> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        CatalogColumn c;
        c.name = r.text(i, 0);
        c.type = r.text(i, 1);
        c.typeName = r.text(i, 2);
        c.foreignType = r.value(i, 3).toBool();
        // A foreign type is Other whatever its name, so a domain named int4 in another schema is
        // not compared as an integer.
        c.kind = c.foreignType ? CatalogColumn::Kind::Other : kindOf(c.typeName);
        c.notNull = r.value(i, 4).toBool();
        c.defaultExpression = r.text(i, 5);
        // Column 7 is the safety test, column 6 the raw modifier; a column without a default
        // counts as safe.
        c.defaultIsSafe = r.value(i, 7).toBool();
        // typmod is -1 without a modifier, so both limits below stay -1 then.
        const int typmod = r.value(i, 6).toInt();
        // The server stores a character length plus 4: varchar(20) has typmod 24, giving 20.
        if (typmod >= 4 && (c.typeName == QLatin1String("varchar") || c.typeName == QLatin1String("bpchar")))
            c.maxLength = typmod - 4;
        // numeric(10,2) has typmod ((10 << 16) | 2) + 4 = 655366; less 4 that is 655362, whose
        // upper half is 10 and lower half 2.
        if (typmod >= 4 && c.typeName == QLatin1String("numeric")) {
            c.precision = ((typmod - 4) >> 16) & 0xffff;
            c.scale = (typmod - 4) & 0xffff;
        }
        out << c;
    }
    return out;
}

// Empty for a table without a primary key, or for a name to_regclass cannot resolve.
QStringList AdoptionCatalog::primaryKey(const QString& schema, const QString& table) {
    const db::Result r = m_session.read(kPrimaryKey, {{QStringLiteral("rel"), relation(schema, table)}});
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, 0);
    return out;
}

// The joined expressions are split back at chr(31); a one-column key yields a one-item list.
QList<CatalogUniqueKey> AdoptionCatalog::uniqueKeys(const QString& schema, const QString& table) {
    const db::Result r = m_session.read(kUniqueKeys, {{QStringLiteral("rel"), relation(schema, table)}});
    QList<CatalogUniqueKey> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << CatalogUniqueKey{r.text(i, 0), r.text(i, 2).split(QChar(31)), r.value(i, 1).toBool()};
    return out;
}

QList<CatalogReference> AdoptionCatalog::references(const QString& schema, const QString& table) {
    const db::Result r = m_session.read(kReferences, {{QStringLiteral("rel"), relation(schema, table)}});
    QList<CatalogReference> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << CatalogReference{r.text(i, 0), r.text(i, 1), r.text(i, 2)};
    return out;
}

// Keeps the server's order by name.
QList<CatalogCheck> AdoptionCatalog::checks(const QString& schema, const QString& table) {
    const db::Result r = m_session.read(kChecks, {{QStringLiteral("rel"), relation(schema, table)}});
    QList<CatalogCheck> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        QString condition = r.text(i, 1);
        // Unvalidated checks are skipped, as is any definition not in the "CHECK " form.
        if (!condition.startsWith(QLatin1String("CHECK ")) || condition.endsWith(QLatin1String("NOT VALID")))
            continue;
        // mid(6) drops "CHECK " and keeps the parentheses: "CHECK (a > 0)" gives "(a > 0)".
        out << CatalogCheck{r.text(i, 0), condition.mid(6)};
    }
    return out;
}

QStringList AdoptionCatalog::constraintsAndIndexes(const QString& schema, const QString& table) {
    const db::Result r =
        m_session.read(kConstraintsAndIndexes, {{QStringLiteral("rel"), relation(schema, table)}});
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, 0);
    return out;
}

// The owned sequence is returned as the server writes it, already qualified; only without one is a
// conventional name tried.
std::optional<QString> AdoptionCatalog::sequenceOf(const QString& schema, const QString& table,
                                                   const QString& column) {
    const db::Result owned = m_session.read(kOwnedSequence, {{QStringLiteral("rel"), relation(schema, table)},
                                                             {QStringLiteral("column"), column}});
    // The query always returns one row; the value is null when nothing is owned.
    if (!owned.isNull(0, 0))
        return owned.text(0, 0);
    // Table orders, column id gives orders_id_seq, looked up in the same schema and returned as
    // "schema"."orders_id_seq".
    const QString name = table + QLatin1Char('_') + column + QStringLiteral("_seq");
    if (m_session.read(kNamedSequence, {{QStringLiteral("schema"), schema}, {QStringLiteral("name"), name}})
            .scalar()
            .toBool())
        return relation(schema, name);
    return std::nullopt;
}

// One described object per row, ordered by that description.
QStringList AdoptionCatalog::dependents(const QString& schema) {
    const db::Result r = m_session.read(kDependents, {{QStringLiteral("schema"), schema}});
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, 0);
    return out;
}

// The catalog query is wrapped so the owner's oid is turned into a role name through regrole; its
// :schema placeholders stay inside and one binding fills them all.
QList<QPair<QString, QString>> AdoptionCatalog::ownedByOthers(const QString& schema) {
    const db::Result r = m_session.read(QStringLiteral("select what, owner::regrole::text from (") +
                                            kOwnedByOthers + QStringLiteral(") w"),
                                        {{QStringLiteral("schema"), schema}});
    QList<QPair<QString, QString>> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append({r.text(i, 0), r.text(i, 1)});
    return out;
}

// No row means pgcrypto is not installed, and an empty QString is returned.
QString AdoptionCatalog::pgcryptoSchema() {
    const db::Result r = m_session.read(kPgcrypto);
    return r.rowCount() ? r.text(0, 0) : QString();
}

} // namespace setup
