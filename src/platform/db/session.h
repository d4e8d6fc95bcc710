// One connection to the database server, shared by every window of a workstation.
#pragma once

#include "platform/db/changes.h"
#include "platform/db/connection_settings.h"
#include "platform/db/error.h"
#include "platform/db/params.h"
#include "platform/db/result.h"

#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct pg_conn;

namespace db {

class Session {
public:
    explicit Session(ConnectionSettings settings = {});
    explicit Session(const QString& database);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects; throws Error with libpq's message when the server cannot be reached.
    void open();
    void close();
    bool isOpen() const;
    const ConnectionSettings& settings() const { return m_settings; }
    // The settings libpq connected with (the service and ~/.pgpass resolved), without a service:
    // what a client program needs to reach the same server as the same user. The settings asked
    // for when the session is not open.
    ConnectionSettings connectedSettings() const;

    // Runs one statement with named parameters (bound strictly, see Params). Throws Error on any
    // failure. A connection found closed before the statement is sent is re-established first;
    // one lost after the statement was sent is reported, since the statement may or may not
    // have taken effect: that failure's SQLSTATE is 08007 (Error::isCommitInDoubt()). A
    // connection lost inside a transaction loses the transaction's work (08006): every later
    // statement of it fails until its outermost guard ends; only a COMMIT whose answer was lost
    // is in doubt (08007, from Transaction::commit()).
    Result exec(const QString& sql, const Params& params = {});
    // Runs a query that changes nothing (a SELECT of tables, views and functions without side
    // effects; the caller vouches for it). After a lost connection outside a transaction it is
    // sent once more on a new connection, since running it twice cannot change data.
    Result read(const QString& sql, const Params& params = {});
    // Runs one statement exactly as written, without parameters: no named parameters are looked
    // for, so a statement given from outside (korvelctl report's --sql) keeps its colons. Like
    // exec() it goes through the extended protocol, which refuses a text of several statements.
    // Throws Error.
    Result execVerbatim(const QString& sql);
    // Runs a text of several statements (a setup script) in one round trip, without
    // parameters or rows. Throws Error.
    void execScript(const QString& script);
    // Runs a statement and ignores its failure (clean-up statements such as DROP TABLE of a
    // table that may not exist). Returns whether it succeeded.
    bool execIgnoringErrors(const QString& sql, const Params& params = {});

    // Streams rows into "COPY ... FROM STDIN" (text format, rows already encoded).
    void copyIn(const QString& copySql, const QByteArray& data);

    // Sets a run-time parameter of the server for this connection (set_config(name, value,
    // false)), remembered so that every later connection of the session (after a reconnect) and
    // the connections opened by openReader() get it too; a session not open sets it when it
    // connects. Throws Error (the parameter stays remembered).
    void setParameter(const QString& name, const QString& value);
    // A statement the server is working on can be cancelled from any thread through this handle
    // (libpq's PQcancel): the statement then fails with SQLSTATE 57014. Cancelling when nothing
    // runs does nothing. The handle follows the session's connection across reconnects.
    class CancelHandle {
    public:
        // Asks the server to cancel what runs now; false when it could not be asked.
        bool cancel() const;

    private:
        friend class Session;
        std::shared_ptr<struct CancelState> m_state;
    };
    CancelHandle cancelHandle() const;

    // Called on the thread that runs the statement while it waits for the server, every ~50 ms
    // with the milliseconds waited so far, and once with -1 when the wait is over (only when it
    // was called during it). What it does must not use this session; it may cancel through the
    // handle. An empty function removes it; it is set only while no statement runs.
    using WaitHook = std::function<void(int elapsedMs)>;
    void setWaitHook(WaitHook hook) { m_waitHook = std::move(hook); }

