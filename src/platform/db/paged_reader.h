// Reading the rows of one statement in pages, through a cursor on a connection of its own.
#pragma once

#include "platform/db/error.h"
#include "platform/db/params.h"
#include "platform/db/result.h"

#include <memory>
#include <optional>

namespace db {

class Session;

// Opens a second connection to the session's database (Session::openReader), begins one
// read-only "repeatable read" transaction there, so that every page comes from the same snapshot
// as one statement would read, declares a cursor for the statement and hands out its rows a page
// at a time.
//
// States: Closed (nothing open), Reading (the cursor has rows still to give), Complete (the last
// page was read; the transaction is ended) and Broken (the reading stopped before the last row:
// the second connection was refused, lost or ended by the server, or a page was refused). Broken
// is never Complete: the rows handed out so far are a part of the statement's rows, and error()
// says why the rest is missing, with the server's own text. A broken reader stays broken until
// it is opened again, which starts a new snapshot on a new connection.
class PagedReader {
public:
    enum class State { Closed, Reading, Complete, Broken };

    // The session whose database and run-time parameters the reader's connection takes.
    explicit PagedReader(const Session& session);
    ~PagedReader();
    PagedReader(const PagedReader&) = delete;
    PagedReader& operator=(const PagedReader&) = delete;

    // Ends what was open and starts the statement anew: a connection (the one before, when it is
    // still there and was not broken), a snapshot and a cursor, and returns the first page of at
    // most `pageRows` rows (Complete when there were no more). Throws Error, and is Broken then:
    // the statement itself refused as much as a refused or lost connection.
    Result open(const QString& sql, const Params& params, int pageRows);
    // The next page of at most `rows` rows (fewer, down to none, at the end: Complete then).
    // Throws Error when not Reading, or when the page cannot be read (Broken then).
    Result fetchPage(int rows);
    // Ends the cursor and its transaction; the connection is kept for the next open(). Closed,
    // whatever the state was (a broken reader forgets its error).
    void close();

    State state() const { return m_state; }
    bool isReading() const { return m_state == State::Reading; }
    bool isComplete() const { return m_state == State::Complete; }
    bool isBroken() const { return m_state == State::Broken; }
    // Why the reader broke (an empty message in any other state).
    const Error& error() const { return m_error; }
    // Server process of the reader's connection, 0 without one.
    int backendPid() const;

private:
    // Records the failure and lets the connection go; returns the error to throw. `rowsGiven`:
    // pages were handed out already, which are now a part of the rows.
    Error breakWith(const Error& cause, bool rowsGiven);

    const Session& m_session;
    std::unique_ptr<Session> m_connection;
    int m_pid = 0; // the server process the snapshot and the cursor live in
    State m_state = State::Closed;
    bool m_firstPage = false;
    Error m_error{QString()};
};

} // namespace db
