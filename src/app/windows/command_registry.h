// What each command of the main window does, filled in by the subsystems that own the windows.
#pragma once

#include <QHash>
#include <QString>
#include <functional>

namespace app {

// A subsystem creates its windows once at start-up and registers one handler per action name
// of the command map ("cities", "newEntrance"...). The main window enables exactly the
// commands that have a handler, so nothing pretends to work before its window exists.
class CommandRegistry {
public:
    using Handler = std::function<void()>;

    void add(const QString& action, Handler handler) { m_handlers.insert(action, std::move(handler)); }
    bool has(const QString& action) const { return m_handlers.contains(action); }
    // Runs the handler; false when the action has none.
    bool run(const QString& action) const {
        auto it = m_handlers.constFind(action);
        if (it == m_handlers.constEnd())
            return false;
        it.value()();
        return true;
    }

private:
    QHash<QString, Handler> m_handlers;
};

} // namespace app