    // A COMMIT that the server holds until its synchronous standby confirms the work. The work is
    // committed on this server already; only the confirmation is awaited. After kStandbyProbeMs of
    // waiting the session asks the server, on a connection of its own, what the COMMIT waits for;
    // while that is the standby, standbyWait() is true (the wait hook can show it). Cancelling
    // such a COMMIT (the cancel handle, or the statement_timeout of the connection, which the
    // server itself does not apply to that wait) lets it go: it succeeds without the standby's
    // confirmation, and commitUnconfirmed() tells so until the next COMMIT.
    static constexpr int kStandbyProbeMs = 1000;
    // May be asked from any thread while the statement runs on another.
    bool standbyWait() const { return m_standbyWait.load(); }
    bool commitUnconfirmed() const { return m_commitUnconfirmed; }
    // What the waiting window says of the unit of work whose COMMIT waits for the standby ("Платеж
    // записан на основном сервере и ждёт резервный…"), given by the core that writes it; empty:
    // the general text. Forgotten when the outermost guard ends. Both may be called from any thread.
    void setStandbyWaitText(const QString& text) {
        std::lock_guard lock(m_standbyWaitTextMutex);
        m_standbyWaitText = text;
    }
    QString standbyWaitText() const {
        std::lock_guard lock(m_standbyWaitTextMutex);
        return m_standbyWaitText;
    }

    // A unit of work handed to a worker thread (the workstation's waiting window runs the desk's
    // statements so, while the windows go on): until endLoan(), only that thread may use the
    // session, and a statement from any other thread is refused like a second one in flight (a
    // logic error), before anything is sent.
    void lendTo(std::thread::id worker) { m_lentTo.store(worker); }
    void endLoan() { m_lentTo.store(std::thread::id()); }

    // What the server said beside the answers (warnings, notices), each logged when it comes
    // (category "korvel.db.notices"); those of the last statement are kept here until the next.
    struct Notice {
        QString severity; // WARNING, NOTICE, ... (not translated)
        QString sqlState;
        QString message;
        QString detail;
    };
    const QList<Notice>& notices() const { return m_notices; }

    // A second connection to the same database as the same user, with the parameters given with
    // setParameter(): for reading through a cursor while this one goes on working. Throws Error.
    // May be called from any thread (a worker opens its own reader): it reads only what the
    // session's own thread noted when it connected and set its parameters.
    std::unique_ptr<Session> openReader() const;
    // What the server said when it ended a connection made by openReader() while it was idle (an
    // administrator's pg_terminate_backend, an idle time-out, a shutdown): its message and
    // SQLSTATE. An empty message when it said nothing so.
    Error farewell() const { return Error(m_farewell, m_farewellState); }

    // Server-side process id of this connection (pg_backend_pid()).
    int backendPid() const;
    bool inTransaction() const;
    // Transaction guards open on this session (0 outside a transaction).
    int transactionDepth() const { return m_depth; }

    // What the unit of work changed (Topic::Subscribers with an account, or without a key for all
    // of them), noted by the core that changed it after its statement succeeded. The notes are kept
    // with the innermost open guard: a savepoint rolled back drops its own, a released one hands
    // them to the guard around it, and the outermost guard delivers them all once, to the
    // listener, after its COMMIT succeeded; a rollback, a refused COMMIT or one whose answer was
    // lost delivers nothing. Outside any guard (a statement that committed by itself) the note
    // is delivered at once. Inside a transaction begun by hand (BEGIN without a guard) the notes
    // of the outermost guard are delivered when that guard is released.
    void note(Topic topic);
    void note(Topic topic, qint64 key);
    void note(Topic topic, const QList<qint64>& keys);
    // The one receiver of the changes, called on the thread that committed. What it throws is
    // caught and logged (category "korvel.db.notes"), never thrown into the unit of work, which
    // is committed by then. An empty function removes it; without one, notes are dropped.
    using ChangeListener = std::function<void(const Changes&)>;
    void setChangeListener(ChangeListener listener) { m_listener = std::move(listener); }
    const ChangeListener& changeListener() const { return m_listener; }

private:
    friend class Transaction;
    // Encrypts a role's password with the connection's own libpq handle (role_password.h).
    friend QString encryptedPasswordLiteral(Session& session, const QString& role, const QString& password);
    enum class Kind { Write, Read };

