#include "setup/schema_installer.h"

#include "platform/cli/version.h"
#include "platform/db/session.h"

#include <QDir>
#include <QFile>

namespace setup {

namespace {

const QString kHasProgramColumn = QStringLiteral(
    "select exists (select 1 from pg_attribute where attrelid = 'korvel.schema_version'::regclass "
    "and attname = 'program' and not attisdropped)");

} // namespace

int SchemaInstaller::scriptNumber(const QString& name) {
    return name.section(QLatin1Char('_'), 0, 0).toInt();
}

int SchemaInstaller::latestVersion() {
    const QStringList all = scripts();
    return all.isEmpty() ? 0 : scriptNumber(all.last());
}

SchemaInstaller::SchemaInstaller(db::Session& session) : m_session(session) {}

QStringList SchemaInstaller::scripts() {
    QStringList names = QDir(QStringLiteral(":/schema")).entryList({QStringLiteral("*.sql")}, QDir::Files);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return scriptNumber(a) < scriptNumber(b); });
    return names;
}

int SchemaInstaller::currentVersion() {
    const bool exists =
        m_session.read(QStringLiteral("select to_regclass('korvel.schema_version') is not null"))
            .scalar()
            .toBool();
    if (!exists)
        return 0;
    return int(m_session.read(QStringLiteral("select coalesce(max(version), 0) from korvel.schema_version"))
                   .scalar()
                   .toLongLong());
}

QStringList SchemaInstaller::upgrade(int upTo) {
    QStringList applied;
    // A schema that is up to date is left without a statement that needs the right to create:
    // an operator role may run what calls the installer (generate) on it.
    const QStringList all = scripts();
    int wanted = 0;
    for (const QString& name : all)
        if (scriptNumber(name) <= upTo)
            wanted = qMax(wanted, scriptNumber(name));
    if (currentVersion() >= wanted)
        return applied;
    m_session.exec(QStringLiteral("create schema if not exists korvel"));
    m_session.exec(QStringLiteral("create table if not exists korvel.schema_version ("
                                  " version integer primary key,"
                                  " name text not null,"
                                  " applied_at timestamp not null default now())"));
    for (const QString& name : all) {
        const int number = scriptNumber(name);
        if (number > upTo)
            break;
        db::Transaction tx(m_session);
        // Two installers started at once wait for each other here.
        m_session.exec(QStringLiteral("lock table korvel.schema_version in exclusive mode"));
        if (number <= currentVersion())
            continue;
        QFile f(QStringLiteral(":/schema/") + name);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read built-in script " + name.toStdString());
        m_session.execScript(QString::fromUtf8(f.readAll()));
        m_session.exec(QStringLiteral("insert into korvel.schema_version(version, name) values (:v, :n)"),
                       {{QStringLiteral("v"), number}, {QStringLiteral("n"), name}});
        // Since the register records it, which program applied the step: a program too old for
        // the register names the version it needs from it.
        if (m_session.exec(kHasProgramColumn).scalar().toBool())
            m_session.exec(
                QStringLiteral(
                    "update korvel.schema_version set program = cast(:p as text) where version = :v"),
                {{QStringLiteral("p"), cli::version()}, {QStringLiteral("v"), number}});
        tx.commit();
        applied << name;
    }
    return applied;
}

} // namespace setup
