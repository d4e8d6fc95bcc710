/*
 * Restores a register from a pg_restore archive into a new database and then gives that database
 * the target's name. begin checks the names and the file, opens an admin session on the postgres
 * database, drops leftovers of cut-off runs and runs "pg_restore --list"; toolFinished then
 * screens the archive and has pg_restore write the rows as text into an unnamed file.
 * buildRegister runs off the job's thread: it reads the rows, creates the new database, and either
 * installs the schema at the file's version and loads the rows, or adopts another set-up's
 * register. workFinished either discards that database or swaps the names. m_step, m_found,
 * m_rows, m_madeDatabase and m_loader carry the run's state between these steps, and discard
 * undoes only what m_madeDatabase and m_loader record.
 */
#include "backup/core/database_restore.h"

#include "backup/core/archive_rows.h"
#include "backup/core/dump_screening.h"
#include "backup/core/pg_tools.h"
#include "payments/core/payment_statements.h"
#include "platform/db/error.h"
#include "platform/db/role_password.h"
#include "platform/db/session.h"
#include "setup/operator_role.h"
#include "setup/register_adoption.h"
#include "setup/schema_installer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace backup {

namespace {

// The server keeps 63 bytes of a name and cuts the rest, which could make two names one.
constexpr int kMaxNameBytes = 63;

// Client connections only: an autovacuum worker passing by is no one at work, and the server ends
// it by itself when the database is renamed.
const QString kOtherSessionsSql =
    QStringLiteral("select count(*) from pg_stat_activity where datname = :name and pid <> pg_backend_pid()"
                   " and backend_type = 'client backend'");
// Serves two purposes: it reads the encoding and locale that the new database copies, and its row
// count tells whether the target database exists at all.
const QString kDatabaseSql = QStringLiteral(
    "select pg_encoding_to_char(encoding), datcollate, datctype from pg_database where datname = :name");

// The prefix is compared as plain text through left(). A LIKE pattern would take the underscores
// of "_restore_" as wildcards.
const QString kNamesWithPrefixSql = QStringLiteral(
    "select datname from pg_database where left(datname, length(:prefix)) = :prefix order by 1");
// Unlike kOtherSessionsSql, this counts backends of every type, so a leftover database that
// anything at all is using is left alone.
const QString kAnySessionsSql =
    QStringLiteral("select count(*) from pg_stat_activity where datname = :name and pid <> pg_backend_pid()");
// What the program's steps made in the new database: its tables, their columns, keys between
// them and sequences.
const QString kTablesSql = QStringLiteral(
    "select relname from pg_class where relnamespace = 'korvel'::regnamespace and relkind in ('r', 'p')");
// attnum > 0 leaves out the system columns. Generated columns are left out as well, because COPY
// cannot write them, so a file column of that name counts as one the table lacks.
const QString kColumnsSql = QStringLiteral(
    "select attname from pg_attribute where attrelid = cast(:table as regclass) and attnum > 0 "
    "and not attisdropped and attgenerated = ''");
// conrelid::regclass::text gives the table name already quoted, and quote_ident quotes the
// constraint name. Both go straight into the ALTER TABLE statements that drop each key and add it
// back. The definition is stored so that the same key can be re-created.
const QString kForeignKeysSql = QStringLiteral(
    "select conrelid::regclass::text, quote_ident(conname), pg_get_constraintdef(oid) from pg_constraint "
    "where contype = 'f' and connamespace = 'korvel'::regnamespace order by 1, 2");
// A sequence value from the file is applied only when the schema built here has a sequence of that
// name.
const QString kSequenceSql = QStringLiteral("select 1 from pg_class where relnamespace = "
                                            "'korvel'::regnamespace and relkind = 'S' and relname = :name");
// The third argument sets is_called: with false, the next nextval returns the value itself rather
// than the value plus one.
const QString kSetvalSql =
    QStringLiteral("select pg_catalog.setval(cast(:name as regclass), :value, :called)");
// Creates a month's archive table; the argument is the "<month>_<year>" part of the table's name.
const QString kArchiveSql = QStringLiteral("select korvel.create_payment_archive(:name)");
// Decides whether rows are loaded through a role made for the run, or else through the admin's own
// connection to the new database.
const QString kCanMakeRolesSql =
    QStringLiteral("select rolsuper or rolcreaterole from pg_roles where rolname = current_user");
// The month's payment archive as the month close made it before its function came (step 9).
const QString kEarlyArchiveSql = QStringLiteral(
    "create table korvel.%1 (oplata_id serial not null, id_abonenta bigint not null, data_platega date not "
    "null, summa_platega numeric(1000,2) not null, prizn character varying(100), constraint %2 primary key "
    "(oplata_id))");
// For a file of schema version 8 or lower, an archive table is created with kEarlyArchiveSql; from
// version 9 on, the schema's own function creates it.
constexpr int kFirstVersionWithArchiveFunction = 9;
// An archive's rows meet the payment register's range checks from the step that made them on.
const QString kRangeChecksSql = QStringLiteral("select korvel.add_payment_range_checks(:name)");
// Range checks are added to an archive only when the file's version is 20 or higher, so older rows
// are not held to checks they were never under.
constexpr int kFirstVersionWithRangeChecks = 20;
// The month's payment archives, oplata<month>_<year>.
const QRegularExpression kArchiveTable(QStringLiteral("^oplata(([1-9]|1[0-2])_[0-9]{4})$"));
// The line of a refused row in the server's message ("COPY oplata, line 3: ...").
const QRegularExpression kCopyLine(QStringLiteral("\\bCOPY [^,]+, [^0-9]*(\\d+)"));
// Rows sent in one COPY call. When a refused row's line cannot be read from the error message, the
// whole batch is named instead: for example, a batch starting at row 40001 is named as rows
// 40001–60000.
constexpr int kBatchRows = 20000;

// Joins four 64-bit values from the system generator in hexadecimal. QString::number drops leading
// zeros, so the text is between 4 and 64 characters long.
QString randomPassword() {
    QString text;
    for (int i = 0; i < 4; ++i)
        text += QString::number(QRandomGenerator::system()->generate64(), 16);
    return text;
}

// The newest schema step this program knows.
int knownSchemaVersion() {
    // The highest schema version a file may have; a file with a higher version is refused in
    // refusalOfVersion.
    return setup::SchemaInstaller::latestVersion();
}

// Every role name on the server, handed to the screening so that it can check the roles the
// archive names against them.
const QString kRolesSql = QStringLiteral("select rolname from pg_roles");
const QString kSuperuserSql = QStringLiteral("select rolsuper from pg_roles where rolname = current_user");
// Roles that may be an operators' group: they exist, cannot log in and are no superusers.
const QString kGroupRoleSql =
    QStringLiteral("select 1 from pg_roles where rolname = :name and not rolcanlogin and not rolsuper");
// Who besides its owner may connect to a database (0: PUBLIC).
const QString kConnectorsSql = QStringLiteral(
    "select distinct case when a.grantee = 0 then 'PUBLIC' else quote_ident(r.rolname) end "
    "from pg_database d cross join aclexplode(coalesce(d.datacl, acldefault('d', d.datdba))) a "
    "left join pg_roles r on r.oid = a.grantee "
    "where d.datname = :name and a.grantee <> d.datdba and a.privilege_type in ('CONNECT', 'TEMPORARY')");

// What a client program writes to standard output, run to its end; its errors in `error`.
std::optional<QByteArray> outputOf(const QString& program, const QStringList& arguments,
                                   const QProcessEnvironment& env, QString& error) {
    // Runs the program synchronously, with no password file descriptor, and collects all of its
    // output in memory.
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    // A program that cannot be started leaves the start error in `error`, and nothing is returned.
    if (!p.waitForStarted()) {
        error = p.errorString();
        return std::nullopt;
    }
    QByteArray out;
    // Standard output is drained while the child runs, so a long script cannot fill the pipe and
    // stall the child.
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        out += p.readAllStandardOutput();
    }
    // Collects whatever the child wrote between the last read and its exit.
    out += p.readAllStandardOutput();
    error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    // A crash or a nonzero exit status returns nothing, even though the output was read; `error`
    // keeps the child's standard error for the message.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return out;
}

