// What the operator sees while the server keeps a statement waiting: a busy cursor, then a small
// window whose "Отмена" cancels the statement.
#pragma once

#include "platform/db/changes.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <thread>

class QDialog;
class QLabel;
class QPushButton;
class QThread;
class QTimer;
class QWidget;

namespace db {
class Session;
}

namespace ui {

// Installed once on the workstation's session. A window hands the statements of a unit of work
// to run() and returns to the event loop: the work runs on a thread of its own (the session lent
// to it, so that nothing else can send a statement meanwhile), and the program waits for it as a
// state, never in a loop of its own. After kCursorMs of waiting the cursor turns busy; after
// kWindowMs a small window, modal over the whole program, says that the server is slow and offers
// "Отмена", which cancels the statement through the session's cancel handle: the statement then
// fails as cancelled and the window that ran it says so. While the work runs the other windows
// take no mouse input and cannot be closed, and every key typed (the next payment typed ahead, a
// scan) is kept, never presses "Отмена" (Escape over the waiting window cancels); once the work is
// over, its continuation has run on the window's thread, and no other work runs, the keys go, in
// their order, to the window that had the keyboard when the work began (or whatever has it then).
//
// A statement run outside run() on the window's thread (the lists, the editors) shows the busy
// cursor only; its wait is bounded by the connection's time-outs.
class StatementWait : public QObject {
    Q_OBJECT
public:
    static constexpr int kCursorMs = 300;
    static constexpr int kWindowMs = 1000;

    // The session must outlive this object; it is let go when this object is destroyed.
    explicit StatementWait(db::Session& session, QObject* parent = nullptr);
    ~StatementWait() override;

    // Runs `work` (statements on the session, nothing of the windows) and then `done` on the
    // calling (GUI) thread with what it threw (null when it finished), unless `context` is gone by
    // then. With a StatementWait installed on the session the work runs on its thread and run()
    // returns at once; without one (the admin tool, a test without the waiting window) both run
    // here before run() returns. The changes the work commits reach the session's listener on this
    // thread, after the work and before `done`. Work handed over while other work runs is not
    // started: `done` gets a logic error, as for a second statement in flight.
    using Work = std::function<void()>;
    using Done = std::function<void(std::exception_ptr failure)>;
    static void run(db::Session& session, QObject* context, Work work, Done done);
    // Whether work handed to run() runs on this session's worker, or keys typed meanwhile still
    // wait to be handed on (false once the program is back to the operator).
    static bool busy(db::Session& session);

    // The waiting window (objectName "StatementWait", its button "CancelStatement"), made on
    // first need; null before.
    QDialog* window() const { return m_window; }
    static QString waitText() {
        return QStringLiteral("Сервер базы данных отвечает долго. Подождите или нажмите «Отмена».");
    }
    // A COMMIT the server holds for its synchronous standby: the work is recorded already, so the
    // window says so and offers what is true: wait for the standby's confirmation, or go on without
    // it ("GoOnWithoutStandby", which lets the COMMIT go; the work stays recorded). "Отмена" is not
    // offered then: it would undo nothing.
    static QString standbyWaitText(const QString& what) {
        return (what.isEmpty() ? QStringLiteral("Изменения записаны на основном сервере и ждут резервный…")
                               : what) +
               QStringLiteral("\nРезервный сервер не подтверждает запись. Можно подождать его или продолжить "
                              "без него: записанное останется записанным на основном сервере.");
    }
    static QString goOnText() { return QStringLiteral("Продолжить без резервного"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start(QObject* context, Work work, Done done);
    // The work is over: the session back, the changes delivered, the continuation run.
    void finished(std::exception_ptr failure);
    // Every ~50 ms while the work runs: the cursor, the window, the standby's state.
    void tick();
    // A statement on this thread outside run(): the busy cursor only.
    void waitedHere(int elapsedMs);
    // The keys kept while work ran, to the widget that has the keyboard now.
    void replayKeys();
    void makeWindow();
    // The window as for any slow statement, or as for a COMMIT that waits for the standby.
    void showStandbyWait(bool standby);
    void setCursor(bool busy);
    // Whether the event goes to the waiting window (its button, Escape over it).
    bool forWindow(QObject* watched) const;

    db::Session& m_session;
    QThread* m_thread = nullptr; // runs the work; owns nothing else
    QObject* m_worker = nullptr; // lives on m_thread: the work is queued to it
    std::thread::id m_workerId;  // m_thread's, to which the session is lent
    QTimer* m_ticker = nullptr;
    QElapsedTimer m_waited;
    bool m_running = false;
    QPointer<QObject> m_context;
    Done m_done;
    QList<db::Changes> m_changes;                       // committed by the work, delivered after it
    std::function<void(const db::Changes&)> m_listener; // the session's, while the work runs
    QPointer<QDialog> m_window;
    QLabel* m_text = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_goOn = nullptr;
    bool m_cursor = false;
    bool m_cancelled = false;
    bool m_filtering = false; // the program's input is watched (while work runs)
    bool m_replaying = false;
    struct Key {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    QList<Key> m_keys;         // typed while work ran
    QPointer<QWidget> m_under; // the window that had the keyboard when the work began
};

} // namespace ui
