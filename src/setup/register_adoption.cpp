/*
 * Takes over a payment register that another set-up left in the database: a survey only reports on
 * it, while an adopt also copies it into this program's schema, all inside one transaction. run
 * drives both. It classifies the register, picks its schema, moves a register found in the
 * program's own schema aside, and installs the program's schema. It then builds a Table record per
 * table in compareTable and findArchives, and fills the AdoptionPlan through checkRules,
 * checkPasswords and addRowsProblem. Only when applying with no problems are rows copied,
 * sequences set, archive views made and the transaction committed. The member lists are per-run
 * state, emptied at each start.
 */
#include "setup/register_adoption.h"

#include "platform/db/session.h"
#include "setup/adoption_catalog.h"
#include "setup/adoption_values.h"
#include "setup/register_origin.h"
#include "setup/schema_installer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

namespace setup {

// Prefix of the schema a register found in the program's own schema is renamed to. kAsideName
// appends the time to the second, so two runs within one second produce the same name, which run
// reports as a problem.
const QString RegisterAdoption::kAsidePrefix = QStringLiteral("korvel_before_adopt_");

namespace {

// Name of this program's schema: every target table, sequence, view, function and trigger is
// looked up under it.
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
// The columns by which a table is a table of payments, whatever its other columns.
const QStringList kPaymentShape = {QStringLiteral("id_abonenta"), QStringLiteral("data_platega"),
                                   QStringLiteral("summa_platega")};
// A password stored as a Blowfish crypt hash, as this program stores them.
const QString kHashed = QStringLiteral("like '$2_$%'");

// to_regnamespace yields NULL rather than an error for an unknown name, so the query answers false
// instead of failing.
const QString kSchemaExists = QStringLiteral("select to_regnamespace(:schema::text) is not null");
// The sequence's lowest allowed value, used when there is no key to continue from, so the sequence
// starts at its minimum and not at 0.
const QString kSequenceMinimum =
    QStringLiteral("select seqmin from pg_sequence where seqrelid = to_regclass(:seq::text)");
// With called true the next nextval returns value + 1; with false it returns value itself.
const QString kSetSequence =
    QStringLiteral("select setval(to_regclass(:seq::text), :value::bigint, :called::boolean)");
// clock_timestamp gives the moment of the call, not the transaction's start, so the name tracks
// the actual time of the rename.
const QString kAsideName =
    QStringLiteral("select :prefix::text || to_char(clock_timestamp(), 'YYYYMMDD_HH24MISS')");
// Event triggers that fire: by name, with their function.
const QString kEventTriggers =
    QStringLiteral("select e.evtname || ' (' || e.evtfoid::regprocedure::text || ')' from pg_event_trigger e "
                   "where e.evtenabled <> 'D' order by 1");
// The session's lock time-out in milliseconds (0: none).
const QString kLockTimeout =
    QStringLiteral("select (extract(epoch from current_setting('lock_timeout')::interval) * 1000)::bigint");
// Who holds a table of the schema in a way that keeps adopt out (readers do not), as the
// administrator can find them.
const QString kHolders = QStringLiteral(
    "select format('%s, процесс %s, роль %s%s, %s', coalesce(nullif(a.application_name, ''), 'программа без "
    "имени'), a.pid, a.usename, coalesce(', адрес ' || host(a.client_addr), ''), coalesce(a.state, '')) "
    "from pg_stat_activity a where a.pid <> pg_backend_pid() and a.pid in "
    "  (select l.pid from pg_locks l join pg_class c on c.oid = l.relation "
    "   where c.relnamespace = to_regnamespace(:schema::text) and l.granted and l.mode <> 'AccessShareLock') "
    "order by a.pid");

using Kind = CatalogColumn::Kind;
using namespace adoptionvalues;

// Linear search by exact name. The returned pointer points into the list passed in, so callers
// that pass a temporary list only test it against null.
const CatalogColumn* find(const QList<CatalogColumn>& columns, const QString& name) {
    for (const CatalogColumn& c : columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

// Targets are kept in this quoted form, which is why lookups such as t.targets.indexOf(q(name))
// compare quoted names.
QString q(const QString& identifier) {
    return AdoptionCatalog::quoted(identifier);
}

} // namespace

// The catalog runs over the same session, so its reads see whatever run's open transaction has
// already renamed or installed.
RegisterAdoption::RegisterAdoption(db::Session& session, ArchiveStatements archives)
    : m_session(session), m_archives(std::move(archives)),
      m_catalog(std::make_unique<AdoptionCatalog>(session)) {}

// Defaulted in this file, where AdoptionCatalog's header is included, so the unique_ptr member can
// destroy its object.
RegisterAdoption::~RegisterAdoption() = default;

// Runs every check without applying. The plan says what adopt would do, and nothing is committed.
AdoptionPlan RegisterAdoption::survey() {
    return run(false);
}

// Applies only when the plan is adoptable. A refused plan is thrown inside AdoptionRefused so the
// caller can show its problems; run has then returned without committing.
AdoptionPlan RegisterAdoption::adopt() {
    AdoptionPlan plan = run(true);
    if (!plan.adoptable())
        throw AdoptionRefused(plan);
    return plan;
}

// Progress goes to the optional callback; with none set, progress is silent.
void RegisterAdoption::step(const QString& text) const {
    if (m_step)
        m_step(text);
}

// Shared by survey and adopt. apply decides whether the register's tables are locked, and whether
// the copy and the commit happen after every check.
AdoptionPlan RegisterAdoption::run(bool apply) {
    AdoptionPlan plan;
    plan.database = m_session.settings().database;
    // Emptied first, so a second survey or adopt on the same object does not carry tables,
    // archives or sequences over from the last run.
    m_tables.clear();
    m_archiveSuffixes.clear();
    m_unlistedArchives.clear();
    m_sequences.clear();
    m_source.clear();

    // One transaction spans the whole run: the schema rename, the installer's work, the archive
    // tables and the copy are all undone unless tx.commit is reached.
    db::Transaction tx(m_session);
    // Only a foreign register goes on. With no register, or one that already belongs to this
    // program, the plan carries just its state.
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
    plan.schemas = RegisterOrigin::foreignSchemas(m_session);
    // A schema named by the caller must be one of the schemas holding a foreign register;
    // otherwise the problem lists the candidates and the run stops.
    if (!m_schema.isEmpty() && !plan.schemas.contains(m_schema)) {
        plan.problems << AdoptionProblem{
            QStringLiteral("в схеме %1 нет регистра другой программы (он есть в схемах: %2)")
                .arg(m_schema, plan.schemas.join(QStringLiteral(", "))),
            {},
            0,
            QStringLiteral("назовите одну из них: korvelctl adopt --schema СХЕМА")};
        return plan;
    }
    // With no schema named, a single candidate is taken; two or more are ambiguous and stop the
    // run before anything is changed.
    if (m_schema.isEmpty() && plan.schemas.size() > 1) {
        plan.problems << AdoptionProblem{
            QStringLiteral("регистров другой программы несколько: в схемах %1")
                .arg(plan.schemas.join(QStringLiteral(", "))),
            {},
            0,
            QStringLiteral("назовите тот, что перенимается: korvelctl adopt --schema СХЕМА")};
        return plan;
    }
    // For example, candidates {public} with no schema named give public.
    plan.schema = m_schema.isEmpty() ? plan.schemas.first() : m_schema;

    // An event trigger runs its function on every schema command, the survey's included, as the
    // superuser who gives them: none may be on while the register is taken over.
    if (const db::Result events = m_session.read(kEventTriggers); events.rowCount() > 0) {
        // One problem lists every enabled event trigger, its count being the number of triggers.
        // The run stops before anything is renamed or installed.
        AdoptionProblem p{
            QStringLiteral("в базе данных включены событийные триггеры: их функции выполнялись бы "
                           "при каждой команде переноса"),
            {},
            events.rowCount(),
            QStringLiteral("отключите их (ALTER EVENT TRIGGER имя DISABLE) на время переноса и "
                           "запустите adopt снова")};
        for (int i = 0; i < events.rowCount(); ++i)
            p.rows << events.text(i, 0);
        plan.problems << p;
        return plan;
    }

    // Writes of the other set-up's workstations wait until the register is taken over, then go
    // to this program's tables of the same names.
    if (apply)
        holdRegister(plan.schema, plan);

    // A register in korvel makes room for ours under a name of its own; one elsewhere stays where
    // it is. Either way nothing of it is dropped or changed.
    m_source = plan.schema;
    // A register sitting in the program's own schema is renamed to the timestamped aside name, and
    // that name becomes the source of every later read.
    if (plan.schema == kOurs) {
        m_source = m_session.read(kAsideName, {{QStringLiteral("prefix"), kAsidePrefix}}).scalar().toString();
        // A second run in the same second would pick the same name. The existing schema is
        // reported instead of being renamed over.
        if (m_session.read(kSchemaExists, {{QStringLiteral("schema"), m_source}}).scalar().toBool()) {
            plan.problems << AdoptionProblem{
                QStringLiteral("в базе данных уже есть схема %1, куда регистр откладывается").arg(m_source),
                {},
                0,
                QStringLiteral("запустите adopt снова через секунду")};
            return plan;
        }
        m_session.exec(QStringLiteral("alter schema korvel rename to ") + q(m_source));
        // pgcryptoSchema is read after the rename, so an extension that lived in the register's
        // schema now reports the aside name and is moved back into the program's schema.
        if (m_catalog->pgcryptoSchema() == m_source) {
            // The password hashes need pgcrypto; the register's schema was its home.
            m_session.exec(QStringLiteral("alter extension pgcrypto set schema korvel"));
            plan.added << QStringLiteral("расширение pgcrypto переносится из схемы регистра в korvel");
        }
    } else if (m_session.read(kSchemaExists, {{QStringLiteral("schema"), kOurs}}).scalar().toBool()) {
        // A register elsewhere cannot be taken over while the program's schema name is held by
        // something that is not its register.
        plan.problems << AdoptionProblem{
            QStringLiteral("в базе данных есть схема korvel, но не с регистром этой программы"),
            {},
            0,
            QStringLiteral(
                "переименуйте схему korvel (или удалите её, если она не нужна) и запустите adopt снова")};
        return plan;
    }
    // Both branches leave the program's schema name free here: it was either renamed away or found
    // absent. The schema is created empty before the installer fills it.
    plan.keptIn = m_source;
    if (m_source != kOurs &&
        !m_session.read(kSchemaExists, {{QStringLiteral("schema"), kOurs}}).scalar().toBool())
        m_session.exec(QStringLiteral("create schema korvel"));
    // Builds this program's tables, views, functions and triggers. Every later read under kOurs
    // describes what this step made.
    SchemaInstaller(m_session).upgrade();

    // What the installer made that the other set-up's register did not have.
    const auto theirRelations = m_catalog->relations(m_source);
    QStringList views;
    // Relations of kind 'v' (views) in the program's schema, used in the summary and to note
    // register views that share a name with one of the program's.
    for (const auto& [name, kind] : m_catalog->relations(kOurs))
        if (kind == QLatin1Char('v'))
            views << name;
    plan.added << QStringLiteral("таблица версий схемы schema_version");
    plan.added << QStringLiteral("представления: ") + views.join(QStringLiteral(", "));
    plan.added << QStringLiteral("функции: ") + m_catalog->functions(kOurs).join(QStringLiteral(", "));
    plan.added << QStringLiteral("триггеры: ") + m_catalog->triggers(kOurs).join(QStringLiteral(", "));

    // Every known table gets a record, present or not. Absent ones are reported by compareTable as
    // created empty, and are skipped by the checks and the copy.
    for (const QString& name : kTables) {
        Table t;
        t.name = name;
        t.present = m_catalog->hasTable(m_source, name);
        m_tables << t;
    }
    // Appends archive records after the known tables, so archives are compared, checked and copied
    // after oplata and its parents.
    findArchives(plan);

    // compareTable must run first: it fills theirs, rows, key, targets, sources and convertible,
    // which checkRules, the archive summary and the sequence pass all read.
    for (Table& t : m_tables)
        compareTable(t, plan);
    for (const Table& t : m_tables)
        if (t.present)
            checkRules(t, plan);
    // mid(6) strips the six letters of "oplata", leaving the suffix; for example oplata2019 is
    // reported as 2019.
    for (const Table& t : m_tables)
        if (t.archive)
            plan.archives << QStringLiteral("%1: найден, платежей %2%3")
                                 .arg(t.name.mid(6))
                                 .arg(t.rows)
                                 .arg(m_unlistedArchives.contains(t.name.mid(6))
                                          ? QStringLiteral(" (в spisarh не записан — записывается)")
                                          : QString());
    checkPasswords(plan);

    // What the register has beyond ours stays in its schema: its own tables, views and
    // functions, the other set-up's record of versions, the scratch rows.
    for (const auto& [name, kind] : theirRelations) {
        // In pg_class, 'r' and 'p' are ordinary and partitioned tables, 'v' views, 'm'
        // materialized views and 'f' foreign tables.
        const bool table = kind == QLatin1Char('r') || kind == QLatin1Char('p');
        // Tables that are copied, whether known tables or archives whose suffix was accepted, are
        // not listed as left behind.
        if (table && kTables.contains(name))
            continue;
        if (table && name.startsWith(QLatin1String("oplata")) && m_archiveSuffixes.contains(name.mid(6)))
            continue;
        // Tables matching kScratch are named as scratch; any other unknown table is listed as
        // unknown to the program.
        if (table && kScratch.match(name).hasMatch())
            plan.leftOut << QStringLiteral("рабочая таблица %1 (её заполняют рабочие места)").arg(name);
        else if (table)
            plan.leftOut << QStringLiteral("таблица %1 (этой программе неизвестна)").arg(name);
        else if (kind == QLatin1Char('v') || kind == QLatin1Char('m'))
            plan.leftOut << QStringLiteral("представление %1%2")
                                .arg(name, views.contains(name) ? QStringLiteral(" (у программы своё)")
                                                                : QString());
        else if (kind == QLatin1Char('f'))
            plan.leftOut << QStringLiteral("внешняя таблица %1").arg(name);
    }
    // The register's own functions stay in its schema and are listed as one line.
    const QStringList theirFunctions = m_catalog->functions(m_source);
    if (!theirFunctions.isEmpty())
        plan.leftOut << QStringLiteral("функции: ") + theirFunctions.join(QStringLiteral(", "));
    // Objects in the register's schema owned by another role, reported as object and owner.
    for (const auto& [what, owner] : m_catalog->ownedByOthers(m_source))
        plan.owners << QStringLiteral("%1 — владелец %2").arg(what, owner);
    // What depends on the register's schema, taken straight from the catalog for the plan.
    plan.dependents = m_catalog->dependents(m_source);

    // The sequences continue after the highest key, or after the other set-up's sequence where
    // that one went further.
    for (const Table& t : m_tables) {
        // Each column of each program table that sequenceOf ties to a sequence gets a continuation
        // value, whether or not the register had that table.
        for (const CatalogColumn& c : m_catalog->columns(kOurs, t.name)) {
            const std::optional<QString> sequence = m_catalog->sequenceOf(kOurs, t.name, c.name);
            if (!sequence)
                continue;
            // With no present, convertible source, the key continues from 0, and the minimum check
            // below then decides the start.
            qint64 last = 0;
            // Targets and sources share indexes, so the column's converted source expression sits
            // at the same position as its quoted target.
            const qsizetype at = t.targets.indexOf(q(c.name));
            // The maximum is read through the same expression the copy will use. A table marked
            // not convertible by checkMoney is not read this way.
            if (t.present && at >= 0 && t.convertible)
                last = m_session
                           .read(QStringLiteral("select coalesce(max(%1), 0) from %2 x")
                                     .arg(t.sources.at(at), AdoptionCatalog::relation(m_source, t.name)))
                           .scalar()
                           .toLongLong();
            if (t.present)
                if (const std::optional<QString> old = m_catalog->sequenceOf(m_source, t.name, c.name)) {
                    const db::Result r =
                        m_session.read(QStringLiteral("select last_value, is_called from ") + *old);
                    last = qMax(last, r.value(0, 0).toLongLong() - (r.value(0, 1).toBool() ? 0 : 1));
                }
            const qint64 minimum =
                m_session.read(kSequenceMinimum, {{QStringLiteral("seq"), *sequence}}).scalar().toLongLong();
            // For example, last 57 with minimum 1 sets 57 as called, so the next value is 58. An
            // empty table, last 0 with minimum 1, sets 1 as not called, so the next value is 1.
            const bool called = last >= minimum;
            const qint64 value = called ? last : minimum;
            m_sequences << Sequence{*sequence, value, called};
            plan.added << QStringLiteral("последовательность %1: следующее значение %2")
                              .arg(*sequence)
                              .arg(called ? value + 1 : value);
        }
    }

    // A survey, or an adopt whose checks found any problem, ends here without copying anything.
    if (!apply || !plan.problems.isEmpty())
        return plan; // the transaction's guard undoes the renaming and the installation

    // Copied in m_tables order, parents first and archives last, so each inserted row's references
    // already have their rows.
    for (const Table& t : m_tables)
        if (t.present)
            copyTable(t);
    // Set after the copy, so the copied keys and the values the sequences hand out next follow
    // each other without a clash.
    for (const Sequence& s : m_sequences)
        m_session.exec(kSetSequence, {{QStringLiteral("seq"), s.name},
                                      {QStringLiteral("value"), s.value},
                                      {QStringLiteral("called"), s.called}});
    step(QStringLiteral("последовательности продолжены"));
    // An archive's view is made only after its table has been filled.
    for (const QString& suffix : m_archiveSuffixes)
        m_session.execScript(m_archives.createView(suffix));
    // Needs the copied rows: unlisted archives get their spisarh entries, then the account
    // journals are opened from the copied balances.
    finishRegister();
    // The single commit of the whole run. Progress is reported only after it succeeds.
    tx.commit();
    step(QStringLiteral("регистр перенят; прежние таблицы остались в схеме %1").arg(m_source));
    return plan;
}

// Takes EXCLUSIVE locks on the register's tables, retrying until the session's lock_timeout runs
// out. EXCLUSIVE conflicts with every PostgreSQL table lock mode except ACCESS SHARE, so plain
// reads go on while writes and row locks wait.
void RegisterAdoption::holdRegister(const QString& schema, AdoptionPlan& plan) {
    // The register's tables and its payment tables (archives, an import's), not the rest of a
    // schema such as public.
    QStringList tables;
    // Includes every table named oplata followed by anything, import scratch tables too, so no
    // payment write slips past the locks.
    for (const auto& [name, kind] : m_catalog->relations(schema))
        if ((kind == QLatin1Char('r') || kind == QLatin1Char('p')) &&
            (kTables.contains(name) || name.startsWith(QLatin1String("oplata"))))
            tables << AdoptionCatalog::relation(schema, name);
    // With no such tables there is nothing to hold.
    if (tables.isEmpty())
        return;
    // All tables at once or none, so that a workstation's payment never waits for one table
    // adopt holds while adopt waits for another it holds (the server would end one of them).
    const QString lock = QStringLiteral("lock table ") + tables.join(QStringLiteral(", ")) +
                         QStringLiteral(" in exclusive mode nowait");
    // lock_timeout converted to milliseconds; 0 means none is set, and the loop then retries until
    // the lock is won.
    const qint64 patience = m_session.read(kLockTimeout).scalar().toLongLong();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // NOWAIT makes a held table fail the statement at once. Only a lock time-out error is
        // retried; any other db::Error propagates out of adopt.
        try {
            db::Transaction attempt(m_session);
            m_session.exec(lock);
            attempt.commit();
            return;
        } catch (const db::Error& e) {
            if (!e.isLockTimeout())
                throw;
        }
        // Checked only when patience is positive, so with no lock time-out the wait never ends on
        // its own.
        if (patience > 0 && waited.elapsed() >= patience)
            break;
        // Retries every 50 ms; for example a 5000 ms time-out allows about a hundred attempts.
        QThread::msleep(50);
    }
    // patience / 1000.0 shows seconds, for example 5000 ms as 5.
    AdoptionProblem busy{
        QStringLiteral("с регистром работают другие сеансы, ожидание (%1 с) истекло").arg(patience / 1000.0),
        {},
        0,
        QStringLiteral("закройте рабочие места и программы, названные выше, и запустите adopt снова "
                       "(дольше ждать: --lock-timeout МС)")};
    // Names the sessions holding a granted lock other than ACCESS SHARE on any relation of the
    // schema, leaving out this session.
    const db::Result holders = m_session.read(kHolders, {{QStringLiteral("schema"), schema}});
    for (int i = 0; i < holders.rowCount(); ++i)
        busy.rows << holders.text(i, 0);
    // The count is the number of holders listed, which may be zero if they finished between the
    // last attempt and this read.
    busy.count = busy.rows.size();
    plan.problems << busy;
    // Throwing here leaves run without a commit. The plan carries the busy problem, and adopt's
    // caller receives it the same way as a refused plan.
    throw AdoptionRefused(plan);
}

// The payment archives: every table named oplata and a suffix with the shape of a table of
// payments, whether spisarh lists it or not; spisarh's entries without a table keep their entry.
void RegisterAdoption::findArchives(AdoptionPlan& plan) {
    // Suffixes recorded in spisarh.imy. They are read only when both the table and the column
    // exist; otherwise no archive counts as listed.
    QStringList listed;
    if (m_catalog->hasTable(m_source, QStringLiteral("spisarh")) &&
        find(m_catalog->columns(m_source, QStringLiteral("spisarh")), QStringLiteral("imy"))) {
        const db::Result r = m_session.read(QStringLiteral("select distinct imy::text from ") +
                                            AdoptionCatalog::relation(m_source, QStringLiteral("spisarh")) +
                                            QStringLiteral(" where imy is not null order by 1"));
        for (int i = 0; i < r.rowCount(); ++i)
            listed << r.text(i, 0);
    }
    QStringList found;
    for (const auto& [name, kind] : m_catalog->relations(m_source)) {
        // Candidates are ordinary or partitioned tables named oplata followed by something,
        // leaving out oplata itself and the import scratch tables that kScratch matches.
        if ((kind != QLatin1Char('r') && kind != QLatin1Char('p')) ||
            !name.startsWith(QLatin1String("oplata")) || name == QLatin1String("oplata") ||
            kScratch.match(name).hasMatch())
            continue;
        const QList<CatalogColumn> columns = m_catalog->columns(m_source, name);
        // A table with all three payment columns is an archive. A listed suffix is accepted even
        // without them, and compareTable then checks its columns like any archive's.
        bool payments = true;
        for (const QString& c : kPaymentShape)
            payments = payments && find(columns, c);
        if (payments || listed.contains(name.mid(6)))
            found << name.mid(6);
    }
    // A listed suffix without a table keeps its spisarh row and is only reported. A listed suffix
    // that fails kArchiveSuffix is reported only as a problem below.
    for (const QString& suffix : listed)
        if (!found.contains(suffix) && kArchiveSuffix.match(suffix).hasMatch())
            plan.archives
                << QStringLiteral("%1: таблицы oplata%1 нет — запись в spisarh сохраняется").arg(suffix);
    // For example, oplata_2020 gives suffix _2020, which passes, while oplataArch gives Arch,
    // which fails on its capital letter.
    for (const QString& suffix : listed + found) {
        if (kArchiveSuffix.match(suffix).hasMatch())
            continue;
        plan.problems << AdoptionProblem{
            QStringLiteral("архив «%1» назван не так, как архив может называться").arg(suffix),
            {},
            0,
            QStringLiteral("переименуйте таблицу oplata%1 (и запись spisarh): после oplata до 10 строчных "
                           "латинских букв, цифр и _")
                .arg(suffix)};
    }
    found.removeDuplicates();
    for (const QString& suffix : found) {
        if (!kArchiveSuffix.match(suffix).hasMatch())
            continue;
        // The archive's table is created in the program's schema now, in a survey too, so
        // compareTable can read its columns under kOurs; the run's transaction removes it unless
        // committed.
        m_session.execScript(m_archives.createTable(suffix));
        m_archiveSuffixes << suffix;
        // Found but not listed: finishRegister records it in spisarh after the copy.
        if (!listed.contains(suffix))
            m_unlistedArchives << suffix;
        // Archive records are present by construction, since they come from tables that exist in
        // the register.
        Table t;
        t.name = QStringLiteral("oplata") + suffix;
        t.archive = true;
        t.present = true;
        m_tables << t;
    }
}

// Only an applied adopt calls this, after the copy and before the commit, so a failure here leaves
// nothing committed.
void RegisterAdoption::finishRegister() {
    for (const QString& suffix : m_unlistedArchives)
        m_session.exec(m_archives.list, {{QStringLiteral("imy"), suffix}});
    // The balances taken over open every subscriber's account journal.
    m_session.exec(QStringLiteral("select korvel.open_account_journal('adoption')"));
}

// Maps each of the program's columns to an expression over the register's row x (targets and
// sources), adds the register's extra columns and keys, and reports missing, mismatched and
// out-of-range values as problems or as plan notes.
void RegisterAdoption::compareTable(Table& t, AdoptionPlan& plan) {
    const QList<CatalogColumn> ours = m_catalog->columns(kOurs, t.name);
    // A table the register lacks keeps no source mapping, so checks, the sequence read and the
    // copy all skip it.
    if (!t.present) {
        plan.added << QStringLiteral("таблица %1 (её не было; создаётся пустой)").arg(t.name);
        return;
    }
    const QString source = AdoptionCatalog::relation(m_source, t.name);
    t.theirs = m_catalog->columns(m_source, t.name);
    // The row count appears in the found summary and, for archives, in the archive line.
    t.rows = m_session.read(QStringLiteral("select count(*) from ") + source).scalar().toLongLong();

    // A row is named by its key where the other set-up's table has the key's columns.
    QStringList keyParts;
    // The key label is built only when the register has every column of the program's primary key;
    // one missing column clears it, and rawLabel falls back to ctid. For example, key id_abonenta
    // shows a row as id_abonenta=42.
    for (const QString& key : m_catalog->primaryKey(kOurs, t.name)) {
        if (!find(t.theirs, key)) {
            keyParts.clear();
            break;
        }
        keyParts << QStringLiteral("'%1=' || coalesce(x.%2::text, 'NULL')").arg(key, q(key));
    }
    t.key = keyParts.join(QStringLiteral(" || ', ' || "));
    const QString label = rawLabel(t);

    QStringList columnNames, typeChanges;
    for (const CatalogColumn& o : ours) {
        const CatalogColumn* th = find(t.theirs, o.name);
        const QString column = t.name + QLatin1Char('.') + o.name;
        // A missing NOT NULL column without a default cannot be filled, so it is a problem. Any
        // other missing column is left to its default or NULL and listed as added.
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
        // With m_rowsAsText, a text column whose target is of another known, non-money kind is
        // cast only where textOfKind accepts it, and counted as a problem where it does not. A
        // boolean is true only for 't' or 'true'.
        if (m_rowsAsText && th->kind == Kind::Text && o.kind != Kind::Text && o.kind != Kind::Other &&
            !isMoney(o)) {
            // The rows of a file: every value comes as text and is read as the column's kind once
            // it is known to be one.
            const QString value = QStringLiteral("x.") + q(o.name);
            const QString valid = textOfKind(value, o);
            addRowsProblem(plan,
                           QStringLiteral("from %1 x where %2 is not null and not coalesce(%3, false)")
                               .arg(source, value, valid),
                           label + QStringLiteral(" || ' (%1=' || %2 || ')'").arg(o.name, value),
                           QStringLiteral("значения %1 не читаются как %2").arg(column, o.type),
                           QStringLiteral("исправьте значения"));
            t.targets << q(o.name);
            t.sources << QStringLiteral("(case when %1 then %2::%3 end)")
                             .arg(valid,
                                  o.kind == Kind::Bool ? QStringLiteral("(%1 in ('t', 'true'))").arg(value)
                                                       : value,
                                  o.type);
            continue;
        }
        // compatible decides whether the register's type can be copied into the program's; when it
        // cannot, the column gets no mapping and the plan carries a problem.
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
        // A column needing rounding goes through checkMoney. If any value is not a number, the
        // table is marked not convertible, which keeps checkRules and the key read off the
        // converted expression.
        if (needsRounding(o, *th)) {
            if (!checkMoney(t, o, *th, plan))
                t.convertible = false;
            // For example, an exact 250.004 is copied as 250.00.
            expression = QStringLiteral("round(%1, 2)").arg(exactAmount(expression, *th));
        } else if (th->type != o.type) {
            typeChanges << QStringLiteral("%1: %2 → %3").arg(o.name, th->type, o.type);
        }
        // An empty amount is no amount: a NULL debt, sum paid or tariff would drop the subscriber
        // from every total and list without a word.
        const bool amount = (o.kind == Kind::Numeric && o.scale == 2) ||
                            (t.name == QLatin1String("lgota") && o.name == QLatin1String("znachl"));
        if (amount) {
            // For a text source, a blank or whitespace-only value counts as empty just like NULL.
            const QString empty =
                th->kind == Kind::Text
                    ? QStringLiteral("from %1 x where nullif(btrim(x.%2::text), '') is null")
                          .arg(source, q(o.name))
                    : QStringLiteral("from %1 x where x.%2 is null").arg(source, q(o.name));
            // With m_nullMoneyAsZero, empty values are counted into zeroed and the copy wraps the
            // expression in coalesce(…, 0); without it, every empty row is a problem.
            if (m_nullMoneyAsZero) {
                const qint64 nulls =
                    m_session.read(QStringLiteral("select count(*) ") + empty).scalar().toLongLong();
                if (nulls > 0) {
                    plan.zeroed << QStringLiteral("%1: значений %2").arg(column).arg(nulls);
                    expression = QStringLiteral("coalesce(%1, 0)").arg(expression);
                }
            } else {
                addRowsProblem(plan, empty, label, QStringLiteral("в %1 пустые суммы (NULL)").arg(column),
                               QStringLiteral("впишите суммы или повторите korvelctl adopt (или restore) с "
                                              "--null-money-as-zero, и пустые суммы станут 0"));
            }
        }
        // Checked only where the register's column can hold longer values: unbounded (maxLength <
        // 0) or wider. parol is left out; its plain values meet checkPasswords' 15-character rule.
        if (o.maxLength >= 0 && (th->maxLength < 0 || th->maxLength > o.maxLength) &&
            t.name != QLatin1String("parol"))
            addRowsProblem(plan,
                           QStringLiteral("from %1 x where char_length(x.%2) > %3")
                               .arg(source, q(o.name))
                               .arg(o.maxLength),
                           label + QStringLiteral(" || ' (' || x.%1 || ')'").arg(q(o.name)),
                           QStringLiteral("значения %1 длиннее %2 знаков").arg(column).arg(o.maxLength),
                           QStringLiteral("сократите значения до %1 знаков").arg(o.maxLength));
        // Checks that int8 values still fit the int4 range before they are copied into an int4
        // column.
        if (o.typeName == QLatin1String("int4") && th->typeName == QLatin1String("int8"))
            addRowsProblem(plan,
                           QStringLiteral("from %1 x where x.%2 not between -2147483648 and 2147483647")
                               .arg(source, q(o.name)),
                           label + QStringLiteral(" || ' (' || x.%1 || ')'").arg(q(o.name)),
                           QStringLiteral("значения %1 не умещаются в integer").arg(column),
                           QStringLiteral("исправьте значения"));
        // Target and source are appended together, so their indexes stay paired for convertedRows,
        // copyTable and the sequence pass.
        t.targets << q(o.name);
        t.sources << expression;
    }
    // Columns the register has and the program lacks: refused for payment tables and foreign
    // types, carried over for the rest.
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
        // Carried over with what keeps its values whole: NOT NULL, and a default that calls
        // nothing of the other set-up's (its functions and sequences stay behind).
        QString definition = q(th.name) + QLatin1Char(' ') + th.type;
        QString said = QStringLiteral("столбец %1 (%2").arg(column, th.type);
        if (th.notNull) {
            definition += QStringLiteral(" not null");
            said += QStringLiteral(", not null");
        }
        // defaultIsSafe comes from the catalog. An unsafe default is dropped from the definition,
        // and the plan says so.
        if (!th.defaultExpression.isEmpty() && th.defaultIsSafe) {
            definition += QStringLiteral(" default ") + th.defaultExpression;
            said += QStringLiteral(", по умолчанию ") + th.defaultExpression;
        } else if (!th.defaultExpression.isEmpty()) {
            said += QStringLiteral("; значение по умолчанию %1 не переносится: оно вызывает объекты другой "
                                   "программы")
                        .arg(th.defaultExpression);
        }
        // The definition is added to the program's table by copyTable before the insert. Its
        // values copy unchanged, as x.column.
        t.extraColumns << definition;
        t.targets << q(th.name);
        t.sources << QStringLiteral("x.") + q(th.name);
        plan.kept << said + QLatin1Char(')');
    }
    // Their unique keys over carried-over columns alone go with them.
    for (const CatalogUniqueKey& key : m_catalog->uniqueKeys(m_source, t.name)) {
        // A unique key goes with the table only if each expression names a carried column, bare or
        // quoted. A key over any of the program's columns, or over an expression, is dropped.
        QStringList columns;
        for (const QString& e : key.expressions)
            for (const CatalogColumn& th : t.theirs)
                if (!find(ours, th.name) && (e == th.name || e == q(th.name)))
                    columns << q(th.name);
        if (columns.size() != key.expressions.size())
            continue;
        // nulls not distinct is kept, so NULLs still clash in the new key as they did in the old.
        t.extraKeys << QStringLiteral("unique%1 (%2)")
                           .arg(key.nullsNotDistinct ? QStringLiteral(" nulls not distinct") : QString(),
                                columns.join(QStringLiteral(", ")));
        plan.kept << QStringLiteral("уникальный ключ %1 таблицы %2 (%3)")
                         .arg(key.name, t.name, columns.join(QStringLiteral(", ")));
    }
    // The program's own constraints and indexes are listed, with the claim that the copied data
    // meets them, which checkRules tests.
    if (const QStringList keys = m_catalog->constraintsAndIndexes(kOurs, t.name); !keys.isEmpty())
        plan.added << QStringLiteral("ключи, ограничения и индексы %1 (данные им удовлетворяют): %2")
                          .arg(t.name, keys.join(QStringLiteral(", ")));
    // For example: abonenti: строк 1200; столбцы id_abonenta, ….
    QString line = QStringLiteral("%1: строк %2; столбцы %3")
                       .arg(t.name)
                       .arg(t.rows)
                       .arg(columnNames.join(QStringLiteral(", ")));
    if (!typeChanges.isEmpty())
        line += QStringLiteral("; типы: ") + typeChanges.join(QStringLiteral(", "));
    plan.found << line;
}

// Runs row checks on a column that will be rounded to two decimals, and records its counts in the
// plan's money list. Returns false only when the first check found values that are not numbers.
bool RegisterAdoption::checkMoney(Table& t, const CatalogColumn& ours, const CatalogColumn& theirs,
                                  AdoptionPlan& plan) {
    const QString source = AdoptionCatalog::relation(m_source, t.name);
    const QString value = QStringLiteral("x.") + q(theirs.name);
    const QString exact = exactAmount(value, theirs);
    const QString rounded = QStringLiteral("round(%1, 2)").arg(exact);
    const QString column = t.name + QLatin1Char('.') + ours.name;
    // For text, notAnAmount decides what is not a number. For a numeric source, NaN and the
    // infinities are the values that are not amounts.
    const QString special = theirs.kind == Kind::Text
                                ? notAnAmount(value)
                                : value + QStringLiteral("::text in ('NaN', 'Infinity', '-Infinity')");
    const QString label =
        rawLabel(t) + QStringLiteral(" || ' (%1=' || %2::text || ')'").arg(ours.name, value);

    // Problems are compared before and after the first check to tell whether it found any row.
    const int before = plan.problems.size();
    addRowsProblem(plan, QStringLiteral("from %1 x where %2").arg(source, special), label,
                   QStringLiteral("в %1 не число").arg(column), QStringLiteral("запишите сумму числом"));
    const bool numbers = plan.problems.size() == before;
    // Rows with a number that is not special; the checks below and the summary read only these.
    const QString counted =
        QStringLiteral("from %1 x where %2 is not null and not (%3)").arg(source, exact, special);
    // Refuses exact half-kopeck ties: 10.005 rounds to 10.01, a change of 0.005, and is a problem,
    // while 10.004 rounds to 10.00, a change of 0.004, and is accepted.
    addRowsProblem(plan, counted + QStringLiteral(" and abs(%1 - %2) >= 0.005").arg(rounded, exact), label,
                   QStringLiteral("значения %1 при округлении до копейки изменились бы на полкопейки и более")
                       .arg(column),
                   QStringLiteral("исправьте суммы до целых копеек и запустите adopt снова"));
    // numeric(p, 2) holds values below 10^(p−2); for example precision 10 holds amounts under
    // 100000000.
    if (ours.precision > 2)
        addRowsProblem(
            plan,
            counted +
                QStringLiteral(" and abs(%1) >= power(10::numeric, %2)").arg(rounded).arg(ours.precision - 2),
            label, QStringLiteral("значения %1 не умещаются в %2").arg(column, ours.type),
            QStringLiteral("исправьте суммы"));

    // How many values there are, how many rounding changes, and the largest change as text,
    // reported in the plan's money list.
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
    return numbers;
}

// Labels a row of the raw register by its key, or by ctid when there is no key.
QString RegisterAdoption::rawLabel(const Table& t) const {
    return t.key.isEmpty() ? QStringLiteral("'строка ' || x.ctid::text") : t.key;
}

// Labels a row of convertedRows' subquery. Without a key it uses the adoption_row column that
// convertedRows adds.
QString RegisterAdoption::convertedLabel(const Table& t) const {
    return t.key.isEmpty() ? QStringLiteral("'строка ' || x.adoption_row") : t.key;
}

// The rows as they would be written: converted, rounded, empty amounts taken as 0 where asked.
QString RegisterAdoption::convertedRows(const Table& t) const {
    // The subquery gives every target its converted value under the program's column name, plus
    // the source ctid, so the rules test rows as they will be stored.
    QStringList columns;
    for (int i = 0; i < t.targets.size(); ++i)
        columns << t.sources[i] + QStringLiteral(" as ") + t.targets[i];
    columns << QStringLiteral("x.ctid::text as adoption_row");
    return QStringLiteral("(select %1 from %2 x)")
        .arg(columns.join(QStringLiteral(", ")), AdoptionCatalog::relation(m_source, t.name));
}

void RegisterAdoption::checkRules(const Table& t, AdoptionPlan& plan) {
    const QString source = AdoptionCatalog::relation(m_source, t.name);
    auto has = [&](const QString& column) { return find(t.theirs, column) != nullptr; };
    const QString label = rawLabel(t);

    // Keys and checks are those of the rows as they will be: two tariffs of 250.001 and 250.004
    // are one tariff of 250.00, an entrance without a building and one with "-" one entrance.
    if (t.convertible) {
        const QString rows = convertedRows(t);
        const QString converted = convertedLabel(t);
        for (const CatalogUniqueKey& key : m_catalog->uniqueKeys(kOurs, t.name)) {
            QStringList filter;
            // Without NULLS NOT DISTINCT, rows with a NULL in the key never clash, so they are
            // filtered out before grouping.
            if (!key.nullsNotDistinct)
                for (const QString& e : key.expressions)
                    filter << QStringLiteral("(%1) is not null").arg(e);
            QStringList shown;
            for (const QString& e : key.expressions)
                shown << QStringLiteral("coalesce((%1)::text, 'NULL')").arg(e);
            // Each group of more than one row is a problem row showing the key values and the
            // labels of its rows. The query may fail where the register's types do not fit the key
            // expressions, hence mayFail.
            addRowsProblem(
                plan,
                QStringLiteral("from %1 x%2 group by %3 having count(*) > 1")
                    .arg(rows,
                         filter.isEmpty() ? QString()
                                          : QStringLiteral(" where ") + filter.join(QStringLiteral(" and ")),
                         key.expressions.join(QStringLiteral(", "))),
                QStringLiteral("concat_ws(', ', %1) || ': ' || string_agg(%2, '; ' order by %2)")
                    .arg(shown.join(QStringLiteral(", ")), converted),
                QStringLiteral("в таблице %1 повторяется %2 (%3)")
                    .arg(t.name, key.name, key.expressions.join(QStringLiteral(", "))),
                QStringLiteral("оставьте одну из повторяющихся строк или сделайте их различными"), true);
        }
        // Tested only for columns the register has. Columns added empty or by default are the
        // installer's concern.
        for (const CatalogColumn& c : m_catalog->columns(kOurs, t.name))
            if (c.notNull && has(c.name))
                addRowsProblem(plan, QStringLiteral("from %1 x where x.%2 is null").arg(rows, q(c.name)),
                               converted, QStringLiteral("в таблице %1 пуст столбец %2").arg(t.name, c.name),
                               QStringLiteral("заполните значения"));
        // An archive's payments meet the register's own checks: they are shown and counted alike.
        if (t.name != QLatin1String("parol")) // passwords are checked before they are hashed
            for (const CatalogCheck& check :
                 m_catalog->checks(kOurs, t.archive ? QStringLiteral("oplata") : t.name)) {
                // Only columns that the check's text mentions as whole words are shown beside the
                // label. Targets are stored quoted, and mid strips the quotes.
                QStringList values;
                for (const QString& target : t.targets) {
                    const QString name = target.mid(1, target.size() - 2);
                    if (QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name)))
                            .match(check.condition)
                            .hasMatch())
                        values << QStringLiteral("'%1=' || coalesce(x.%2::text, 'NULL')").arg(name, target);
                }
                // mayFail: a check written for the program's types may fail on the register's, and
                // the copy's insert then enforces it.
                addRowsProblem(
                    plan, QStringLiteral("from %1 x where not %2").arg(rows, check.condition),
                    values.isEmpty()
                        ? converted
                        : converted + QStringLiteral(" || ' (' || ") +
                              values.join(QStringLiteral(" || ', ' || ")) + QStringLiteral(" || ')'"),
                    QStringLiteral("строки таблицы %1 не подходят для базы программы: нарушено условие "
                                   "%2 %3")
                        .arg(t.name, check.name, check.condition),
                    QStringLiteral("исправьте или удалите эти строки и запустите adopt снова"), true);
            }
    }
    // Reference checks read raw register rows. Where the referenced table and column exist there,
    // a value missing from them is a problem; otherwise every non-null value is, since the
    // referenced table starts empty.
    for (const CatalogReference& ref : m_catalog->references(kOurs, t.name)) {
        if (!has(ref.column))
            continue;
        const QString value = QStringLiteral("x.") + q(ref.column);
        QString where = value + QStringLiteral(" is not null");
        if (m_catalog->hasTable(m_source, ref.table) &&
            find(m_catalog->columns(m_source, ref.table), ref.referenced))
            where += QStringLiteral(" and not exists (select 1 from %1 y where y.%2 = %3)")
                         .arg(AdoptionCatalog::relation(m_source, ref.table), q(ref.referenced), value);
        addRowsProblem(
            plan, QStringLiteral("from %1 x where %2").arg(source, where),
            label + QStringLiteral(" || ' (%1=' || %2::text || ')'").arg(ref.column, value),
            QStringLiteral("строки таблицы %1 ссылаются на %2, которого нет в таблице %3")
                .arg(t.name, ref.column, ref.table),
            QStringLiteral("добавьте недостающие строки в %1 или исправьте %2.%3 (пустое значение допустимо)")
                .arg(ref.table, t.name, ref.column),
            true);
    }
    // Kept as they are, but told: the charge of a subscriber without a tariff or a benefit is
    // empty until one is given (a benefit of 0 % for none).
    if (t.name == QLatin1String("abonenti"))
        for (const char* column : {"id_tarifa", "id_lgoti"})
            if (has(QLatin1String(column))) {
                // Subscribers without a tariff or a benefit are counted and noted in kept, not
                // refused.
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
        addRowsProblem(plan, QStringLiteral("from %1 x where x.data_zakld is null").arg(source), label,
                       QStringLiteral("у абонентов не указана дата начала начислений (data_zakld)"),
                       QStringLiteral("укажите каждому дату, с которой ему начисляется плата"));
}

