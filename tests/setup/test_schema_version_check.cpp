// A register one schema step behind the program, or one step ahead: the programs say what to do
// instead of failing later on what the register lacks.
#include "platform/db/session.h"
#include "setup/schema_installer.h"
#include "setup/schema_version_check.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"

#include <QScopeGuard>
#include <QtTest>

using setup::SchemaInstaller;
using setup::SchemaVersionCheck;

class TestSchemaVersionCheck : public QObject {
    Q_OBJECT
private slots:
    void current() {
        testsupport::TestDatabase db;
        auto s = db.connect();
        QCOMPARE(SchemaVersionCheck::of(*s).state, SchemaVersionCheck::State::Current);
        QCOMPARE(SchemaVersionCheck::refusal(*s, db.name()), QString());
    }

    void otherVersion_data() {
        QTest::addColumn<bool>("behind");
        QTest::addColumn<QString>("said");  // DB: the database
        QTest::addColumn<int>("afterInit"); // the command's status after init-db
        QTest::newRow("one step behind") << true << "korvelctl init-db --database DB" << 0;
        QTest::newRow("one step ahead") << false << "Нужна программа версии 9.9.9 или новее" << 1;
    }
    // The core's text, and korvelctl saying it for a command on the register; init-db brings the
    // register up to date, or leaves a newer one alone.
    void otherVersion() {
        QFETCH(bool, behind);
        QFETCH(QString, said);
        QFETCH(int, afterInit);
        testsupport::TestDatabase holder;
        auto admin = holder.connect();
        const QString name = holder.name() + QStringLiteral("_v");
        admin->exec("set client_min_messages = warning");
        admin->exec(QStringLiteral("drop database if exists %1").arg(name));
        admin->exec(QStringLiteral("create database %1").arg(name));
        const auto drop = qScopeGuard(
            [&] { admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(name)); });
        said.replace(QLatin1String("DB"), name);
        {
            db::ConnectionSettings settings = holder.settings();
            settings.database = name;
            db::Session s(settings);
            s.open();
            const int latest = SchemaInstaller::latestVersion();
            SchemaInstaller(s).upgrade(behind ? latest - 1 : latest);
            if (!behind)
                s.exec(
                    "insert into korvel.schema_version (version, name, program) values (:v, '999_next.sql', "
                    "'9.9.9')",
                    {{"v", latest + 1}});
            const SchemaVersionCheck::Finding found = SchemaVersionCheck::of(s);
            QCOMPARE(found.state,
                     behind ? SchemaVersionCheck::State::Older : SchemaVersionCheck::State::Newer);
            QVERIFY2(SchemaVersionCheck::text(found, name).contains(said),
                     qPrintable(SchemaVersionCheck::text(found, name)));
        }
        const QStringList debtors{"debtors", "--database", name};
        testsupport::KorvelctlRun r = testsupport::korvelctl(debtors);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        QCOMPARE(testsupport::korvelctl({"init-db", "--database", name}).status, afterInit);
        r = testsupport::korvelctl(debtors);
        QCOMPARE(r.status, afterInit);
    }
};

QTEST_GUILESS_MAIN(TestSchemaVersionCheck)
#include "test_schema_version_check.moc"