// Gives 15 characters, 8 digits, an underscore and 6 digits, which is the shape removeLeftovers
// looks for in a leftover's name.
QString stampText(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

} // namespace

// The file is made absolute once, so pg_restore and every message use one and the same path.
DatabaseRestore::DatabaseRestore(db::ConnectionSettings target, QString file, QObject* parent)
    : ToolJob(parent), m_target(std::move(target)), m_file(QFileInfo(file).absoluteFilePath()) {}

// Cleans up only a run still in progress; a run that failed has already discarded, and a swapped
// database is no longer this run's to drop.
DatabaseRestore::~DatabaseRestore() {
    if (isRunning()) {
        stopProcess();
        discard();
    }
}

// For example, the database "reg" gives "reg_before_" followed by the 15-character stamp, 26 bytes
// in all.
QString DatabaseRestore::previousNameFor(const QString& database, const QDateTime& moment) {
    return database + QStringLiteral("_before_") + stampText(moment);
}

// Counts only client sessions other than the admin session itself; autovacuum workers are not
// counted.
int DatabaseRestore::otherSessions(db::Session& session, const QString& database) {
    return session.read(kOtherSessionsSql, {{QStringLiteral("name"), database}}).scalar().toInt();
}

// The flags are reset so that discard in a repeated run never acts on a database made by an
// earlier one.
void DatabaseRestore::begin() {
    m_madeDatabase = false;
    m_keptPrevious = false;
    m_step = Step::List;
    // m_stamp, when set, fixes the moment; otherwise the current time is used. Both names share
    // that one moment.
    const QDateTime moment = m_stamp.isValid() ? m_stamp : QDateTime::currentDateTime();
    m_previousName = previousNameFor(m_target.database, moment);
    m_restoredName = m_target.database + QStringLiteral("_restore_") + stampText(moment);
    // "_restore_" is one byte longer than "_before_", so checking the restored name also covers
    // the previous one. With the 15-byte stamp, a target of 39 bytes gives 63 bytes and passes,
    // while one of 40 bytes gives 64 and is refused.
    if (m_target.database.isEmpty() || m_restoredName.toUtf8().size() > kMaxNameBytes) {
        fail(QStringLiteral("Имя базы «%1» не подходит для восстановления: имена %2 и %3 длиннее %4 байт.")
                 .arg(m_target.database, m_previousName, m_restoredName)
                 .arg(kMaxNameBytes));
        return;
    }
    const QFileInfo file(m_file);
    if (!file.isFile() || !file.isReadable()) {
        fail(QStringLiteral("Файл резервной копии %1 не найден или не читается.").arg(m_file));
        return;
    }

    // The databases are created and renamed from the postgres database, because a database cannot
    // be renamed while a session is connected to it.
    db::ConnectionSettings maintenance = m_target;
    maintenance.database = QStringLiteral("postgres");
    m_admin = std::make_unique<db::Session>(maintenance);
    try {
        m_admin->open();
    } catch (const db::Error& e) {
        // The maintenance database is not the register's: a ~/.pgpass line naming only the
        // register's database gives no password for it.
        fail(QStringLiteral(
                 "Не удалось подключиться к служебной базе postgres сервера базы данных (восстановление "
                 "создаёт и переименовывает базы из неё; строка ~/.pgpass для неё — с * вместо имени "
                 "базы):\n%1")
                 .arg(e.message()));
        return;
    }
    // m_restoredName is already set at this point, so the name this run is about to use is never
    // taken for a leftover.
    removeLeftovers();
    // The settings the admin session actually connected with; the new database's sessions and
    // pg_restore's environment reuse them.
    m_connected = m_admin->connectedSettings();
    try {
        // pg_restore only reads the file here and connects to no server: it gets no password.
        m_passwordFile = std::make_unique<PasswordFile>(QString());
        // pg_restore is looked up for the server's major version, in the tool directories that
        // were set or else in the server version's defaults.
        const int major = serverMajorVersion(*m_admin);
        m_program = findTool(QStringLiteral("pg_restore"), major,
                             m_toolDirectories.isEmpty() ? serverToolDirectories(major) : m_toolDirectories)
                        .program;
    } catch (const ToolError& e) {
        fail(e.message());
        return;
    }
    say(QStringLiteral("Проверка файла %1").arg(m_file));
    // The table of contents can run to thousands of lines: only its end goes into a failure.
    runTool(m_program, {QStringLiteral("--list"), m_file},
            toolEnvironment(m_connected, QString(), *m_passwordFile), false);
}

