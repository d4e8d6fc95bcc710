#include "backup/core/database_restore.h"

#include "backup/core/dump_screening.h"
#include "backup/core/pg_tools.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "setup/operator_role.h"
#include "setup/schema_installer.h"

#include <QFileInfo>
#include <QProcess>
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
const QString kDatabaseSql = QStringLiteral(
    "select pg_encoding_to_char(encoding), datcollate, datctype from pg_database where datname = :name");

const QString kNamesWithPrefixSql = QStringLiteral(
    "select datname from pg_database where left(datname, length(:prefix)) = :prefix order by 1");
const QString kAnySessionsSql =
    QStringLiteral("select count(*) from pg_stat_activity where datname = :name and pid <> pg_backend_pid()");
const QString kRestoredSchemaSql = QStringLiteral(
    "select to_regnamespace('korvel') is not null, to_regclass('korvel.schema_version') is not null");
const QString kRestoredVersionSql =
    QStringLiteral("select coalesce(max(version), 0) from korvel.schema_version");

// The newest schema step this program knows.
int knownSchemaVersion() {
    return setup::SchemaInstaller::latestVersion();
}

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
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForStarted()) {
        error = p.errorString();
        return std::nullopt;
    }
    QByteArray out;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        out += p.readAllStandardOutput();
    }
    out += p.readAllStandardOutput();
    error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return out;
}

QString stampText(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

} // namespace

DatabaseRestore::DatabaseRestore(db::ConnectionSettings target, QString file, QObject* parent)
    : ToolJob(parent), m_target(std::move(target)), m_file(QFileInfo(file).absoluteFilePath()) {}

DatabaseRestore::~DatabaseRestore() {
    if (isRunning()) {
        stopProcess();
        discard();
    }
}

QString DatabaseRestore::previousNameFor(const QString& database, const QDateTime& moment) {
    return database + QStringLiteral("_before_") + stampText(moment);
}

int DatabaseRestore::otherSessions(db::Session& session, const QString& database) {
    return session.read(kOtherSessionsSql, {{QStringLiteral("name"), database}}).scalar().toInt();
}