// Password rows matching kHashed are kept, other values up to 15 characters are plain and hashed
// during the copy, and longer ones that do not match are problems.
void RegisterAdoption::checkPasswords(AdoptionPlan& plan) {
    const QString parol = QStringLiteral("parol");
    if (!m_catalog->hasTable(m_source, parol) || !find(m_catalog->columns(m_source, parol), parol))
        return;
    const QString source = AdoptionCatalog::relation(m_source, parol);
    // Three counts in one pass: hashed, plain (not hashed and at most 15 characters), and NULL.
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
    // Duplicate plain passwords are listed by id_parol, one problem row per repeated password.
    addRowsProblem(plan,
                   QStringLiteral("from %1 x where not x.parol::text %2 group by x.parol having count(*) > 1")
                       .arg(source, kHashed),
                   QStringLiteral("string_agg(%1, ', ' order by %1)").arg(label),
                   QStringLiteral("одинаковые пароли"),
                   QStringLiteral("оставьте одну строку с каждым паролем"), true);
}

// Counts the rows a from-fragment selects and, if there are any, records one problem with up to 20
// labelled rows. Wrapping it as select 1 … lets a fragment ending in group by/having count groups.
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
        // The fragment runs twice, once to count and once for the sample, so the count can exceed
        // the 20 rows shown.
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
        // With mayFail a query error is swallowed and no problem is recorded; otherwise the error
        // propagates and ends the run.
        if (!mayFail)
            throw;
    }
}

