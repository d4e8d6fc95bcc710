// The command registry: one action per command, disabled until registered, one registration per
// command, and failures of a handler kept out of Qt's signal dispatch.
#include "platform/db/error.h"
#include "shell/base/command_map.h"
#include "shell/base/command_registry.h"

#include <QAction>
#include <QtTest>
#include <stdexcept>

using shell::CommandId;
using shell::CommandMap;
using shell::CommandRegistry;

class TestCommandRegistry : public QObject {
    Q_OBJECT

private slots:
    // Each id has places in the map and one action named and captioned after its first place
    // (the caption shows as it is, an access key marked in it);
    // every place names a known id.
    void everyIdHasPlacesAndOneAction() {
        CommandRegistry registry;
        QSet<QAction*> actions;
        for (CommandId id : shell::allCommandIds()) {
            const QVector<shell::CommandPlacement> places = CommandMap::placementsOf(id);
            QVERIFY2(!places.isEmpty(), qPrintable(shell::commandName(id)));
            QAction* action = registry.action(id);
            QCOMPARE(action->objectName(), places.first().objectName);
            QCOMPARE(CommandMap::withoutAccessKey(action->text()), places.first().caption);
            QVERIFY(!action->isEnabled());
            actions.insert(action);
        }
        QCOMPARE(actions.size(), shell::kCommandCount);
        QSet<QString> names;
        for (const shell::CommandPlacement& p : CommandMap::all()) {
            QVERIFY(int(p.id) >= 0 && int(p.id) < shell::kCommandCount);
            QVERIFY2(!names.contains(p.objectName), qPrintable(p.objectName));
            names.insert(p.objectName);
        }
    }

    void registrationEnablesAndTriggerRunsOnce() {
        CommandRegistry registry;
        int runs = 0;
        QVERIFY(!registry.run(CommandId::Cities));
        registry.add(CommandId::Cities, [&runs] { ++runs; });
        QVERIFY(registry.has(CommandId::Cities));
        QVERIFY(!registry.has(CommandId::Streets));
        QVERIFY(registry.action(CommandId::Cities)->isEnabled());
        QCOMPARE(registry.registered(), QList<CommandId>{CommandId::Cities});
        registry.action(CommandId::Cities)->trigger();
        QCOMPARE(runs, 1);
        QVERIFY(registry.run(CommandId::Cities));
        QCOMPARE(runs, 2);
    }

    // A second registration of an id is refused and leaves the first handler in place.
    void secondRegistrationIsAnError() {
        CommandRegistry registry;
        QString ran;
        registry.add(CommandId::Settings, [&ran] { ran = QStringLiteral("first"); });
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 registry.add(CommandId::Settings, [&ran] { ran = "second"; }));
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 registry.add(CommandId::Streets, CommandRegistry::Handler()));
        registry.run(CommandId::Settings);
        QCOMPARE(ran, QStringLiteral("first"));
    }

    // A failure the handler did not answer reaches the failure handler, not the event loop;
    // a direct run passes it to the caller.
    void failureOfTriggeredCommandIsReported_data() {
        QTest::addColumn<bool>("database");
        QTest::newRow("server failure") << true;
        QTest::newRow("other failure") << false;
    }
    void failureOfTriggeredCommandIsReported() {
        QFETCH(bool, database);
        CommandRegistry registry;
        QStringList shown;
        registry.setFailureHandler([&shown](const QString& text) { shown << text; });
        registry.add(CommandId::Refresh, [database] {
            if (database)
                throw db::Error(QStringLiteral("нет соединения с сервером"));
            throw std::runtime_error("сбой");
        });
        registry.action(CommandId::Refresh)->trigger();
        QCOMPARE(shown, QStringList{database ? QStringLiteral("нет соединения с сервером")
                                             : QStringLiteral("сбой")});
        QVERIFY_THROWS_EXCEPTION(std::exception, registry.run(CommandId::Refresh));
    }
};

QTEST_MAIN(TestCommandRegistry)
#include "test_command_registry.moc"
