// The command registry and the commands' actions.
#include "shell/base/command_registry.h"

#include "platform/errors/failure.h"
#include "platform/ui/guarded.h"
#include "shell/base/command_icons.h"
#include "shell/base/command_map.h"

#include <QAction>
#include <stdexcept>

namespace shell {

// Actions are appended in declaration order, so m_actions[int(id)] is the id's action, which add()
// and action() rely on. resize fills m_handlers with empty functions, the "no handler" state.
// Actions are children of the registry and go with it.
CommandRegistry::CommandRegistry(QObject* parent) : QObject(parent) {
    m_handlers.resize(kCommandCount);
    m_actions.reserve(kCommandCount);
    for (CommandId id : allCommandIds()) {
        const CommandPlacement& place = CommandMap::primary(id);
        auto* action = new QAction(commandIcon(id), CommandMap::menuText(place), this);
        action->setObjectName(place.objectName);
        action->setShortcut(CommandMap::shortcut(id));
        action->setEnabled(false);
        // id is captured by value. The signal goes through trigger, not run, so a failure is
        // caught rather than crossing Qt's dispatch.
        connect(action, &QAction::triggered, this, [this, id] { trigger(id); });
        m_actions << action;
    }
}

CommandRegistry::~CommandRegistry() = default;

void CommandRegistry::add(CommandId id, Handler handler) {
    if (!handler)
        throw std::logic_error("empty handler for command " + commandName(id).toStdString());
    // The index is in range because both vectors are sized to kCommandCount.
    Handler& slot = m_handlers[int(id)];
    if (slot)
        throw std::logic_error("command registered twice: " + commandName(id).toStdString());
    slot = std::move(handler);
    m_actions[int(id)]->setEnabled(true);
}

bool CommandRegistry::has(CommandId id) const {
    return bool(m_handlers[int(id)]);
}

QList<CommandId> CommandRegistry::registered() const {
    QList<CommandId> ids;
    for (CommandId id : allCommandIds())
        if (has(id))
            ids << id;
    return ids;
}

// Performs no catching of its own; callers outside trigger must handle what the handler throws.
bool CommandRegistry::run(CommandId id) const {
    const Handler& handler = m_handlers[int(id)];
    if (!handler)
        return false;
    handler();
    return true;
}

QAction* CommandRegistry::action(CommandId id) const {
    return m_actions[int(id)];
}

void CommandRegistry::trigger(CommandId id) {
    // Runs inside Qt's signal dispatch, which no exception may cross.
    try {
        run(id);
    } catch (const errors::Failure& e) {
        reportFailure(ui::failureMessage(e));
    } catch (const std::exception& e) {
        reportFailure(QString::fromStdString(e.what()));
    }
}

// Without a failure handler set, the message only reaches the Qt warning log.
void CommandRegistry::reportFailure(const QString& message) {
    if (m_failure)
        m_failure(message);
    else
        qWarning("%s", qPrintable(message));
}

} // namespace shell
