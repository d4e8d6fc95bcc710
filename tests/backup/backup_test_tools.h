// What the backup tests share: a small register to copy, its rows to compare, and the databases
// a test makes besides its own, dropped at the end.
#pragma once

#include "backup/core/pg_tools.h"
#include "backup/core/tool_job.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "tests/support/test_database.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace backuptest {

// Starts the job and turns the test's event loop until it has ended.
inline backup::JobResult runToEnd(backup::ToolJob& job) {
    QEventLoop loop;
    QObject::connect(&job, &backup::ToolJob::finished, &loop, &QEventLoop::quit);
    job.start();
    if (job.isRunning())
        loop.exec();
    return job.result();
}
inline backup::JobResult runToEnd(backup::ToolJob&& job) {
    return runToEnd(job);
}

// Tables whose rows make the register: addresses, subscribers and their payments.
inline const QStringList kRegisterTables{QStringLiteral("gorod"), QStringLiteral("street"),
                                         QStringLiteral("podezd"), QStringLiteral("abonenti"),
                                         QStringLiteral("oplata")};

// Every row of the register tables as text, in key order.
inline QStringList registerRows(db::Session& session) {
    QStringList rows;
    for (const QString& table : kRegisterTables) {
        const db::Result r =
            session.read(QStringLiteral("select t::text from korvel.%1 t order by 1").arg(table));
        for (int i = 0; i < r.rowCount(); ++i)
            rows << table + QStringLiteral(": ") + r.text(i, 0);
    }
    return rows;
}

// Two subscribers of one entrance, with payments, the second with a name in quotes.
inline void fillRegister(db::Session& session) {
    using namespace testsupport::literals;
    testsupport::Fixture f(session);
    const auto place = f.place(250.5_rub);
    auto first = testsupport::Fixture::subscriberIn(place);
    first.summa = 1200.15_rub;
    first.dolg = 33.33_rub;
    const qint64 a = f.subscriber(first);
    auto second = testsupport::Fixture::subscriberIn(place);
    second.apartment = 2;
    second.fio = QStringLiteral("О'НИЛ «ПЕТРОВ» П.П.");
    const qint64 b = f.subscriber(second);
    f.payment(a, QDate(2026, 1, 15), 600.10_rub);
    f.payment(a, QDate(2026, 2, 15), 600.05_rub, QStringLiteral("Банк"));
    f.payment(b, QDate(2026, 2, 20), 0.01_rub);
}

inline db::ConnectionSettings settingsFor(const QString& database) {
    db::ConnectionSettings s;
    s.database = database;
    return s;
}

inline std::unique_ptr<db::Session> connectTo(const QString& database) {
    auto s = std::make_unique<db::Session>(settingsFor(database));
    s->open();
    return s;
}

inline std::unique_ptr<db::Session> maintenance() {
    return connectTo(QStringLiteral("postgres"));
}

// A copy of the whole database made with pg_dump as anyone could make it (the program's own backup
// copies only its schema): what a restore must judge, whatever the file holds. Empty when made,
// else what pg_dump said.
inline QString dumpWholeDatabase(const QString& database, const QString& file) {
    const int major = backup::serverMajorVersion(*maintenance());
    const backup::PgTool tool =
        backup::findTool(QStringLiteral("pg_dump"), major, backup::serverToolDirectories(major));
    QProcess dump;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGSERVICE"), QStringLiteral("korvel")); // the tests' cluster
    dump.setProcessEnvironment(environment);
    dump.start(tool.program, {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                              QStringLiteral("--file=") + file, backup::databaseArgument(database)});
    if (!dump.waitForFinished(-1) || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0)
        return QStringLiteral("pg_dump: ") + QString::fromUtf8(dump.readAllStandardError()) +
               dump.errorString();
    return {};
}

inline QStringList databasesLike(const QString& prefix) {
    const db::Result r = maintenance()->read(
        QStringLiteral("select datname from pg_database where starts_with(datname, :p) order by 1"),
        {{QStringLiteral("p"), prefix}});
    QStringList names;
    for (int i = 0; i < r.rowCount(); ++i)
        names << r.text(i, 0);
    return names;
}

// Drops, when it goes, every database whose name begins with one of the prefixes (the names
// a restore makes from the target's name), whatever a failed test left.
class DatabasesToDrop {
public:
    explicit DatabasesToDrop(QStringList prefixes) : m_prefixes(std::move(prefixes)) {}
    ~DatabasesToDrop() {
        try {
            auto admin = maintenance();
            for (const QString& prefix : std::as_const(m_prefixes))
                for (const QString& name : databasesLike(prefix))
                    admin->execIgnoringErrors(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                                  .arg(backup::quoteIdentifier(name)));
        } catch (const db::Error& e) {
            qWarning("could not drop the databases of the test: %s", qPrintable(e.message()));
        }
    }
    DatabasesToDrop(const DatabasesToDrop&) = delete;
    DatabasesToDrop& operator=(const DatabasesToDrop&) = delete;

private:
    QStringList m_prefixes;
};

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

} // namespace backuptest
