#include "setup/register_adoption.h"

#include "platform/db/session.h"
#include "setup/adoption_catalog.h"
#include "setup/register_origin.h"
#include "setup/schema_installer.h"

#include <QRegularExpression>

namespace setup {

const QString RegisterAdoption::kPreviousSchema = QStringLiteral("korvel_previous");

namespace {

const QString kOurs = QStringLiteral("korvel");

// The register's tables, parents before the tables that refer to them.
const QStringList kTables = {
    QStringLiteral("gorod"),        QStringLiteral("street"),   QStringLiteral("firma"),
    QStringLiteral("oborudovanie"), QStringLiteral("podezd"),   QStringLiteral("tarifi"),
    QStringLiteral("lgota"),        QStringLiteral("abonenti"), QStringLiteral("oplata"),
    QStringLiteral("reestr"),       QStringLiteral("spisarh"),  QStringLiteral("dann"),
    QStringLiteral("baner"),        QStringLiteral("parol"),    QStringLiteral("sotrudnik"),
    QStringLiteral("zayavka")};
// Tables of the register that hold nothing to keep: the scratch table of disconnection periods
// (the workstations fill it) and the import tables an interrupted import left.
const QRegularExpression kScratch(QStringLiteral("^(otkl|oplatar[0-9]+)$"));
// An archive's suffix makes part of its table's name.
const QRegularExpression kArchiveSuffix(QStringLiteral("^[a-z0-9_]{1,10}$"));
// A password stored as a Blowfish crypt hash, as this program stores them.
const QString kHashed = QStringLiteral("like '$2_$%'");

const QString kSchemaExists = QStringLiteral("select to_regnamespace(:schema::text) is not null");
const QString kRelationExists = QStringLiteral("select to_regclass(:rel::text) is not null");
const QString kSequenceMinimum =
    QStringLiteral("select seqmin from pg_sequence where seqrelid = to_regclass(:seq::text)");
const QString kSetSequence =
    QStringLiteral("select setval(to_regclass(:seq::text), :value::bigint, :called::boolean)");

using Kind = CatalogColumn::Kind;

bool compatible(const CatalogColumn& ours, const CatalogColumn& theirs) {
    switch (ours.kind) {
    case Kind::Integer:
        return theirs.kind == Kind::Integer;
    case Kind::Numeric:
    case Kind::Float:
        return theirs.kind == Kind::Integer || theirs.kind == Kind::Float || theirs.kind == Kind::Numeric;
    case Kind::Text:
    case Kind::Date:
    case Kind::Bool:
        return theirs.kind == ours.kind;
    case Kind::Other:
        break;
    }
    return !theirs.foreignType && theirs.type == ours.type;
}

// A money column of ours (numeric with kopecks) fed from values that may hold fractions of a kopeck.
bool needsRounding(const CatalogColumn& ours, const CatalogColumn& theirs) {
    if (ours.kind != Kind::Numeric || ours.scale != 2)
        return false;
    return theirs.kind == Kind::Float || (theirs.kind == Kind::Numeric && theirs.scale != 2);
}

// A stored amount as an exact numeric. numeric's cast from real keeps six digits (12 345,67 would
// become 12 345,7): a real goes through double precision, which holds every real exactly, first.
QString exactAmount(const QString& value, const CatalogColumn& theirs) {
    return value + (theirs.typeName == QLatin1String("float4") ? QStringLiteral("::float8::numeric")
                                                               : QStringLiteral("::numeric"));
}

const CatalogColumn* find(const QList<CatalogColumn>& columns, const QString& name) {
    for (const CatalogColumn& c : columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

QString q(const QString& identifier) {
    return AdoptionCatalog::quoted(identifier);
}

} // namespace

RegisterAdoption::RegisterAdoption(db::Session& session, ArchiveStatements archives)
    : m_session(session), m_archives(std::move(archives)),
      m_catalog(std::make_unique<AdoptionCatalog>(session)) {}

RegisterAdoption::~RegisterAdoption() = default;

AdoptionPlan RegisterAdoption::survey() {
    return run(false);
}

AdoptionPlan RegisterAdoption::adopt() {
    AdoptionPlan plan = run(true);
    if (!plan.adoptable())
        throw AdoptionRefused(plan);
    return plan;
}

void RegisterAdoption::step(const QString& text) const {
    if (m_step)
        m_step(text);
}

AdoptionPlan RegisterAdoption::run(bool apply) {
    AdoptionPlan plan;
    plan.database = m_session.settings().database;
    m_tables.clear();
    m_archiveSuffixes.clear();
    m_extraTables.clear();
    m_sequences.clear();
    const QString previous = kPreviousSchema;

    db::Transaction tx(m_session);
    switch (RegisterOrigin::of(m_session)) {
    case RegisterOrigin::Kind::None:
        plan.state = AdoptionPlan::State::NoRegister;
        return plan;
    case RegisterOrigin::Kind::Ours:
        plan.state = AdoptionPlan::State::Ours;
        return plan;
    case RegisterOrigin::Kind::Foreign:
        plan.state = AdoptionPlan::State::Foreign;
        break;
    }
    if (m_session.read(kSchemaExists, {{QStringLiteral("schema"), previous}}).scalar().toBool()) {
        plan.problems << AdoptionProblem{
            QStringLiteral(
                "в базе данных уже есть схема %1, в которую регистр переносится на время копирования")
                .arg(previous),
            {},
            0,
            QStringLiteral("переименуйте или удалите схему %1 и запустите adopt снова").arg(previous)};
        return plan;
    }

    // Writes of the other set-up's workstations wait until the register is taken over; they
    // would otherwise be lost with the renamed schema.
    QStringList theirTables;
    for (const auto& [name, kind] : m_catalog->relations(kOurs))
        if (kind == QLatin1Char('r') || kind == QLatin1Char('p'))
            theirTables << AdoptionCatalog::relation(kOurs, name);
    if (apply && !theirTables.isEmpty())
        m_session.exec(QStringLiteral("lock table ") + theirTables.join(QStringLiteral(", ")) +
                       QStringLiteral(" in exclusive mode"));

    m_session.exec(QStringLiteral("alter schema korvel rename to ") + q(previous));
    m_session.exec(QStringLiteral("create schema korvel"));
    if (m_catalog->pgcryptoSchema() == previous)
        m_session.exec(QStringLiteral("alter extension pgcrypto set schema korvel"));
    SchemaInstaller(m_session).upgrade();

    // What the installer made that the other set-up's register did not have.
    const auto theirRelations = m_catalog->relations(previous);
    auto theirs = [&](const QString& name, QChar kind) {
        for (const auto& r : theirRelations)
            if (r.first == name && r.second == kind)
                return true;
        return false;
    };
    QStringList views;
    for (const auto& [name, kind] : m_catalog->relations(kOurs))
        if (kind == QLatin1Char('v'))
            views << name;
    plan.added << QStringLiteral("таблица версий схемы schema_version");
    plan.added << QStringLiteral("представления: ") + views.join(QStringLiteral(", "));
    plan.added << QStringLiteral("функции: ") + m_catalog->functions(kOurs).join(QStringLiteral(", "));
    plan.added << QStringLiteral("триггеры: ") + m_catalog->triggers(kOurs).join(QStringLiteral(", "));

    for (const QString& name : kTables) {
        Table t;
        t.name = name;
        t.present = m_catalog->hasTable(previous, name);
        m_tables << t;
    }

    // The archives listed in spisarh: each found one gets this program's archive table (and,
    // once filled, its view); a listed archive whose table is missing keeps its entry.
    if (m_catalog->hasTable(previous, QStringLiteral("spisarh")) &&
        find(m_catalog->columns(previous, QStringLiteral("spisarh")), QStringLiteral("imy"))) {
        const db::Result listed =
            m_session.read(QStringLiteral("select distinct imy::text from ") +
                           AdoptionCatalog::relation(previous, QStringLiteral("spisarh")) +
                           QStringLiteral(" where imy is not null order by 1"));
        for (int i = 0; i < listed.rowCount(); ++i) {
            const QString suffix = listed.text(i, 0);
            if (!kArchiveSuffix.match(suffix).hasMatch()) {
                plan.problems << AdoptionProblem{
                    QStringLiteral("архив «%1» в spisarh назван не так, как таблица может называться")
                        .arg(suffix),
                    {},
                    0,
                    QStringLiteral("дайте архиву имя из строчных латинских букв, цифр и _ (до 10 знаков)")};
                continue;
            }
            const QString table = QStringLiteral("oplata") + suffix;
            if (!m_catalog->hasTable(previous, table)) {
                plan.archives
                    << QStringLiteral("%1: таблицы %2 нет — запись в spisarh сохраняется").arg(suffix, table);
                continue;
            }
            m_session.execScript(m_archives.createTable(suffix));
            m_archiveSuffixes << suffix;
            Table t;
            t.name = table;
            t.archive = true;
            t.present = true;
            m_tables << t;
        }
    }

    for (Table& t : m_tables)
        compareTable(t, plan);
    for (const Table& t : m_tables)
        if (t.present)
            checkRules(t, plan);
    for (const Table& t : m_tables)
        if (t.archive)
            plan.archives << QStringLiteral("%1: найден, платежей %2").arg(t.name.mid(6)).arg(t.rows);
    checkPasswords(plan);

    // What the register has beyond ours: its own tables are carried over as they are; its views
    // and functions are replaced by ours.
    for (const auto& [name, kind] : theirRelations) {
        const bool table = kind == QLatin1Char('r') || kind == QLatin1Char('p');
        if (table && kTables.contains(name))
            continue;
        if (table && name.startsWith(QLatin1String("oplata")) && m_archiveSuffixes.contains(name.mid(6)))
            continue;
        if (table && kScratch.match(name).hasMatch()) {
            plan.dropped << QStringLiteral("рабочая таблица %1 (её заполняют рабочие места)").arg(name);
        } else if (table) {
            if (m_session
                    .read(kRelationExists, {{QStringLiteral("rel"), AdoptionCatalog::relation(kOurs, name)}})
                    .scalar()
                    .toBool())
                plan.problems << AdoptionProblem{
                    QStringLiteral("таблица %1 другой программы совпадает по имени с объектом этой")
                        .arg(name),
                    {},
                    0,
                    QStringLiteral("переименуйте таблицу %1 и запустите adopt снова").arg(name)};
            m_extraTables << name;
            plan.kept << QStringLiteral("таблица %1").arg(name);
        } else if (kind == QLatin1Char('v') || kind == QLatin1Char('m')) {
            plan.dropped << QStringLiteral("представление %1%2")
                                .arg(name, theirs(name, QLatin1Char('v')) && views.contains(name)
                                               ? QStringLiteral(" (заменяется своим)")
                                               : QString());
        }
    }
    const QStringList theirFunctions = m_catalog->functions(previous);
    if (!theirFunctions.isEmpty())
        plan.dropped << QStringLiteral("функции: ") + theirFunctions.join(QStringLiteral(", "));

    // The sequences continue after the highest key, or after the other set-up's sequence where
    // that one went further.
    for (const Table& t : m_tables) {
        for (const CatalogColumn& c : m_catalog->columns(kOurs, t.name)) {
            const std::optional<QString> sequence = m_catalog->sequenceOf(kOurs, t.name, c.name);
            if (!sequence)
                continue;
            qint64 last = 0;
            if (t.present && find(t.theirs, c.name))
                last = m_session
                           .read(QStringLiteral("select coalesce(max(") + q(c.name) +
                                 QStringLiteral("), 0) from ") + AdoptionCatalog::relation(previous, t.name))
                           .scalar()
                           .toLongLong();
            if (t.present)
                if (const std::optional<QString> old = m_catalog->sequenceOf(previous, t.name, c.name)) {
                    const db::Result r =
                        m_session.read(QStringLiteral("select last_value, is_called from ") + *old);
                    last = qMax(last, r.value(0, 0).toLongLong() - (r.value(0, 1).toBool() ? 0 : 1));
                }
            const qint64 minimum =
                m_session.read(kSequenceMinimum, {{QStringLiteral("seq"), *sequence}}).scalar().toLongLong();
            const bool called = last >= minimum;
            const qint64 value = called ? last : minimum;
            m_sequences << Sequence{*sequence, value, called};
            plan.added << QStringLiteral("последовательность %1: следующее значение %2")
                              .arg(*sequence)
                              .arg(called ? value + 1 : value);
        }
    }

    if (!apply || !plan.problems.isEmpty())
        return plan; // the transaction's guard undoes the renaming and the installation

    for (const Table& t : m_tables)
        if (t.present)
            copyTable(t);
    for (const Sequence& s : m_sequences)
        m_session.exec(kSetSequence, {{QStringLiteral("seq"), s.name},
                                      {QStringLiteral("value"), s.value},
                                      {QStringLiteral("called"), s.called}});
    step(QStringLiteral("последовательности продолжены"));
    for (const QString& suffix : m_archiveSuffixes)
        m_session.execScript(m_archives.createView(suffix));
    for (const QString& name : m_extraTables)
        m_session.exec(QStringLiteral("alter table ") + AdoptionCatalog::relation(previous, name) +
                       QStringLiteral(" set schema korvel"));
    step(QStringLiteral("удаляется прежняя схема"));
    m_session.exec(QStringLiteral("drop schema ") + q(previous) + QStringLiteral(" cascade"));
    m_session.exec(QStringLiteral("select korvel.open_account_journal('adoption')")); // balances taken over
    tx.commit();
    step(QStringLiteral("регистр перенят"));
    return plan;
}

void RegisterAdoption::compareTable(Table& t, AdoptionPlan& plan) {
    const QList<CatalogColumn> ours = m_catalog->columns(kOurs, t.name);
    if (!t.present) {
        plan.added << QStringLiteral("таблица %1 (её не было; создаётся пустой)").arg(t.name);
        return;
    }
    const QString source = AdoptionCatalog::relation(kPreviousSchema, t.name);
    t.theirs = m_catalog->columns(kPreviousSchema, t.name);
    t.rows = m_session.read(QStringLiteral("select count(*) from ") + source).scalar().toLongLong();

    // A row is named by its key where the other set-up's table has the key's columns.
    QStringList keyParts;
    for (const QString& key : m_catalog->primaryKey(kOurs, t.name)) {
        if (!find(t.theirs, key)) {
            keyParts.clear();
            break;
        }
        keyParts << QStringLiteral("'%1=' || coalesce(x.%2::text, 'NULL')").arg(key, q(key));
    }
    t.label = keyParts.isEmpty() ? QStringLiteral("'строка ' || x.ctid::text")
                                 : keyParts.join(QStringLiteral(" || ', ' || "));

    QStringList columnNames, typeChanges;
    for (const CatalogColumn& o : ours) {
        const CatalogColumn* th = find(t.theirs, o.name);
        const QString column = t.name + QLatin1Char('.') + o.name;
        if (!th) {
            if (o.notNull && o.defaultExpression.isEmpty())
                plan.problems << AdoptionProblem{
                    QStringLiteral("в таблице %1 нет столбца %2").arg(t.name, o.name),
                    {},
                    0,
                    QStringLiteral("добавьте столбец %1 (%2) со значениями").arg(column, o.type)};
            else
                plan.added << QStringLiteral("столбец %1 (%2)%3")
                                  .arg(column, o.type,
                                       o.defaultExpression.isEmpty()
                                           ? QString()
                                           : QStringLiteral(", значение по умолчанию ") +
                                                 o.defaultExpression);
            continue;
        }
        columnNames << o.name;
        if (!compatible(o, *th)) {
            plan.problems << AdoptionProblem{
                QStringLiteral("столбец %1 имеет тип %2, а эта программа хранит в нём %3")
                    .arg(column, th->type, o.type),
                {},
                0,
                QStringLiteral(
                    "переведите столбец в тип %1 (или перенесите его значения в столбец этого типа) и "
                    "запустите adopt снова")
                    .arg(o.type)};
            continue;
        }
        QString expression = QStringLiteral("x.") + q(o.name);
        if (needsRounding(o, *th)) {
            checkMoney(t, o, *th, plan);
            expression = QStringLiteral("round(%1, 2)").arg(exactAmount(expression, *th));
        } else if (th->type != o.type) {
            typeChanges << QStringLiteral("%1: %2 → %3").arg(o.name, th->type, o.type);
        }
        // An empty amount is no amount: a NULL debt, sum paid or tariff would drop the subscriber
        // from every total and list without a word.
        const bool amount = (o.kind == Kind::Numeric && o.scale == 2) ||
                            (t.name == QLatin1String("lgota") && o.name == QLatin1String("znachl"));
        if (amount) {
            const QString empty = QStringLiteral("from %1 x where x.%2 is null").arg(source, q(o.name));
            if (m_nullMoneyAsZero) {
                const qint64 nulls =
                    m_session.read(QStringLiteral("select count(*) ") + empty).scalar().toLongLong();
                if (nulls > 0) {
                    plan.zeroed << QStringLiteral("%1: значений %2").arg(column).arg(nulls);
                    expression = QStringLiteral("coalesce(%1, 0)").arg(expression);
                }
            } else {
                addRowsProblem(plan, empty, t.label, QStringLiteral("в %1 пустые суммы (NULL)").arg(column),
                               QStringLiteral("впишите суммы или запустите adopt с --null-money-as-zero, "
                                              "и пустые суммы станут 0"));
            }
        }
        if (o.maxLength >= 0 && (th->maxLength < 0 || th->maxLength > o.maxLength) &&
            t.name != QLatin1String("parol"))
            addRowsProblem(plan,
                           QStringLiteral("from %1 x where char_length(x.%2) > %3")
                               .arg(source, q(o.name))
                               .arg(o.maxLength),
                           t.label + QStringLiteral(" || ' (' || x.%1 || ')'").arg(q(o.name)),
                           QStringLiteral("значения %1 длиннее %2 знаков").arg(column).arg(o.maxLength),
                           QStringLiteral("сократите значения до %1 знаков").arg(o.maxLength));
        if (o.typeName == QLatin1String("int4") && th->typeName == QLatin1String("int8"))
            addRowsProblem(plan,
                           QStringLiteral("from %1 x where x.%2 not between -2147483648 and 2147483647")
                               .arg(source, q(o.name)),
                           t.label + QStringLiteral(" || ' (' || x.%1 || ')'").arg(q(o.name)),
                           QStringLiteral("значения %1 не умещаются в integer").arg(column),
                           QStringLiteral("исправьте значения"));
        t.targets << q(o.name);
        t.sources << expression;
    }
    for (const CatalogColumn& th : t.theirs) {
        if (find(ours, th.name))
            continue;
        const QString column = t.name + QLatin1Char('.') + th.name;
        // Archiving and the imports copy payment rows column by column in their order.
        if (t.name == QLatin1String("oplata") || t.archive || th.foreignType) {
            plan.problems << AdoptionProblem{
                QStringLiteral("столбец %1 (%2) этой программе неизвестен").arg(column, th.type),
                {},
                0,
                QStringLiteral(
                    "перенесите его значения в свою таблицу и удалите столбец, затем запустите adopt снова")};
            continue;
        }
        t.extraColumns << q(th.name) + QLatin1Char(' ') + th.type;
        t.targets << q(th.name);
        t.sources << QStringLiteral("x.") + q(th.name);
        plan.kept << QStringLiteral("столбец %1 (%2)").arg(column, th.type);
    }
    if (const QStringList keys = m_catalog->constraintsAndIndexes(kOurs, t.name); !keys.isEmpty())
        plan.added << QStringLiteral("ключи, ограничения и индексы %1 (данные им удовлетворяют): %2")
                          .arg(t.name, keys.join(QStringLiteral(", ")));
    QString line = QStringLiteral("%1: строк %2; столбцы %3")
                       .arg(t.name)
                       .arg(t.rows)
                       .arg(columnNames.join(QStringLiteral(", ")));
    if (!typeChanges.isEmpty())
        line += QStringLiteral("; типы: ") + typeChanges.join(QStringLiteral(", "));
    plan.found << line;
}

void RegisterAdoption::checkMoney(Table& t, const CatalogColumn& ours, const CatalogColumn& theirs,
                                  AdoptionPlan& plan) {
    const QString source = AdoptionCatalog::relation(kPreviousSchema, t.name);
    const QString value = QStringLiteral("x.") + q(theirs.name);
    const QString exact = exactAmount(value, theirs);
    const QString rounded = QStringLiteral("round(%1, 2)").arg(exact);
    const QString column = t.name + QLatin1Char('.') + ours.name;
    const QString special = value + QStringLiteral("::text in ('NaN', 'Infinity', '-Infinity')");
    const QString label = t.label + QStringLiteral(" || ' (%1=' || %2::text || ')'").arg(ours.name, value);

    addRowsProblem(plan, QStringLiteral("from %1 x where %2").arg(source, special), label,
                   QStringLiteral("в %1 не число").arg(column), QStringLiteral("запишите сумму числом"));
    const QString counted =
        QStringLiteral("from %1 x where %2 is not null and not (%3)").arg(source, value, special);
    addRowsProblem(plan, counted + QStringLiteral(" and abs(%1 - %2) >= 0.005").arg(rounded, exact), label,
                   QStringLiteral("значения %1 при округлении до копейки изменились бы на полкопейки и более")
                       .arg(column),
                   QStringLiteral("исправьте суммы до целых копеек и запустите adopt снова"));
    if (ours.precision > 2)
        addRowsProblem(
            plan,
            counted +
                QStringLiteral(" and abs(%1) >= power(10::numeric, %2)").arg(rounded).arg(ours.precision - 2),
            label, QStringLiteral("значения %1 не умещаются в %2").arg(column, ours.type),
            QStringLiteral("исправьте суммы"));

    const db::Result r = m_session.read(
        QStringLiteral(
            "select count(*), count(*) filter (where %1 <> %2), coalesce(max(abs(%1 - %2)), 0)::text ")
            .arg(rounded, exact) +
        counted);
    MoneyConversion m;
    m.column = column;
    m.from = theirs.type;
    m.to = ours.type;
    m.values = r.value(0, 0).toLongLong();
    m.changed = r.value(0, 1).toLongLong();
    m.largestChange = r.text(0, 2);
    plan.money << m;
}

void RegisterAdoption::checkRules(const Table& t, AdoptionPlan& plan) {
    const QString source = AdoptionCatalog::relation(kPreviousSchema, t.name);
    auto has = [&](const QString& column) { return find(t.theirs, column) != nullptr; };

    for (const CatalogUniqueKey& key : m_catalog->uniqueKeys(kOurs, t.name)) {
        QStringList filter;
        if (!key.nullsNotDistinct)
            for (const QString& e : key.expressions)
                filter << QStringLiteral("(%1) is not null").arg(e);
        QStringList shown;
        for (const QString& e : key.expressions)
            shown << QStringLiteral("coalesce((%1)::text, 'NULL')").arg(e);
        addRowsProblem(
            plan,
            QStringLiteral("from %1 x%2 group by %3 having count(*) > 1")
                .arg(source,
                     filter.isEmpty() ? QString()
                                      : QStringLiteral(" where ") + filter.join(QStringLiteral(" and ")),
                     key.expressions.join(QStringLiteral(", "))),
            QStringLiteral("concat_ws(', ', %1) || ': ' || string_agg(%2, '; ' order by %2)")
                .arg(shown.join(QStringLiteral(", ")), t.label),
            QStringLiteral("в таблице %1 повторяется %2 (%3)")
                .arg(t.name, key.name, key.expressions.join(QStringLiteral(", "))),
            QStringLiteral("оставьте одну из повторяющихся строк или сделайте их различными"), true);
    }
    for (const CatalogReference& ref : m_catalog->references(kOurs, t.name)) {
        if (!has(ref.column))
            continue;
        const QString value = QStringLiteral("x.") + q(ref.column);
        QString where = value + QStringLiteral(" is not null");
        if (m_catalog->hasTable(kPreviousSchema, ref.table) &&
            find(m_catalog->columns(kPreviousSchema, ref.table), ref.referenced))
            where +=
                QStringLiteral(" and not exists (select 1 from %1 y where y.%2 = %3)")
                    .arg(AdoptionCatalog::relation(kPreviousSchema, ref.table), q(ref.referenced), value);
        addRowsProblem(
            plan, QStringLiteral("from %1 x where %2").arg(source, where),
            t.label + QStringLiteral(" || ' (%1=' || %2::text || ')'").arg(ref.column, value),
            QStringLiteral("строки таблицы %1 ссылаются на %2, которого нет в таблице %3")
                .arg(t.name, ref.column, ref.table),
            QStringLiteral("добавьте недостающие строки в %1 или исправьте %2.%3 (пустое значение допустимо)")
                .arg(ref.table, t.name, ref.column),
            true);
    }
    for (const CatalogColumn& c : m_catalog->columns(kOurs, t.name))
        if (c.notNull && has(c.name))
            addRowsProblem(plan, QStringLiteral("from %1 x where x.%2 is null").arg(source, q(c.name)),
                           t.label, QStringLiteral("в таблице %1 пуст столбец %2").arg(t.name, c.name),
                           QStringLiteral("заполните значения"));
    if (t.name != QLatin1String("parol")) // passwords are checked before they are hashed
        for (const CatalogCheck& check : m_catalog->checks(kOurs, t.name))
            addRowsProblem(plan, QStringLiteral("from %1 x where not %2").arg(source, check.condition),
                           t.label,
                           QStringLiteral("строки таблицы %1 нарушают условие %2 %3")
                               .arg(t.name, check.name, check.condition),
                           QStringLiteral("исправьте значения"), true);
    // Kept as they are, but told: the charge of a subscriber without a tariff or a benefit is
    // empty until one is given (a benefit of 0 % for none).
    if (t.name == QLatin1String("abonenti"))
        for (const char* column : {"id_tarifa", "id_lgoti"})
            if (has(QLatin1String(column))) {
                const qint64 empty = m_session
                                         .read(QStringLiteral("select count(*) from %1 x where x.%2 is null")
                                                   .arg(source, QLatin1String(column)))
                                         .scalar()
                                         .toLongLong();
                if (empty > 0)
                    plan.kept << QStringLiteral(
                                     "абонентов без %1: %2 — начисление и долг им не считаются, пока "
                                     "%1 не указан%3")
                                     .arg(QLatin1String(column))
                                     .arg(empty)
                                     .arg(QLatin1String(column) == QLatin1String("id_lgoti")
                                              ? QStringLiteral(" (льгота 0 % для тех, у кого её нет)")
                                              : QString());
            }
    // Without the start of charging a subscriber has no charge and no debt.
    if (t.name == QLatin1String("abonenti") && has(QStringLiteral("data_zakld")))
        addRowsProblem(plan, QStringLiteral("from %1 x where x.data_zakld is null").arg(source), t.label,
                       QStringLiteral("у абонентов не указана дата начала начислений (data_zakld)"),
                       QStringLiteral("укажите каждому дату, с которой ему начисляется плата"));
}

void RegisterAdoption::checkPasswords(AdoptionPlan& plan) {
    const QString parol = QStringLiteral("parol");
    if (!m_catalog->hasTable(kPreviousSchema, parol) ||
        !find(m_catalog->columns(kPreviousSchema, parol), parol))
        return;
    const QString source = AdoptionCatalog::relation(kPreviousSchema, parol);
    const db::Result r = m_session.read(
        QStringLiteral("select count(*) filter (where x.parol::text %1), "
                       "count(*) filter (where not x.parol::text %1 and char_length(x.parol) <= 15), "
                       "count(*) filter (where x.parol is null) from ")
            .arg(kHashed) +
        source + QStringLiteral(" x"));
    plan.passwords
        << QStringLiteral("открытым текстом: %1 — заменяются хешами").arg(r.value(0, 1).toLongLong());
    plan.passwords
        << QStringLiteral("уже хешированных: %1 — сохраняются как есть").arg(r.value(0, 0).toLongLong());
    if (const qint64 empty = r.value(0, 2).toLongLong())
        plan.passwords << QStringLiteral("пустых: %1 — никого не впускают").arg(empty);
    const QString label = QStringLiteral("'id_parol=' || coalesce(x.id_parol::text, 'NULL')");
    addRowsProblem(
        plan,
        QStringLiteral("from %1 x where not x.parol::text %2 and char_length(x.parol) > 15")
            .arg(source, kHashed),
        label, QStringLiteral("пароли хранятся в неизвестном виде (не открытым текстом и не хешем Blowfish)"),
        QStringLiteral("удалите эти строки или запишите в них пароль открытым текстом (до 15 знаков)"), true);
    addRowsProblem(plan,
                   QStringLiteral("from %1 x where not x.parol::text %2 group by x.parol having count(*) > 1")
                       .arg(source, kHashed),
                   QStringLiteral("string_agg(%1, ', ' order by %1)").arg(label),
                   QStringLiteral("одинаковые пароли"),
                   QStringLiteral("оставьте одну строку с каждым паролем"), true);
}

void RegisterAdoption::addRowsProblem(AdoptionPlan& plan, const QString& from, const QString& label,
                                      const QString& what, const QString& remedy, bool mayFail) {
    // A rule written for this program's columns may not apply to the other set-up's (a column of
    // another kind): the copy itself then refuses what breaks it.
    db::Transaction attempt(m_session);
    try {
        const qint64 count =
            m_session.read(QStringLiteral("select count(*) from (select 1 ") + from + QStringLiteral(") d"))
                .scalar()
                .toLongLong();
        if (count > 0) {
            AdoptionProblem p{what, {}, count, remedy};
            const db::Result rows = m_session.read(QStringLiteral("select ") + label + QLatin1Char(' ') +
                                                   from + QStringLiteral(" limit 20"));
            for (int i = 0; i < rows.rowCount(); ++i)
                p.rows << rows.text(i, 0);
            plan.problems << p;
        }
        attempt.commit();
    } catch (const db::Error&) {
        if (!mayFail)
            throw;
    }
}

void RegisterAdoption::copyTable(const Table& t) {
    const QString target = AdoptionCatalog::relation(kOurs, t.name);
    for (const QString& column : t.extraColumns)
        m_session.exec(QStringLiteral("alter table ") + target + QStringLiteral(" add column ") + column);
    QStringList sources = t.sources;
    const bool passwords = t.name == QLatin1String("parol");
    if (passwords) {
        // Plain passwords are hashed here, hashed ones kept: the insert trigger would hash both.
        const int at = t.targets.indexOf(q(QStringLiteral("parol")));
        if (at >= 0)
            sources[at] =
                QStringLiteral(
                    "case when x.parol::text %1 then x.parol::text else korvel.parol_hash(x.parol::text) end")
                    .arg(kHashed);
        m_session.exec(QStringLiteral("alter table korvel.parol disable trigger parol_hash"));
    }
    const qint64 copied =
        m_session
            .exec(QStringLiteral("insert into %1 (%2) select %3 from %4 x")
                      .arg(target, t.targets.join(QStringLiteral(", ")), sources.join(QStringLiteral(", ")),
                           AdoptionCatalog::relation(kPreviousSchema, t.name)))
            .affectedRows();
    if (passwords)
        m_session.exec(QStringLiteral("alter table korvel.parol enable trigger parol_hash"));
    step(QStringLiteral("перенесена таблица %1: строк %2").arg(t.name).arg(copied));
}

} // namespace setup