void DatabaseRestore::begin() {
    m_madeDatabase = false;
    m_keptPrevious = false;
    m_step = Step::List;
    const QDateTime moment = m_stamp.isValid() ? m_stamp : QDateTime::currentDateTime();
    m_previousName = previousNameFor(m_target.database, moment);
    m_restoredName = m_target.database + QStringLiteral("_restore_") + stampText(moment);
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
    removeLeftovers();
    m_connected = m_admin->connectedSettings();
    try {
        m_passwordFile = std::make_unique<PasswordFile>(m_connected.password);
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

void DatabaseRestore::toolFinished(bool ok) {
    if (m_step == Step::List) {
        if (!ok) {
            fail(
                QStringLiteral("Файл %1 не является резервной копией базы, которую можно восстановить.\n\n%2")
                    .arg(m_file, lastLines()));
            return;
        }
        say(QStringLiteral("Файл проверен: в нём %1 строк оглавления").arg(linesWritten()));
        const QStringList refusals = screenFile();
        if (!refusals.isEmpty()) {
            fail(QStringLiteral(
                     "Файл %1 не восстановлен: в нём есть то, чего программа не создаёт, и ничто из "
                     "него не выполнено. База %2 не изменена.\n\n%3")
                     .arg(m_file, m_target.database, refusals.join(QLatin1Char('\n'))));
            return;
        }
        say(QStringLiteral("Содержимое файла проверено: в нём только объекты программы"));
        restoreIntoNewDatabase();
        return;
    }
    if (!ok) {
        const QString detail = lastLines();
        discard();
        fail(QStringLiteral("Не удалось восстановить базу %1 из файла %2. База %1 не изменена.\n\n%3")
                 .arg(m_target.database, m_file, detail));
        return;
    }
    handOver();
    const QString refusal = refusalOfRestored();
    if (!refusal.isEmpty()) {
        discard();
        fail(refusal);
        return;
    }
    prepareRestored();
    swapNames();
}

QString DatabaseRestore::refusalOfRestored() {
    db::ConnectionSettings restored = m_admin->connectedSettings();
    restored.database = m_restoredName;
    db::Session session(restored);
    session.open();
    const db::Result schema = session.read(kRestoredSchemaSql);
    const int known = knownSchemaVersion();
    const QString untouched = QStringLiteral("База %1 не изменена.").arg(m_target.database);
    if (!schema.value(0, 0).toBool() || !schema.value(0, 1).toBool())
        return QStringLiteral(
                   "В файле %1 нет базы программы (схемы korvel с её версией): это резервная копия "
                   "другой базы. %2")
            .arg(m_file, untouched);
    const int version = int(session.read(kRestoredVersionSql).scalar().toLongLong());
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
    const std::optional<QByteArray> script =
        list ? outputOf(m_program, {QStringLiteral("--no-owner"), QStringLiteral("--file=-"), m_file}, env,
                        error)
             : std::nullopt;
    if (!list || !script)
        return {QStringLiteral("файл не прочитан: %1").arg(error)};
    screening.readList(QString::fromUtf8(*list));
    screening.readScript(*script);
    const QStringList refusals = screening.refusals();
    m_fileGroups = QStringList(screening.schemaUsers().cbegin(), screening.schemaUsers().cend());
    return refusals;
}

void DatabaseRestore::handOver() {
    if (m_loader.isEmpty())
        return;
    {
        db::ConnectionSettings restored = m_admin->connectedSettings();
        restored.database = m_restoredName;
        db::Session session(restored);
        session.open();
        // The database and everything in it become the restoring superuser's.
        session.exec(QStringLiteral("REASSIGN OWNED BY %1 TO current_user").arg(quoteIdentifier(m_loader)));
        session.exec(QStringLiteral("DROP OWNED BY %1").arg(quoteIdentifier(m_loader)));
    }
    dropLoader();
}

void DatabaseRestore::dropLoader() {
    if (m_loader.isEmpty() || !m_admin)
        return;
    if (m_admin->execIgnoringErrors(QStringLiteral("DROP ROLE IF EXISTS %1").arg(quoteIdentifier(m_loader))))
        m_loader.clear();
    else
        say(QStringLiteral("Не удалось удалить роль %1, под которой шло восстановление: удалите её вручную.")
                .arg(m_loader));
}

void DatabaseRestore::prepareRestored() {
    db::ConnectionSettings restored = m_admin->connectedSettings();
    restored.database = m_restoredName;
    db::Session session(restored);
    session.open();
    for (const QString& step : setup::SchemaInstaller(session).upgrade())
        say(QStringLiteral("Применён шаг схемы %1").arg(step));
    setup::OperatorRole::restrictPublic(session);
    // The operators' groups: those that use the database now, those the file names, and the
    // usual one, as far as this server has them.
    QStringList candidates = m_previousGroups + m_fileGroups;
    candidates << setup::OperatorRole::kDefaultGroup;
    candidates.removeDuplicates();
    m_grantedGroups.clear();
    for (const QString& group : std::as_const(candidates)) {
        if (!setup::OperatorRole::isValidName(group) ||
            m_admin->read(kGroupRoleSql, {{QStringLiteral("name"), group}}).rowCount() == 0)
            continue;
        setup::OperatorRole::grant(session, group);
        m_grantedGroups << group;
        say(QStringLiteral("Права группы операторов %1 выданы").arg(group));
    }
}

void DatabaseRestore::closePrevious() {
    // The kept copy holds the register as it was, passwords included: no operator reaches it.
    const db::Result connectors = m_admin->read(kConnectorsSql, {{QStringLiteral("name"), m_previousName}});
    for (int i = 0; i < connectors.rowCount(); ++i)
        m_admin->exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM %2")
                          .arg(quoteIdentifier(m_previousName), connectors.text(i, 0)));
}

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

void DatabaseRestore::restoreIntoNewDatabase() {
    const int others = otherSessions(*m_admin, m_target.database);
    if (others > 0) {
        fail(QStringLiteral(
                 "К базе %1 подключено других сеансов: %2.\nВосстанавливать базу можно, только когда "
                 "к ней никто не подключен: закройте программу на всех рабочих местах и повторите.")
                 .arg(m_target.database)
                 .arg(others));
        return;
    }
    m_previousGroups = groupsOfTarget();
    // The new database is made like the one it replaces (encoding and locale), from template0 so
    // that the dump's objects meet nothing of their own.
    const db::Result current = m_admin->read(kDatabaseSql, {{QStringLiteral("name"), m_target.database}});
    QString create =
        QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(quoteIdentifier(m_restoredName));
    if (current.rowCount() == 1)
        create += QStringLiteral(" ENCODING %1 LC_COLLATE %2 LC_CTYPE %3")
                      .arg(quoteLiteral(current.text(0, 0)), quoteLiteral(current.text(0, 1)),
                           quoteLiteral(current.text(0, 2)));
    m_admin->exec(create);
    m_madeDatabase = true;
    m_step = Step::Restore;
    QStringList arguments{QStringLiteral("--verbose"), QStringLiteral("--exit-on-error"),
                          QStringLiteral("--no-password"), QStringLiteral("--no-owner"),
                          QStringLiteral("--no-privileges")};
    // A superuser does not load the file as itself: the statements run as a role of the restore's
    // own that owns the new database and nothing else, so that whatever of the file might have
    // slipped through the reading above can do no more than that role.
    m_loader.clear();
    if (m_admin->read(kSuperuserSql).scalar().toBool()) {
        m_admin->exec(
            QStringLiteral("CREATE ROLE %1 NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION "
                           "NOBYPASSRLS")
                .arg(quoteIdentifier(m_restoredName)));
        m_loader = m_restoredName;
        m_admin->exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2")
                          .arg(quoteIdentifier(m_restoredName), quoteIdentifier(m_loader)));
        arguments << QStringLiteral("--role=") + m_loader;
    }
    say(QStringLiteral("Восстановление в новую базу %1").arg(m_restoredName));
    // No owner and no grants of the file: everything belongs to the role that restores, and the
    // rights are given afterwards by the program itself, to roles this server has.
    arguments << databaseArgument(m_restoredName) << m_file;
    runTool(m_program, arguments, toolEnvironment(m_connected, m_restoredName, *m_passwordFile));
}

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
    m_madeDatabase = false;
    m_passwordFile.reset();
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

void DatabaseRestore::discard() {
    m_passwordFile.reset();
    if (!m_madeDatabase || !m_admin)
        return;
    m_madeDatabase = false;
    // Only the database this run made; FORCE ends a pg_restore backend still going away.
    if (!m_admin->execIgnoringErrors(
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdentifier(m_restoredName))))
        say(QStringLiteral("Не удалось удалить незавершённую базу %1: удалите её вручную.")
                .arg(m_restoredName));
    dropLoader();
}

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
