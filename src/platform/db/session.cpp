#include "platform/db/session.h"

#include "platform/db/error.h"

#include <libpq-fe.h>

namespace db {

namespace {

QString trimmed(const char* msg) { return QString::fromUtf8(msg).trimmed(); }

Error errorFromResult(PGresult* res, PGconn* conn) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = res ? PQresultErrorMessage(res) : nullptr;
    QString message = primary && *primary ? trimmed(primary) : trimmed(PQerrorMessage(conn));
    return Error(message, state ? QString::fromLatin1(state) : QString());
}

} // namespace

Session::Session(ConnectionSettings settings) : m_settings(std::move(settings)) {}

Session::Session(const QString& database) { m_settings.database = database; }

Session::~Session() { close(); }

void Session::open() {
    close();
    m_conn = PQconnectdb(m_settings.connectionString().constData());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString message = trimmed(PQerrorMessage(m_conn));
        close();
        throw Error(message);
    }
    // Notices (for example "table does not exist, skipping") are not shown to anyone.
    PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
}

void Session::close() {
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

bool Session::isOpen() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }

void Session::ensureConnected() {
    if (!m_conn) {
        open();
        return;
    }
    if (PQstatus(m_conn) != CONNECTION_OK) {
        PQreset(m_conn);
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw Error(trimmed(PQerrorMessage(m_conn)));
    }
}

bool Session::inTransaction() const {
    if (!m_conn)
        return false;
    const auto s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

Result Session::execOnce(const QByteArray& sql, const QList<std::optional<QByteArray>>& values) {
    QVector<const char*> ptrs;
    ptrs.reserve(values.size());
    for (const auto& v : values)
        ptrs.push_back(v ? v->constData() : nullptr);
    // One statement through the extended protocol (so a text can never carry a second
    // statement), its rows fetched one at a time into a compact store instead of one large
    // libpq result.
    if (!PQsendQueryParams(m_conn, sql.constData(), int(values.size()), nullptr, ptrs.constData(), nullptr, nullptr, 0))
        throw Error(trimmed(PQerrorMessage(m_conn)));
    PQsetSingleRowMode(m_conn);
    std::shared_ptr<RowStore> rows;
    PGresult* last = nullptr;
    std::optional<Error> failure;
    while (PGresult* res = PQgetResult(m_conn)) {
        const auto status = PQresultStatus(res);
        if (status == PGRES_SINGLE_TUPLE && !failure) {
            if (!rows)
                rows = std::make_shared<RowStore>(PQnfields(res));
            rows->appendRow(res);
            PQclear(res);
        } else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY) {
            if (last)
                PQclear(last);
            last = res;
        } else {
            if (!failure)
                failure = errorFromResult(res, m_conn);
            PQclear(res);
        }
    }
    if (failure || !last) {
        if (last)
            PQclear(last);
        throw failure ? *failure : Error(trimmed(PQerrorMessage(m_conn)));
    }
    if (PQresultStatus(last) != PGRES_TUPLES_OK)
        return Result(last);
    return Result(last, rows ? std::move(rows) : std::make_shared<RowStore>(PQnfields(last)));
}

void Session::execScript(const QString& script) {
    ensureConnected();
    PGresult* res = PQexec(m_conn, script.toUtf8().constData());
    const auto status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) {
        PQclear(res);
        return;
    }
    Error e = errorFromResult(res, m_conn);
    if (res)
        PQclear(res);
    throw e;
}

Result Session::exec(const QString& sql, const Params& params) {
    const TranslatedSql t = translateNamedParameters(sql);
    QList<std::optional<QByteArray>> values;
    values.reserve(t.names.size());
    for (const QString& name : t.names) {
        auto it = params.constFind(name);
        if (it == params.constEnd()) {
            // Keys may carry a colon or another case.
            bool found = false;
            for (auto p = params.constBegin(); p != params.constEnd(); ++p) {
                QString key = p.key();
                if (key.startsWith(QLatin1Char(':')))
                    key.remove(0, 1);
                if (key.compare(name, Qt::CaseInsensitive) == 0) {
                    values << parameterText(p.value());
                    found = true;
                    break;
                }
            }
            if (!found)
                throw Error(QStringLiteral("Не задано значение параметра :%1").arg(name));
        } else {
            values << parameterText(it.value());
        }
    }
    const QByteArray text = t.sql.toUtf8();
    ensureConnected();
    const bool hadTransaction = inTransaction();
    try {
        return execOnce(text, values);
    } catch (const Error&) {
        if (PQstatus(m_conn) == CONNECTION_OK || hadTransaction)
            throw;
    }
    // The server closed the connection: connect again and run the statement once more.
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw Error(trimmed(PQerrorMessage(m_conn)));
    return execOnce(text, values);
}

bool Session::execIgnoringErrors(const QString& sql, const Params& params) {
    try {
        exec(sql, params);
        return true;
    } catch (const Error&) {
        return false;
    }
}

void Session::copyIn(const QString& copySql, const QByteArray& data) {
    ensureConnected();
    PGresult* res = PQexec(m_conn, copySql.toUtf8().constData());
    if (PQresultStatus(res) != PGRES_COPY_IN) {
        Error e = errorFromResult(res, m_conn);
        PQclear(res);
        throw e;
    }
    PQclear(res);
    if (PQputCopyData(m_conn, data.constData(), int(data.size())) != 1 || PQputCopyEnd(m_conn, nullptr) != 1)
        throw Error(trimmed(PQerrorMessage(m_conn)));
    res = PQgetResult(m_conn);
    const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    Error e = ok ? Error(QString()) : errorFromResult(res, m_conn);
    PQclear(res);
    while ((res = PQgetResult(m_conn)))
        PQclear(res);
    if (!ok)
        throw e;
}

int Session::backendPid() const { return m_conn ? PQbackendPID(m_conn) : 0; }

Transaction::Transaction(Session& session) : m_session(session) { m_session.exec(QStringLiteral("BEGIN")); }

Transaction::~Transaction() {
    if (!m_done)
        m_session.execIgnoringErrors(QStringLiteral("ROLLBACK"));
}

void Transaction::commit() {
    m_session.exec(QStringLiteral("COMMIT"));
    m_done = true;
}

} // namespace db
