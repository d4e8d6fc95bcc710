// Windows made the first time they are needed, so that the start-up builds none of them.
#pragma once

#include "shell/base/shell_context.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace shell {

// The windows of one command registry that are made on demand: what each is, and whether it is
// made yet. Lives as a child of the registry, so it is found from any context.
class WindowsOnDemand : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString name;                       // the window's class
        std::function<QObject*()> existing; // the window when made, else null
        std::function<QObject*()> get;      // the window, made now when it is not yet
    };

    // The registry's list, made with it on first use.
    static WindowsOnDemand& of(CommandRegistry& commands);

    void add(Entry entry) { m_entries.push_back(std::move(entry)); }
    const QList<Entry>& entries() const { return m_entries; }
    // The names of the windows made so far.
    QStringList made() const;
    // The first window of type Window registered, made now when it is not yet; null when none
    // is registered. What a command does not reach otherwise (a dialog other windows open).
    template <class Window> Window* window() const {
        const QString name = QString::fromLatin1(Window::staticMetaObject.className());
        for (const Entry& e : m_entries)
            if (e.name == name)
                return qobject_cast<Window*>(e.get());
        return nullptr;
    }

private:
    explicit WindowsOnDemand(QObject* parent) : QObject(parent) {}
    QList<Entry> m_entries;
};

// A window (or any object of the windows' layer) made by its factory the first time it is asked
// for, then kept: every later request gives the same object while it lives, and one deleted
// meanwhile is made anew. Copies share the one object. Used like the pointer it stands for.
template <class Window> class OnDemand {
public:
    OnDemand() = default;
    // Registered under `name`, the window's class when none is given.
    OnDemand(CommandRegistry& commands, std::function<Window*()> make, QString name = QString())
        : m_state(std::make_shared<State>()) {
        m_state->make = std::move(make);
        if (name.isEmpty())
            name = QString::fromLatin1(Window::staticMetaObject.className());
        const OnDemand handle = *this;
        WindowsOnDemand::of(commands).add({name, [handle]() -> QObject* { return handle.existing(); },
                                           [handle]() -> QObject* { return handle.get(); }});
    }

    // The window, made now when it is not yet.
    Window* get() const {
        if (!m_state)
            return nullptr;
        if (!m_state->window)
            m_state->window = m_state->make();
        return m_state->window.data();
    }
    Window* operator->() const { return get(); }
    operator Window*() const { return get(); }
    // The window when it is made; null (and nothing made) otherwise.
    Window* existing() const { return m_state ? m_state->window.data() : nullptr; }

private:
    struct State {
        std::function<Window*()> make;
        QPointer<Window> window;
    };
    std::shared_ptr<State> m_state;
};

// A window of type Window made from the context (which parents it to the main window) when first
// asked for.
template <class Window> OnDemand<Window> windowOnDemand(const ShellContext& ctx) {
    return OnDemand<Window>(ctx.commands, [ctx] { return new Window(ctx); });
}

// Registers `command` to open the window: shown modally, or through `open` when the window has
// its own way to open. The window is made when the command first runs and kept: every later run
// shows the same window, as one made at start-up would be.
template <class Window>
OnDemand<Window> addWindowOnDemand(const ShellContext& ctx, CommandId command, OnDemand<Window> window,
                                   std::type_identity_t<std::function<void(Window*)>> open = {}) {
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(command, [&dialogs, window, open] {
        if (open)
            open(window.get());
        else
            dialogs.showModal(window.get());
    });
    return window;
}

template <class Window> OnDemand<Window> addWindowOnDemand(const ShellContext& ctx, CommandId command) {
    return addWindowOnDemand(ctx, command, windowOnDemand<Window>(ctx));
}

} // namespace shell
