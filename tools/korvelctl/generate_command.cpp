// korvelctl generate: a synthetic register of N subscribers in a database, created when missing.
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "setup/schema_installer.h"
#include "tools/korvelctl/commands.h"
#include "tools/sample_register/synthetic_register.h"

#include <QElapsedTimer>
#include <QTextStream>

namespace korvelctl {

int runGenerate(const QStringList& args) {
    ArgumentReader a(
        args, {QStringLiteral("--subscribers"), QStringLiteral("--seed"), QStringLiteral("--months")}, {});
    if (!a.ok())
        return usageError(a.error());
    // Unlike the other commands there is no default database: the name must be given, since a
    // database may be created under it.
    const QString database = a.value(QStringLiteral("--database"));
    if (database.isEmpty())
        return usageError(QStringLiteral("generate needs --database NAME (the register is written there)"));
    const QString countText = a.value(QStringLiteral("--subscribers"));
    if (countText.isEmpty())
        return usageError(QStringLiteral("generate needs --subscribers N"));
    bool ok = false;
    // toInt fails on anything but a whole number, and the count must be at least 1.
    const int count = countText.toInt(&ok);
    if (!ok || count < 1)
        return usageError(
            QStringLiteral("--subscribers must be a positive whole number, not \"%1\"").arg(countText));
    sample::SyntheticRegister::Options options;
    options.subscribers = count;
    const QString seedText = a.value(QStringLiteral("--seed"));
    if (!seedText.isEmpty()) {
        // Without --seed, options.seed keeps the generator's default.
        options.seed = seedText.toUInt(&ok);
        if (!ok)
            return usageError(QStringLiteral("--seed must be a whole number, not \"%1\"").arg(seedText));
    }
    const QString monthsText = a.value(QStringLiteral("--months"));
    if (!monthsText.isEmpty()) {
        options.months = monthsText.toInt(&ok);
        // 0 months is allowed; the upper bound is kMaxMonths.
        if (!ok || options.months < 0 || options.months > sample::SyntheticRegister::kMaxMonths)
            return usageError(QStringLiteral("--months must be a whole number from 0 to %1, not \"%2\"")
                                  .arg(sample::SyntheticRegister::kMaxMonths)
                                  .arg(monthsText));
    }
    db::ConnectionSettings adminSettings;
    // The check for the target database and its creation go through the maintenance database,
    // since the target may not exist yet.
    adminSettings.database = QStringLiteral("postgres");
    db::Session admin(adminSettings);
    try {
        admin.open();
    } catch (const db::Error& e) {
        // The maintenance database is not the register's: a ~/.pgpass line naming only the
        // register's database gives no password for it.
        return failure(
            QStringLiteral("cannot connect to the server's maintenance database postgres (a ~/.pgpass "
                           "line for it has * for the database): %1")
                .arg(e.message()));
    }
    // Here the name can be bound as a parameter, because it is compared as a value.
    if (!admin
             .exec(QStringLiteral("select exists (select 1 from pg_database where datname = :name)"),
                   {{QStringLiteral("name"), database}})
             .scalar()
             .toBool()) {
        // An identifier cannot be bound; quote it as the server would.
        const QString quoted =
            admin.exec(QStringLiteral("select quote_ident(:name)"), {{QStringLiteral("name"), database}})
                .scalar()
                .toString();
        admin.exec(QStringLiteral("create database ") + quoted);
        QTextStream(stdout) << "created database " << database << "\n";
    }
    // The admin session is closed before the register's database is opened.
    admin.close();

    db::Session session(database);
    session.open();
    // The schema is installed or upgraded before the emptiness check, so a newly created database
    // gets its tables first.
    setup::SchemaInstaller(session).upgrade();
    sample::SyntheticRegister generator(session);
    // An existing register is not overwritten; the command ends with status 1.
    if (generator.registerExists())
        return failure(
            QStringLiteral("database %1 already holds a register; generate fills only an empty one")
                .arg(database));
    QElapsedTimer timer;
    timer.start();
    const auto sum = generator.fill(options);
    QTextStream(stdout) << "generated in " << database << ": " << sum.cities << " cities, " << sum.streets
                        << " streets, " << sum.entrances << " entrances, " << sum.subscribers
                        << " subscribers, " << sum.payments << " payments";
    // The archive part is printed only when monthly archives were made.
    if (sum.archives > 0)
        QTextStream(stdout) << ", " << sum.archivedPayments << " of them in " << sum.archives
                            << " monthly archives";
    // The time covers only fill(), not creating the database or installing the schema.
    QTextStream(stdout) << " (" << timer.elapsed() << " ms)\n";
    return 0;
}

} // namespace korvelctl
