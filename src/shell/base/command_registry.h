// What each command does, registered by the subsystems that own the windows, and its one QAction.
#pragma once

#include "shell/base/command_id.h"

#include <QObject>
#include <QVector>
#include <functional>

class QAction;

namespace shell {

// Holds one QAction per command id, shared by every place of the command (menu item, context-menu
// item, tool button): its text (with its access key) and objectName come from the command's first
// place in the map; its icon and shortcut are the command's own.
// An action is disabled until a subsystem registers the command's handler, so nothing pretends
// to work before its window exists. Triggering the action runs the handler; a failure the
// handler did not answer goes to the failure handler (the main window shows it as "Ошибка").
class CommandRegistry : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using FailureHandler = std::function<void(const QString& message)>;

    explicit CommandRegistry(QObject* parent = nullptr);
    ~CommandRegistry() override;

    // Registers what the command does and enables its action. Registering an id a second time
    // is a programming error: std::logic_error naming the command.
    void add(CommandId id, Handler handler);
    bool has(CommandId id) const;
    // Ids with a handler, in declaration order.
    QList<CommandId> registered() const;

    // Runs the handler; false when the command has none. A failure propagates to the caller.
    bool run(CommandId id) const;

    // The command's one action.
    QAction* action(CommandId id) const;

    void setFailureHandler(FailureHandler handler) { m_failure = std::move(handler); }

private:
    void trigger(CommandId id);
    void reportFailure(const QString& message);

    QVector<Handler> m_handlers; // by id; empty: none
    QVector<QAction*> m_actions; // by id
    FailureHandler m_failure;
};

} // namespace shell