    Result run(const QString& sql, const Params& params, Kind kind);
    Result send(const QByteArray& text, const QList<std::optional<QByteArray>>& values, Kind kind);
    Result execOnce(const QByteArray& sql, const QList<std::optional<QByteArray>>& values);
    // Connects when needed; a connection the server has closed meanwhile is noticed here, before
    // anything is sent. Throws when it cannot connect or when a transaction was lost with it.
    void ensureConnected();
    [[noreturn]] void throwConnectionLost();
    void noteLostConnection();
    // After a new connection: the parameters given with setParameter() again, the cancel handle
    // on the new connection. Throws Error.
    void connected();
    // No worker thread has the session, or this is it (see lendTo()).
    bool mayUse() const;
    // Reads what the server sends until a result is complete, calling the wait hook meanwhile
    // and watching a COMMIT that waits for the synchronous standby.
    void awaitResult();
    // Asks the server, on the probe connection, whether this connection's COMMIT waits for the
    // synchronous standby, and how long the connection's statement_timeout lets it (0: no limit).
    void probeStandbyWait(int elapsedMs);
    void received(const Notice& notice);
    // Keeps the changes with the innermost guard, or delivers them when none is open.
    void keep(Changes changes);
    void deliver(const Changes& changes);

    ConnectionSettings m_settings;
    pg_conn* m_conn = nullptr;
    int m_depth = 0;                // nesting of Transaction guards
    bool m_transactionLost = false; // the connection went away inside the open transaction
    bool m_lostAfterSend = false;   // ... and went with a statement sent (see Transaction::commit)
    QList<QPair<QString, QString>> m_parameters; // given with setParameter(), in order
    // What openReader() connects with, noted by the session's own thread under the lock.
    mutable std::mutex m_readerMutex;
    ConnectionSettings m_readerSettings;
    QList<QPair<QString, QString>> m_readerParameters;
    void noteReaderRecipe(bool connectedNow);
    QString m_farewell, m_farewellState; // see farewell()
    QList<Changes> m_notes;              // one per open guard, the outermost first
    ChangeListener m_listener;
    WaitHook m_waitHook;
    std::shared_ptr<struct CancelState> m_cancel;
    QList<Notice> m_notices;                // of the last statement
    bool m_watchCommit = false;             // the next statement is the outermost guard's COMMIT
    bool m_commitInFlight = false;          // the statement in flight commits
    std::atomic<bool> m_standbyWait{false}; // ... and the server holds it for the standby
    bool m_standbyLetGo = false;            // ... and it was cancelled meanwhile
    bool m_commitUnconfirmed = false;       // the last COMMIT went without the standby's word
    int m_standbyLimitMs = -1;              // statement_timeout of the connection; -1: not known
    QString m_standbyWaitText;
    mutable std::mutex m_standbyWaitTextMutex;
    std::atomic<std::thread::id> m_lentTo{}; // see lendTo(); none: any thread
    std::unique_ptr<Session> m_probe;        // asks what a long COMMIT waits for
};

// A unit of work. The outermost guard of a session begins a transaction and commits it; a guard
// made while another is open on the same session is a savepoint inside it: its commit() releases
// the savepoint (the work becomes part of the outer transaction and is committed, or undone,
// with it), and its destruction without commit() rolls back to the savepoint, leaving the outer
// transaction usable. So a core function that makes its own guard can be called alone or from a
// larger unit of work. Guards end in the reverse order of their making.
class Transaction {
public:
    explicit Transaction(Session& session);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Commits (outermost) or releases the savepoint (inner). Throws Error; a failed commit ends
    // the transaction all the same (the server rolls it back).
    void commit();
    bool isNested() const { return m_level > 1; }

private:
    // Ends the guard; returns the notes of its level, taken off the session.
    Changes end();

    Session& m_session;
    int m_level = 0; // 1 for the outermost guard
    QByteArray m_savepoint;
    bool m_done = false;
};

} // namespace db
