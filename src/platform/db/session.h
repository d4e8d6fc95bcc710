// One connection to the database server, shared by every window of a workstation.
#pragma once

#include "platform/db/connection_settings.h"
#include "platform/db/params.h"
#include "platform/db/result.h"

#include <QString>
#include <optional>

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

    // Runs one statement with named parameters. Throws Error on any failure. A connection the
    // server has closed is re-established and the statement retried once, unless a
    // transaction was open (its work is lost, so the failure is reported instead).
    Result exec(const QString& sql, const Params& params = {});
    // Runs a text of several statements (a setup script) in one round trip, without
    // parameters or rows. Throws Error.
    void execScript(const QString& script);
    // Runs a statement and ignores its failure (clean-up statements such as DROP TABLE of a
    // table that may not exist). Returns whether it succeeded.
    bool execIgnoringErrors(const QString& sql, const Params& params = {});

    // Streams rows into "COPY ... FROM STDIN" (text format, rows already encoded).
    void copyIn(const QString& copySql, const QByteArray& data);

    // Server-side process id of this connection (pg_backend_pid()).
    int backendPid() const;
    bool inTransaction() const;

    pg_conn* handle() const { return m_conn; }

private:
    Result execOnce(const QByteArray& sql, const QList<std::optional<QByteArray>>& values);
    void ensureConnected();

    ConnectionSettings m_settings;
    pg_conn* m_conn = nullptr;
};

// Begins a transaction; rolls it back in the destructor unless commit() was called.
class Transaction {
public:
    explicit Transaction(Session& session);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Session& m_session;
    bool m_done = false;
};

} // namespace db