// One handler serves both pg_restore runs; m_step tells whether the run that just finished was the
// listing or the row extraction.
void DatabaseRestore::toolFinished(bool ok) {
    if (m_step == Step::List) {
        if (!ok) {
            fail(
                QStringLiteral("Файл %1 не является резервной копией базы, которую можно восстановить.\n\n%2")
                    .arg(m_file, lastLines()));
            return;
        }
        say(QStringLiteral("Файл проверен: в нём %1 строк оглавления").arg(linesWritten()));
        // Screening runs pg_restore twice more and only reads their output; nothing from the
        // archive is executed on the server.
        const QStringList refusals = screenFile();
        // A register another set-up made (a backup taken before an adoption) is nothing like the
        // program's schema; its rows alone are taken, through the adoption.
        if (!refusals.isEmpty() && m_listHasVersion) {
            fail(QStringLiteral(
                     "Файл %1 не восстановлен: в нём есть то, чего программа не создаёт, и ничто из "
                     "него не выполнено. База %2 не изменена.\n\n%3")
                     .arg(m_file, m_target.database, refusals.join(QLatin1Char('\n'))));
            return;
        }
        say(QStringLiteral("Содержимое файла проверено: в нём только объекты программы"));
        readRows();
        return;
    }
    // No database has been created yet, so discard here only drops the password file and the rows
    // file.
    if (!ok) {
        const QString detail = lastLines();
        discard();
        fail(QStringLiteral("Не удалось прочитать строки базы из файла %1. База %2 не изменена.\n\n%3")
                 .arg(m_file, m_target.database, detail));
        return;
    }
    restoreIntoNewDatabase();
}

// Sessions on the target are checked before the long extraction, so a busy database is refused
// early. swapNames still refuses if a session appears later.
void DatabaseRestore::readRows() {
    const int others = otherSessions(*m_admin, m_target.database);
    if (others > 0) {
        fail(QStringLiteral(
                 "К базе %1 подключено других сеансов: %2.\nВосстанавливать базу можно, только когда "
                 "к ней никто не подключен: закройте программу на всех рабочих местах и повторите.")
                 .arg(m_target.database)
                 .arg(others));
        return;
    }
    try {
        // The rows go into an unnamed file; throwing UnnamedFile reports its ToolError as the
        // run's failure.
        m_rows = std::make_unique<UnnamedFile>();
    } catch (const ToolError& e) {
        fail(e.message());
        return;
    }
    m_step = Step::Rows;
    say(QStringLiteral("Чтение строк базы из файла"));
    // pg_restore only writes the rows out as text, into a file no other program can open; it
    // connects to no server, and so gets no password.
    const PasswordFile none{QString()};
    // Runs without --list, so when it finishes toolFinished goes straight to
    // restoreIntoNewDatabase. The rows file's descriptor is handed to runTool together with its
    // path.
    runTool(m_program,
            {QStringLiteral("--verbose"), QStringLiteral("--data-only"),
             QStringLiteral("--file=") + m_rows->path(), m_file},
            toolEnvironment(m_connected, QString(), none), true, m_rows->descriptor());
}