// Adds the carried columns and keys to the program's table, then copies every row with a single
// INSERT … SELECT over targets and sources.
void RegisterAdoption::copyTable(const Table& t) {
    const QString target = AdoptionCatalog::relation(kOurs, t.name);
    for (const QString& column : t.extraColumns)
        m_session.exec(QStringLiteral("alter table ") + target + QStringLiteral(" add column ") + column);
    for (const QString& key : t.extraKeys)
        m_session.exec(QStringLiteral("alter table ") + target + QStringLiteral(" add ") + key);
    QStringList sources = t.sources;
    const bool passwords = t.name == QLatin1String("parol");
    // The parol source is swapped only for the copy: matching values pass through, others go
    // through korvel.parol_hash.
    if (passwords) {
        // Plain passwords are hashed here, hashed ones kept: the insert trigger would hash both.
        const int at = t.targets.indexOf(q(QStringLiteral("parol")));
        if (at >= 0)
            sources[at] =
                QStringLiteral(
                    "case when x.parol::text %1 then x.parol::text else korvel.parol_hash(x.parol::text) end")
                    .arg(kHashed);
        // The trigger is off only for this insert and turned back on right after it, inside the
        // same transaction.
        m_session.exec(QStringLiteral("alter table korvel.parol disable trigger parol_hash"));
    }
    // affectedRows is the number of rows inserted, shown in the progress step.
    const qint64 copied =
        m_session
            .exec(QStringLiteral("insert into %1 (%2) select %3 from %4 x")
                      .arg(target, t.targets.join(QStringLiteral(", ")), sources.join(QStringLiteral(", ")),
                           AdoptionCatalog::relation(m_source, t.name)))
            .affectedRows();
    if (passwords)
        m_session.exec(QStringLiteral("alter table korvel.parol enable trigger parol_hash"));
    step(QStringLiteral("перенесена таблица %1: строк %2").arg(t.name).arg(copied));
}

} // namespace setup