// Returns a refusal text, or an empty string when the rows may be restored. Before returning empty
// it sets `version`, and it leaves the parsed rows in m_found for loadRows or adoptRows.
QString DatabaseRestore::refusalOfVersion(int& version) {
    const QString untouched = QStringLiteral("База %1 не изменена.").arg(m_target.database);
    QFile text;
    // DontCloseHandle keeps m_rows open once this QFile goes away, because loadRows and adoptRows
    // reopen the same descriptor later.
    if (!text.open(m_rows->descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return QStringLiteral("Не удалось прочитать строки базы из файла %1. %2").arg(m_file, untouched);
    m_found = readArchiveRows(text);
    version = 0;
    bool versioned = false;
    // The version is the highest number found in any korvel.schema_version block, and values that
    // are not numbers are skipped. For example, values 1, 5 and 12 give 12.
    for (const RowBlock& block : std::as_const(m_found.blocks)) {
        if (block.schema != QLatin1String("korvel") || block.table != QLatin1String("schema_version"))
            continue;
        versioned = true;
        for (const QString& value : columnValues(text, block, QStringLiteral("version"))) {
            bool ok = false;
            const int v = value.toInt(&ok);
            if (ok)
                version = qMax(version, v);
        }
    }
    const int known = knownSchemaVersion();
    m_foreignSchema.clear();
    // A foreign register is looked for only when the file has no version and no stray lines; stray
    // lines alone refuse the file.
    if (!versioned && m_found.strayLines.isEmpty()) {
        // Another set-up's register: by its tables, as the programs tell one in a database.
        QHash<QString, QSet<QString>> registerTables;
        static const QSet<QString> kRegister = {
            QStringLiteral("gorod"),    QStringLiteral("street"), QStringLiteral("podezd"),
            QStringLiteral("abonenti"), QStringLiteral("oplata"), QStringLiteral("tarifi"),
            QStringLiteral("lgota"),    QStringLiteral("parol"),  QStringLiteral("spisarh")};
        // System schemas are skipped; a block's table is counted under its own schema only when it
        // has one of the nine register table names.
        for (const RowBlock& block : std::as_const(m_found.blocks))
            if (kRegister.contains(block.table) && !block.schema.startsWith(QLatin1String("pg_")) &&
                block.schema != QLatin1String("information_schema"))
                registerTables[block.schema] << block.table;
        QStringList schemas;
        // A schema qualifies when it has abonenti and at least one more register table. abonenti
        // with oplata qualifies; abonenti alone does not.
        for (auto it = registerTables.cbegin(); it != registerTables.cend(); ++it)
            if (it.value().contains(QStringLiteral("abonenti")) && it.value().size() >= 2)
                schemas << it.key();
        // Exactly one candidate schema is adopted. With two or more, the file is refused as having
        // no register.
        if (schemas.size() == 1) {
            m_foreignSchema = schemas.first();
            // Set to the newest known version only so that the caller gets a valid value; the
            // adoption path does not build the schema from it.
            version = known;
            return QString();
        }
    }
    if (!versioned)
        return QStringLiteral(
                   "В файле %1 нет базы программы (схемы korvel с её версией): это резервная копия "
                   "другой базы. %2")
            .arg(m_file, untouched);
    if (!m_found.strayLines.isEmpty())
        return QStringLiteral("Строки базы в файле %1 не читаются: в нём есть то, что не относится к данным "
                              "таблиц, и ничто из этого не выполнено. %2\n\n%3")
            .arg(m_file, untouched, m_found.strayLines.join(QLatin1Char('\n')));
    // For example, when this program knows versions up to 25, a file of version 26 or version 0 is
    // refused here.
    if (version < 1 || version > known)
        return QStringLiteral(
                   "База в файле %1 имеет версию схемы %2, а эта программа знает версии от 1 до %3. "
                   "Восстановите её программой той версии, которая сделала копию. %4")
            .arg(m_file)
            .arg(version)
            .arg(known)
            .arg(untouched);
    return QString();
}

// Returns the screening's refusals, or a single line when pg_restore could not read the file. On
// success it also sets m_listHasVersion and m_fileGroups.
QStringList DatabaseRestore::screenFile() {
    DumpScreening screening;
    QSet<QString> roles;
    const db::Result known = m_admin->read(kRolesSql);
    for (int i = 0; i < known.rowCount(); ++i)
        roles << known.text(i, 0);
    screening.setKnownRoles(roles);
    const QProcessEnvironment env = toolEnvironment(m_connected, QString(), *m_passwordFile);
    QString error;
    const std::optional<QByteArray> list =
        outputOf(m_program, {QStringLiteral("--list"), m_file}, env, error);
    // "--file=-" sends the SQL script to standard output. The script is produced only when the
    // list succeeded, so `error` belongs to the run that failed.
    const std::optional<QByteArray> script =
        list ? outputOf(m_program, {QStringLiteral("--no-owner"), QStringLiteral("--file=-"), m_file}, env,
                        error)
             : std::nullopt;
    if (!list || !script)
        return {QStringLiteral("файл не прочитан: %1").arg(error)};
    // The list is tested as text for the table data entry of korvel.schema_version; toolFinished
    // reads the flag.
    m_listHasVersion = QString::fromUtf8(*list).contains(QRegularExpression(
        QStringLiteral("TABLE DATA korvel schema_version "), QRegularExpression::MultilineOption));
    screening.readList(QString::fromUtf8(*list));
    screening.readScript(*script);
    const QStringList refusals = screening.refusals();
    // The roles the screening found using the schema; prepareRestored tries them as operator
    // groups.
    m_fileGroups = QStringList(screening.schemaUsers().cbegin(), screening.schemaUsers().cend());
    return refusals;
}

// Loads the korvel blocks into the schema just installed and returns a refusal text, or an empty
// string on success. The keys, the triggers, the loader role and the sequences are all handled
// around the copy.
QString DatabaseRestore::loadRows(db::Session& restored, int version) {
    QFile text;
    if (!text.open(m_rows->descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return QStringLiteral("Не удалось прочитать строки базы из файла.");
    // The tables the rows go to: the program's own, the month's archives made by its function.
    QSet<QString> tables;
    // The tables the schema steps created; archive tables created below are added to this set as
    // they are made.
    const db::Result made = restored.read(kTablesSql);
    for (int i = 0; i < made.rowCount(); ++i)
        tables << made.text(i, 0);
    QList<const RowBlock*> blocks;
    QSet<QString> loaded;
    // schema_version rows are skipped because the installer has already written the version.
    // Blocks from other schemas are only reported.
    for (const RowBlock& block : std::as_const(m_found.blocks)) {
        if (block.schema != QLatin1String("korvel") || block.table == QLatin1String("schema_version")) {
            if (block.schema != QLatin1String("korvel"))
                say(QStringLiteral("Строки «%1» не из базы программы и не восстановлены (%2)")
                        .arg(block.heading)
                        .arg(block.rows));
            continue;
        }
        // For a table named oplata<m>_<yyyy>, where m runs from 1 to 12, capture 1 is
        // "<m>_<yyyy>". It names the archive for the function, or ends the primary key name
        // "oplata_pkey<m>_<yyyy>" in the early form.
        if (!tables.contains(block.table)) {
            const QRegularExpressionMatch archive = kArchiveTable.match(block.table);
            if (!archive.hasMatch()) {
                say(QStringLiteral("Таблицу korvel.%1 программа не делает: её строки (%2) не восстановлены")
                        .arg(block.table)
                        .arg(block.rows));
                continue;
            }
            if (version >= kFirstVersionWithArchiveFunction)
                restored.exec(kArchiveSql, {{QStringLiteral("name"), archive.captured(1)}});
            else
                restored.exec(kEarlyArchiveSql.arg(
                    quoteIdentifier(block.table),
                    quoteIdentifier(QStringLiteral("oplata_pkey") + archive.captured(1))));
            if (version >= kFirstVersionWithRangeChecks)
                restored.exec(kRangeChecksSql, {{QStringLiteral("name"), block.table}});
            // Adding the table to the set keeps a second block of the same archive from creating
            // it again.
            tables << block.table;
        }
        const QString table = QStringLiteral("korvel.") + quoteIdentifier(block.table);
        const db::Result columns = restored.read(kColumnsSql, {{QStringLiteral("table"), table}});
        QSet<QString> known;
        for (int i = 0; i < columns.rowCount(); ++i)
            known << columns.text(i, 0);
        // A single file column that the table lacks refuses the whole restore. Table columns the
        // file lacks are left out of COPY's column list and get their defaults.
        QStringList foreign;
        for (const QString& column : block.columns)
            if (!known.contains(column))
                foreign << column;
        if (!foreign.isEmpty())
            return QStringLiteral(
                       "В таблице korvel.%1 файла есть столбцы, которых в ней нет у программы: %2.")
                .arg(block.table, foreign.join(QStringLiteral(", ")));
        // Points into m_found.blocks, which stays unchanged until the copy is done.
        blocks << &block;
        loaded << block.table;
    }

    // The keys between the tables are checked once every table is in, and nothing but the
    // schema's checks runs for a row: the program's triggers stay off while its rows come back.
    struct ForeignKey {
        QString table, name, definition;
    };
    QList<ForeignKey> keys;
    // The foreign keys are dropped before any row comes in, so the order of blocks and rows in the
    // file does not matter. They are added back afterwards, which checks every row at once.
    const db::Result fk = restored.read(kForeignKeysSql);
    for (int i = 0; i < fk.rowCount(); ++i)
        keys << ForeignKey{fk.text(i, 0), fk.text(i, 1), fk.text(i, 2)};
    for (const ForeignKey& key : std::as_const(keys))
        restored.exec(QStringLiteral("alter table %1 drop constraint %2").arg(key.table, key.name));
    for (const QString& table : std::as_const(loaded)) {
        const QString name = QStringLiteral("korvel.") + quoteIdentifier(table);
        // "user" turns off only the triggers the schema defines, not the system ones.
        restored.exec(QStringLiteral("alter table %1 disable trigger user").arg(name));
        // The file's rows stand for the table: what the steps put in it goes.
        restored.exec(QStringLiteral("delete from %1").arg(name));
    }

    // The rows come in through a connection of a role made for the run: it logs in as itself,
    // is no superuser and a member of nothing, and may only add rows to these tables.
    std::unique_ptr<db::Session> loader;
    // Without the right to create roles, the rows go in through the admin's own connection to the
    // new database.
    if (m_admin->read(kCanMakeRolesSql).scalar().toBool()) {
        const QString password = randomPassword();
        // The role takes the new database's name, which lets removeLeftovers drop a cut-off run's
        // role by the database's name.
        m_loader = m_restoredName;
        m_admin->exec(
            QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION "
                           "NOBYPASSRLS NOINHERIT CONNECTION LIMIT 1 PASSWORD %2")
                .arg(quoteIdentifier(m_loader), db::encryptedPasswordLiteral(*m_admin, m_loader, password)));
        const QString role = quoteIdentifier(m_loader);
        restored.exec(QStringLiteral("grant usage on schema korvel to %1").arg(role));
        // Usage on the sequences lets the defaults of serial columns that the file lacks call
        // nextval.
        restored.exec(QStringLiteral("grant usage on all sequences in schema korvel to %1").arg(role));
        for (const QString& table : std::as_const(loaded))
            restored.exec(
                QStringLiteral("grant insert on korvel.%1 to %2").arg(quoteIdentifier(table), role));
        db::ConnectionSettings settings = m_connected;
        settings.database = m_restoredName;
        settings.user = m_loader;
        settings.password = password;
        loader = std::make_unique<db::Session>(settings);
        try {
            // If the login fails, m_loader still holds the role's name; the refusal leads
            // workFinished to discard, and discard drops the role through dropLoader.
            loader->open();
        } catch (const db::Error& e) {
            return QStringLiteral("Роль %1, созданная для загрузки строк, не смогла подключиться к серверу "
                                  "(разрешите ей вход по паролю в pg_hba.conf):\n%2")
                .arg(m_loader, e.message());
        }
    }
    db::Session& into = loader ? *loader : restored;
    {
        // The transaction is committed only after every block has gone in; returning early for a
        // cancel or a refused row skips the commit.
        db::Transaction transaction(into);
        for (const RowBlock* block : std::as_const(blocks)) {
            QStringList columns;
            for (const QString& column : block->columns)
                columns << quoteIdentifier(column);
            const QString copy = QStringLiteral("COPY korvel.%1 (%2) FROM STDIN")
                                     .arg(quoteIdentifier(block->table), columns.join(QStringLiteral(", ")));
            BlockReader reader(text, *block);
            QByteArray rows;
            qint64 first = 0;
            while (reader.next(kBatchRows, rows, first)) {
                if (cancelRequested())
                    return cancelledText();
                try {
                    into.copyIn(copy, rows);
                } catch (const db::Error& e) {
                    const QRegularExpressionMatch line = kCopyLine.match(e.message());
                    const QString row = line.hasMatch()
                                            ? QString::number(first + line.captured(1).toLongLong() - 1)
                                            : QStringLiteral("%1–%2").arg(first).arg(first + kBatchRows - 1);
                    return QStringLiteral("Строка %1 таблицы korvel.%2 не подходит для базы программы:\n%3")
                        .arg(row, block->table, e.message());
                }
            }
            say(QStringLiteral("Таблица korvel.%1: строк %2").arg(block->table).arg(block->rows));
        }
        transaction.commit();
    }
    // DROP OWNED BY removes the role's grants in the new database, which DROP ROLE needs first;
    // the login session is closed before either.
    if (loader) {
        loader->close();
        loader.reset();
        restored.exec(QStringLiteral("DROP OWNED BY %1").arg(quoteIdentifier(m_loader)));
        dropLoader();
    }

    for (const QString& table : std::as_const(loaded))
        restored.exec(
            QStringLiteral("alter table korvel.%1 enable trigger user").arg(quoteIdentifier(table)));
    // Re-adding a key checks every loaded row against it, and the first key that fails refuses the
    // restore with the server's message.
    for (const ForeignKey& key : std::as_const(keys)) {
        try {
            restored.exec(QStringLiteral("alter table %1 add constraint %2 %3")
                              .arg(key.table, key.name, key.definition));
        } catch (const db::Error& e) {
            return QStringLiteral("Строки таблицы %1 ссылаются на то, чего в файле нет (ключ %2):\n%3")
                .arg(key.table, key.name, e.message());
        }
    }
    // Sequences are set only after all rows are in, so values that COPY drew from them are
    // overwritten by the file's.
    for (const SequenceValue& sequence : std::as_const(m_found.sequences)) {
        if (restored.read(kSequenceSql, {{QStringLiteral("name"), sequence.name}}).rowCount() == 0)
            continue;
        restored.exec(kSetvalSql,
                      {{QStringLiteral("name"), QStringLiteral("korvel.") + quoteIdentifier(sequence.name)},
                       {QStringLiteral("value"), sequence.value},
                       {QStringLiteral("called"), sequence.called}});
    }
    return QString();
}

// Loads the foreign schema's blocks into all-text tables of the same schema name in the new
// database. RegisterAdoption then builds the program's register from them, and the sequences are
// moved forward afterwards.
QString DatabaseRestore::adoptRows(db::Session& restored) {
    say(QStringLiteral("В файле регистр другой программы (схема %1): его строки перенимаются")
            .arg(m_foreignSchema));
    QFile text;
    if (!text.open(m_rows->descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return QStringLiteral("Не удалось прочитать строки базы из файла.");
    // The file's tables as tables of text: a value is only ever data, read by the adoption.
    const QString schema = quoteIdentifier(m_foreignSchema);
    restored.exec(QStringLiteral("create schema if not exists %1").arg(schema));
    for (const RowBlock& block : std::as_const(m_found.blocks)) {
        // A block with no column list cannot be given a table of the same columns, so it is
        // skipped together with those of other schemas.
        if (block.schema != m_foreignSchema || block.columns.isEmpty()) {
            say(QStringLiteral("Строки «%1» не из регистра и не восстановлены (%2)")
                    .arg(block.heading)
                    .arg(block.rows));
            continue;
        }
        QStringList columns, names;
        for (const QString& column : block.columns) {
            columns << quoteIdentifier(column) + QStringLiteral(" text");
            names << quoteIdentifier(column);
        }
        const QString table = schema + QLatin1Char('.') + quoteIdentifier(block.table);
        restored.exec(QStringLiteral("create table %1 (%2)").arg(table, columns.join(QStringLiteral(", "))));
        const QString copy =
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, names.join(QStringLiteral(", ")));
        BlockReader reader(text, block);
        QByteArray rows;
        qint64 first = 0;
        while (reader.next(kBatchRows, rows, first)) {
            if (cancelRequested())
                return cancelledText();
            restored.copyIn(copy, rows);
        }
    }
    setup::RegisterAdoption adoption(restored,
                                     {[](const QString& s) { return payments::sql::createArchiveTable(s); },
                                      [](const QString& s) { return payments::sql::createArchiveView(s); },
                                      payments::sql::kListArchive});
    // Tells the adoption that the staged columns are all text.
    adoption.setRowsAsText(true);
    adoption.setNullMoneyAsZero(m_nullMoneyAsZero);
    adoption.setSchema(m_foreignSchema);
    adoption.setStepListener([this](const QString& step) { say(step); });
    try {
        const setup::AdoptionPlan plan = adoption.adopt();
        if (!plan.keptIn.isEmpty())
            say(QStringLiteral("Строки файла как они были: схема %1").arg(plan.keptIn));
    } catch (const setup::AdoptionRefused& e) {
        return QStringLiteral(
                   "В файле %1 нет базы программы (схемы korvel с её версией), а есть регистр другой "
                   "программы, и перенять его строки нельзя:\n\n%2")
            .arg(m_file, e.plan().text());
    }
    // The sequences go on where the file's went, when that is further than the keys.
    for (const SequenceValue& sequence : std::as_const(m_found.sequences)) {
        if (restored.read(kSequenceSql, {{QStringLiteral("name"), sequence.name}}).rowCount() == 0)
            continue;
        const QString name = QStringLiteral("korvel.") + quoteIdentifier(sequence.name);
        if (restored.read(QStringLiteral("select last_value from %1").arg(name)).scalar().toLongLong() <
            sequence.value)
            restored.exec(kSetvalSql, {{QStringLiteral("name"), name},
                                       {QStringLiteral("value"), sequence.value},
                                       {QStringLiteral("called"), sequence.called}});
    }
    return QString();
}

// The name is cleared only when the drop succeeds, so a failed drop keeps it for the message and
// for a later try.
void DatabaseRestore::dropLoader() {
    if (m_loader.isEmpty() || !m_admin)
        return;
    if (m_admin->execIgnoringErrors(QStringLiteral("DROP ROLE IF EXISTS %1").arg(quoteIdentifier(m_loader))))
        m_loader.clear();
    else
        say(QStringLiteral("Не удалось удалить роль %1, под которой шло восстановление: удалите её вручную.")
                .arg(m_loader));
}

// Brings the schema from the file's version up to the newest, limits PUBLIC, then grants the
// operator groups.
void DatabaseRestore::prepareRestored(db::Session& session) {
    for (const QString& step : setup::SchemaInstaller(session).upgrade())
        say(QStringLiteral("Применён шаг схемы %1").arg(step));
    setup::OperatorRole::restrictPublic(session);
    // The operators' groups: those that use the database now, those the file names, and the
    // usual one, as far as this server has them.
    QStringList candidates = m_previousGroups + m_fileGroups;
    candidates << setup::OperatorRole::kDefaultGroup;
    candidates.removeDuplicates();
    m_grantedGroups.clear();
    // A candidate is granted only when its name passes isValidName and the server has it as a role
    // that cannot log in and is not a superuser.
    for (const QString& group : std::as_const(candidates)) {
        if (!setup::OperatorRole::isValidName(group) ||
            m_admin->read(kGroupRoleSql, {{QStringLiteral("name"), group}}).rowCount() == 0)
            continue;
        setup::OperatorRole::grant(session, group);
        m_grantedGroups << group;
        say(QStringLiteral("Права группы операторов %1 выданы").arg(group));
    }
}

// Revokes every grant of CONNECT and TEMPORARY other than the owner's. acldefault stands in for a
// database without its own grants, so PUBLIC's default right is revoked too.
void DatabaseRestore::closePrevious() {
    // The kept copy holds the register as it was, passwords included: no operator reaches it.
    const db::Result connectors = m_admin->read(kConnectorsSql, {{QStringLiteral("name"), m_previousName}});
    for (int i = 0; i < connectors.rowCount(); ++i)
        m_admin->exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM %2")
                          .arg(quoteIdentifier(m_previousName), connectors.text(i, 0)));
}

// The prefix query finds candidates, and the pattern keeps only names of exactly the shape this
// class makes, such as "<target>_restore_" followed by 8 digits, "_" and 6 digits.
void DatabaseRestore::removeLeftovers() {
    // "<target>_restore_<yyyymmdd_hhmmss>" of a restore that was killed or cut off; one with a
    // session (a restore running now) is not ours to touch.
    const QRegularExpression leftover(
        QStringLiteral("^%1_restore_\\d{8}_\\d{6}$").arg(QRegularExpression::escape(m_target.database)));
    const QString prefix = m_target.database + QStringLiteral("_restore_");
    const db::Result names = m_admin->read(kNamesWithPrefixSql, {{QStringLiteral("prefix"), prefix}});
    for (int i = 0; i < names.rowCount(); ++i) {
        const QString name = names.text(i, 0);
        if (!leftover.match(name).hasMatch() || name == m_restoredName)
            continue;
        if (m_admin->read(kAnySessionsSql, {{QStringLiteral("name"), name}}).scalar().toInt() > 0)
            continue;
        if (m_admin->execIgnoringErrors(QStringLiteral("DROP DATABASE %1").arg(quoteIdentifier(name)))) {
            // The role that run loaded as, when it was a superuser's.
            m_admin->execIgnoringErrors(QStringLiteral("DROP ROLE IF EXISTS %1").arg(quoteIdentifier(name)));
            say(QStringLiteral("Удалена база %1, оставшаяся от прерванного восстановления").arg(name));
        } else
            say(QStringLiteral("Не удалось удалить базу %1, оставшуюся от прерванного восстановления")
                    .arg(name));
    }
}

// buildRegister runs off the job's thread; it reports only through m_refusal, which workFinished
// reads.
void DatabaseRestore::restoreIntoNewDatabase() {
    m_refusal.clear();
    // Building the register and loading the rows take a while: the job's thread goes on meanwhile.
    runWork([this] { m_refusal = buildRegister(); });
}

// An empty m_refusal means the new database is ready, and only the renames remain.
void DatabaseRestore::workFinished() {
    if (!m_refusal.isEmpty()) {
        discard();
        fail(m_refusal);
        return;
    }
    swapNames();
}

// Runs off the job's thread and returns a refusal text, or an empty string when the new database
// is complete.
QString DatabaseRestore::buildRegister() {
    int version = 0;
    if (const QString refusal = refusalOfVersion(version); !refusal.isEmpty())
        return refusal;
    // Someone may have come meanwhile: the renames would be refused at the end anyway.
    m_previousGroups = groupsOfTarget();
    // The new database is made like the one it replaces (encoding and locale), from template0.
    const db::Result current = m_admin->read(kDatabaseSql, {{QStringLiteral("name"), m_target.database}});
    // template0 allows an encoding and locale that differ from template1's. When the target does
    // not exist, the server's defaults are used.
    QString create =
        QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(quoteIdentifier(m_restoredName));
    if (current.rowCount() == 1)
        create += QStringLiteral(" ENCODING %1 LC_COLLATE %2 LC_CTYPE %3")
                      .arg(quoteLiteral(current.text(0, 0)), quoteLiteral(current.text(0, 1)),
                           quoteLiteral(current.text(0, 2)));
    m_admin->exec(create);
    // The flag is set right after creation, so every later refusal leads discard to drop this
    // database.
    m_madeDatabase = true;
    say(QStringLiteral("Восстановление в новую базу %1").arg(m_restoredName));
    db::ConnectionSettings settings = m_connected;
    settings.database = m_restoredName;
    db::Session restored(settings);
    restored.open();
    const QString untouched =
        QStringLiteral("Файл %1 не восстановлен. База %2 не изменена.\n\n").arg(m_file, m_target.database);
    if (!m_foreignSchema.isEmpty()) {
        if (const QString refusal = adoptRows(restored); !refusal.isEmpty())
            return untouched + refusal;
    } else {
        // The schema is built at the file's version so that the rows fit its tables;
        // prepareRestored later upgrades it to the newest.
        setup::SchemaInstaller(restored).upgrade(version);
        say(QStringLiteral("Схема программы создана в версии %1, как в файле").arg(version));
        if (const QString refusal = loadRows(restored, version); !refusal.isEmpty())
            return untouched + refusal;
    }
    try {
        prepareRestored(restored);
    } catch (const db::Error& e) {
        // A later step refuses rows its checks do not let in, naming them.
        return untouched + e.message();
    }
    return QString();
}

// Puts the restored database under the target's name and keeps the old one under m_previousName.
// When there is no target, only the second rename runs.
void DatabaseRestore::swapNames() {
    const bool exists =
        m_admin->read(kDatabaseSql, {{QStringLiteral("name"), m_target.database}}).rowCount() == 1;
    try {
        db::Transaction transaction(*m_admin);
        if (exists)
            m_admin->exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                              .arg(quoteIdentifier(m_target.database), quoteIdentifier(m_previousName)));
        m_admin->exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                          .arg(quoteIdentifier(m_restoredName), quoteIdentifier(m_target.database)));
        transaction.commit();
    } catch (const db::Error& e) {
        // Both databases stay: the restored copy is whole, and the target is as it was.
        m_madeDatabase = false;
        const QString reason =
            e.sqlState() == QLatin1String("55006")
                ? QStringLiteral("Пока шло восстановление, к базе %1 подключились другие сеансы, и "
                                 "переименовать её нельзя.")
                      .arg(m_target.database)
                : QStringLiteral("Переименовать базы не удалось.");
        fail(QStringLiteral("%1\nБаза %2 осталась прежней; восстановленная копия сохранена как база %3.\n"
                            "Закройте программу на всех рабочих местах и повторите восстановление.\n\n%4")
                 .arg(reason, m_target.database, m_restoredName, e.message()));
        return;
    }
    // From here on the new database bears the target's name, and discard must never drop it.
    m_madeDatabase = false;
    m_passwordFile.reset();
    m_rows.reset();
    m_keptPrevious = exists;
    QString text = QStringLiteral("База %1 восстановлена из файла %2.").arg(m_target.database, m_file);
    if (exists) {
        closePrevious();
        text +=
            QStringLiteral("\nПрежняя база сохранена как %1; операторам она недоступна. Когда она станет не "
                           "нужна, удалите её от имени администратора командой\n  dropdb %1")
                .arg(m_previousName);
    }
    text += m_grantedGroups.isEmpty()
                ? QStringLiteral("\nГрупп операторов на этом сервере нет: создайте роли операторов командой\n"
                                 "  korvelctl init-db --operator ИМЯ --database %1")
                      .arg(m_target.database)
                : QStringLiteral("\nПрава операторов выданы группам: %1.")
                      .arg(m_grantedGroups.join(QStringLiteral(", ")));
    succeed(text);
}

// Always releases the password file and the rows file. A database is dropped only when this run
// made it and the names were never swapped.
void DatabaseRestore::discard() {
    m_passwordFile.reset();
    m_rows.reset();
    if (!m_madeDatabase || !m_admin)
        return;
    m_madeDatabase = false;
    // Only the database this run made; FORCE ends a pg_restore backend still going away.
    if (!m_admin->execIgnoringErrors(
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdentifier(m_restoredName))))
        say(QStringLiteral("Не удалось удалить незавершённую базу %1: удалите её вручную.")
                .arg(m_restoredName));
    // Runs even when the drop failed, so the loader role does not outlive the run.
    dropLoader();
}

// Returns no groups when the target does not exist or cannot be opened; otherwise it returns the
// operator groups that use the target now.
QStringList DatabaseRestore::groupsOfTarget() {
    if (m_admin->read(kDatabaseSql, {{QStringLiteral("name"), m_target.database}}).rowCount() == 0)
        return {};
    db::ConnectionSettings target = m_admin->connectedSettings();
    target.database = m_target.database;
    try {
        db::Session session(target);
        session.open();
        return setup::OperatorRole::groupsOf(session);
    } catch (const db::Error&) {
        return {}; // a database without the schema, or one that cannot be opened: no groups to keep
    }
}

QString DatabaseRestore::cancelledText() const {
    return QStringLiteral("Восстановление базы %1 отменено; база не изменена.").arg(m_target.database);
}

} // namespace backup
