#include "platform/db/session.h"

#include "platform/db/error.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <exception>
#include <libpq-fe.h>
#include <mutex>
#include <poll.h>
#include <stdexcept>

namespace db {

namespace {

Q_LOGGING_CATEGORY(lcNotes, "korvel.db.notes")
// The server's notices: warnings are shown, the rest (NOTICE, INFO: "table does not exist,
// skipping" and the like) are kept at the info level, which QT_LOGGING_RULES
// "korvel.db.notices.info=true" shows, so that the admin tool's output stays its own.
Q_LOGGING_CATEGORY(lcNotices, "korvel.db.notices", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStandby, "korvel.db.standby")

// What a long COMMIT waits for, and how long the connection's statement_timeout lets it, asked on
// the probe connection (the session's own is busy with the COMMIT).
const char* const kStandbyWaitProbe =
    "select coalesce(wait_event = 'SyncRep', false), "
    "extract(epoch from current_setting('statement_timeout')::interval) * 1000 "
    "from pg_catalog.pg_stat_activity where pid = :pid";

QString trimmed(const char* msg) {
    return QString::fromUtf8(msg).trimmed();
}

// Whether the server has sent something (or closed the connection) that nobody has read yet.
bool socketReadable(int socket) {
    if (socket < 0)
        return false;
    pollfd p{socket, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// libpq gives no SQLSTATE for a connection it could not make or lost: the standard codes of
// those classes are given here, so that callers can tell a lost server from a refused statement.
const QString kCannotConnect = QStringLiteral("08001");
const QString kConnectionLost = QStringLiteral("08006");
// The connection broke between sending a statement that commits and its answer.
const QString kCommitInDoubt = QStringLiteral("08007");

QString clientState(PGconn* conn) {
    return conn && PQstatus(conn) == CONNECTION_OK ? QString() : kConnectionLost;
}

Error errorFromResult(PGresult* res, PGconn* conn) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char* constraint = res ? PQresultErrorField(res, PG_DIAG_CONSTRAINT_NAME) : nullptr;
    const char* primary = res ? PQresultErrorMessage(res) : nullptr;
    QString message = primary && *primary ? trimmed(primary) : trimmed(PQerrorMessage(conn));
    return Error(message, state ? QString::fromLatin1(state) : clientState(conn),
                 constraint ? QString::fromUtf8(constraint) : QString());
}

// One statement at a time: a second one sent while the first waits (from the wait hook, or from a
// window while a worker thread has the session) would be refused by libpq and lose the first
// one's answer, or slip into the worker's transaction.
// That is a fault of the caller, never a state of the server: refused before anything is touched.
[[noreturn]] void refuseSecondStatement(const QByteArray& sql) {
    qCritical("db::Session: a statement was sent while another was in flight: %s", sql.left(200).constData());
    throw std::logic_error("db::Session: a statement was sent while another was in flight");
}

} // namespace

// The connection's cancel request, shared with the handles given out; guarded, since a handle may
// be used from another thread while the session replaces it after a reconnect.
struct CancelState {
    std::mutex mutex;
    PGcancel* cancel = nullptr;
    // A statement has been sent and its answer is not read yet (kept here, beside the cancel
    // request of the same statement). Only the session's own thread reads and writes it.
    bool inFlight = false;
    ~CancelState() {
        if (cancel)
            PQfreeCancel(cancel);
    }
    void reset(PGconn* conn) {
        std::lock_guard lock(mutex);
        if (cancel)
            PQfreeCancel(cancel);
        cancel = conn ? PQgetCancel(conn) : nullptr;
    }
};

bool Session::CancelHandle::cancel() const {
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    char message[256];
    return m_state->cancel && PQcancel(m_state->cancel, message, int(sizeof message)) == 1;
}

Session::CancelHandle Session::cancelHandle() const {
    CancelHandle h;
    h.m_state = m_cancel;
    return h;
}

Session::Session(ConnectionSettings settings)
    : m_settings(std::move(settings)), m_readerSettings(m_settings),
      m_cancel(std::make_shared<CancelState>()) {}

Session::Session(const QString& database) : m_cancel(std::make_shared<CancelState>()) {
    m_settings.database = database;
    m_readerSettings = m_settings;
}

void Session::noteReaderRecipe(bool connectedNow) {
    // Read here, on the session's own thread: the connection's fields are not for other threads.
    ConnectionSettings settings = connectedNow ? connectedSettings() : m_settings;
    const std::lock_guard lock(m_readerMutex);
    m_readerSettings = std::move(settings);
    m_readerParameters = m_parameters;
}

bool Session::mayUse() const {
    const std::thread::id lent = m_lentTo.load();
    return lent == std::thread::id() || lent == std::this_thread::get_id();
}

void Session::connected() {
    // Every word the server sends beside its answers is logged and kept with its statement; a
    // server that ends an idle connection says why in an error that libpq hands here, there being
    // no statement to fail: kept as the connection's farewell.
    PQsetNoticeReceiver(
        m_conn,
        [](void* self, const PGresult* notice) {
            const auto field = [notice](int code) {
                const char* v = PQresultErrorField(notice, code);
                return v ? QString::fromUtf8(v) : QString();
            };
            Notice n{field(PG_DIAG_SEVERITY_NONLOCALIZED), field(PG_DIAG_SQLSTATE),
                     field(PG_DIAG_MESSAGE_PRIMARY), field(PG_DIAG_MESSAGE_DETAIL)};
            static_cast<Session*>(self)->received(n);
        },
        this);
    m_cancel->reset(m_conn);
    // The program names the register's objects with their schema; the path holds only the
    // catalog (and the session's own temporary tables, last), so that no operator or function
    // somebody else defined in a schema of the default path ("$user", public) is ever called in
    // place of the catalog's. A caller may set another path as a parameter (set after this).
    execOnce("select set_config('search_path', 'pg_catalog, pg_temp', false)", {});
    for (const auto& [name, value] : m_parameters)
        execOnce("select set_config($1, $2, false)", {name.toUtf8(), value.toUtf8()});
    noteReaderRecipe(true);
}

void Session::received(const Notice& notice) {
    if (notice.severity == QLatin1String("FATAL") || notice.severity == QLatin1String("PANIC")) {
        m_farewell = notice.message;
        m_farewellState = notice.sqlState;
        qCWarning(lcNotices, "%s %s: %s", qPrintable(notice.severity), qPrintable(notice.sqlState),
                  qPrintable(notice.message));
        return;
    }
    m_notices.append(notice);
    const QByteArray text =
        (notice.severity + QLatin1Char(' ') + notice.sqlState + QStringLiteral(": ") + notice.message +
         (notice.detail.isEmpty() ? QString() : QStringLiteral(" (") + notice.detail + ')'))
            .toUtf8();
    if (notice.severity == QLatin1String("WARNING"))
        qCWarning(lcNotices, "%s", text.constData());
    else
        qCInfo(lcNotices, "%s", text.constData());
}

void Session::probeStandbyWait(int elapsedMs) {
    try {
        if (!m_probe || !m_probe->isOpen())
            m_probe = openReader();
        const Result r =
            m_probe->read(QString::fromLatin1(kStandbyWaitProbe), {{QStringLiteral("pid"), backendPid()}});
        if (r.rowCount() == 0)
            return;
        const bool standby = r.value(0, 0).toBool();
        if (standby && !m_standbyWait)
            qCWarning(lcStandby, "a COMMIT waits for the synchronous standby (%d ms so far)", elapsedMs);
        m_standbyWait = standby;
        m_standbyLimitMs = int(r.value(0, 1).toDouble());
    } catch (const Error& e) {
        // Nothing is known then; the COMMIT goes on waiting as before and is asked again later.
        qCWarning(lcStandby, "what a long COMMIT waits for could not be asked: %s", qPrintable(e.message()));
        m_probe.reset();
        return;
    }
    // The server lets a COMMIT wait for the standby past statement_timeout: the limit is kept here.
    if (m_standbyWait && m_standbyLimitMs > 0 && elapsedMs >= m_standbyLimitMs && !m_standbyLetGo) {
        qCWarning(lcStandby, "the COMMIT is let go without the standby after %d ms", elapsedMs);
        m_standbyLetGo = cancelHandle().cancel();
    }
}

void Session::awaitResult() {
    if (!m_waitHook && !m_commitInFlight)
        return;
    QElapsedTimer waited;
    waited.start();
    bool called = false;
    int nextProbe = kStandbyProbeMs;
    while (PQisBusy(m_conn)) {
        pollfd p{PQsocket(m_conn), POLLIN, 0};
        if (::poll(&p, 1, 50) < 0 || (p.revents && !PQconsumeInput(m_conn)))
            break; // PQgetResult reports the broken connection
        if (!p.revents) {
            const int elapsed = int(waited.elapsed());
            if (m_commitInFlight && elapsed >= nextProbe) {
                probeStandbyWait(elapsed);
                nextProbe = int(waited.elapsed()) + kStandbyProbeMs;
            }
            if (m_waitHook) {
                called = true;
                m_waitHook(elapsed);
            }
        }
    }
    m_standbyWait = false;
    if (called)
        m_waitHook(-1);
}

Session::~Session() {
    close();
}

void Session::open() {
    close();
    // An empty name would let libpq fall back to another database (the user's or the service's).
    if (m_settings.database.isEmpty())
        throw Error(QStringLiteral("Не задано имя базы данных"));
    m_conn = PQconnectdb(m_settings.connectionString().constData());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString message = trimmed(PQerrorMessage(m_conn));
        close();
        throw Error(message, kCannotConnect);
    }
    // Notices (for example "table does not exist, skipping") are not shown to anyone.
    connected();
}

ConnectionSettings Session::connectedSettings() const {
    ConnectionSettings s = m_settings;
    if (!isOpen())
        return s;
    const auto text = [](const char* v) { return v ? QString::fromUtf8(v) : QString(); };
    s.service.clear();
    s.database = text(PQdb(m_conn));
    s.host = text(PQhost(m_conn));
    s.port = text(PQport(m_conn)).toInt();
    s.user = text(PQuser(m_conn));
    s.password = text(PQpass(m_conn));
    return s;
}

void Session::setParameter(const QString& name, const QString& value) {
    // Remembered first: a session not connected yet, or one that reconnects, sets it when it connects.
    m_parameters.removeIf([&name](const QPair<QString, QString>& p) { return p.first == name; });
    m_parameters.append({name, value});
    noteReaderRecipe(isOpen());
    if (isOpen())
        exec(QStringLiteral("select set_config(:name, :value, false)"),
             {{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
}

std::unique_ptr<Session> Session::openReader() const {
    ConnectionSettings settings;
    QList<QPair<QString, QString>> parameters;
    {
        const std::lock_guard lock(m_readerMutex);
        settings = m_readerSettings;
        parameters = m_readerParameters;
    }
    auto reader = std::make_unique<Session>(settings);
    // The reader's connection keeps what the server says when it ends it (see farewell()).
    reader->open();
    for (const auto& [name, value] : parameters)
        reader->setParameter(name, value);
    return reader;
}

void Session::close() {
    m_probe.reset();
    if (m_conn)
        noteReaderRecipe(false); // a reader made now connects as asked (the service's servers)
    m_cancel->reset(nullptr);
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

bool Session::isOpen() const {
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

void Session::ensureConnected() {
    if (m_depth > 0 && m_transactionLost)
        throwConnectionLost();
    if (!m_conn) {
        if (m_depth > 0)
            throwConnectionLost();
        open();
        return;
    }
    // A server that closed the connection while it was idle (restarted, or the session was
    // ended by an administrator) has left its farewell and the end of the stream in the socket:
    // reading what is there without waiting notices it before a statement is sent. The two
    // arrive as separate reads; what was read is parsed at once (PQisBusy), so that the farewell
    // reaches the notice receiver (see openReader()) before the connection is made anew.
    for (int i = 0; i < 4 && PQstatus(m_conn) == CONNECTION_OK && socketReadable(PQsocket(m_conn)); ++i) {
        if (!PQconsumeInput(m_conn))
            break;
        PQisBusy(m_conn);
    }
    if (PQstatus(m_conn) == CONNECTION_OK)
        return;
    if (m_depth > 0)
        throwConnectionLost();
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw Error(trimmed(PQerrorMessage(m_conn)), kConnectionLost);
    connected();
}

void Session::throwConnectionLost() {
    m_transactionLost = true;
    throw Error(
        QStringLiteral("Соединение с сервером было потеряно внутри транзакции; её изменения не сохранены"),
        kConnectionLost);
}

bool Session::inTransaction() const {
    if (!m_conn)
        return false;
    const auto s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

Result Session::execOnce(const QByteArray& sql, const QList<std::optional<QByteArray>>& values) {
    // Marks the statement in flight until its answer is read (see refuseSecondStatement()).
    struct InFlight {
        bool& flag;
        explicit InFlight(bool& f) : flag(f) { flag = true; }
        ~InFlight() { flag = false; }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;
    } inFlight(m_cancel->inFlight);
    QVector<const char*> ptrs;
    ptrs.reserve(values.size());
    for (const auto& v : values)
        ptrs.push_back(v ? v->constData() : nullptr);
    m_notices.clear();
    // One statement through the extended protocol (so a text can never carry a second
    // statement), its rows fetched one at a time into a compact store instead of one large
    // libpq result.
    if (!PQsendQueryParams(m_conn, sql.constData(), int(values.size()), nullptr, ptrs.constData(), nullptr,
                           nullptr, 0))
        throw Error(trimmed(PQerrorMessage(m_conn)), clientState(m_conn));
    PQsetSingleRowMode(m_conn);
    std::shared_ptr<RowStore> rows;
    PGresult* last = nullptr;
    std::optional<Error> failure;
    awaitResult();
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
        throw failure ? *failure : Error(trimmed(PQerrorMessage(m_conn)), clientState(m_conn));
    }
    if (PQresultStatus(last) != PGRES_TUPLES_OK)
        return Result(last);
    return Result(last, rows ? std::move(rows) : std::make_shared<RowStore>(PQnfields(last)));
}

void Session::execScript(const QString& script) {
    if (!mayUse() || m_cancel->inFlight)
        refuseSecondStatement(script.toUtf8());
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
    noteLostConnection();
    throw e;
}

void Session::noteLostConnection() {
    if (m_conn && PQstatus(m_conn) != CONNECTION_OK && m_depth > 0)
        m_transactionLost = true;
}

Result Session::exec(const QString& sql, const Params& params) {
    return run(sql, params, Kind::Write);
}

Result Session::read(const QString& sql, const Params& params) {
    return run(sql, params, Kind::Read);
}

Result Session::execVerbatim(const QString& sql) {
    return send(sql.toUtf8(), {}, Kind::Write);
}

Result Session::run(const QString& sql, const Params& params, Kind kind) {
    const TranslatedSql t = translateNamedParameters(sql);
    return send(t.sql.toUtf8(), bindParameters(t.names, params), kind);
}

namespace {

bool endsTransaction(const QByteArray& text) {
    const QByteArray t = text.trimmed().toLower();
    return t.startsWith("commit") || t.startsWith("end") || t.startsWith("prepare transaction");
}

} // namespace

Result Session::send(const QByteArray& text, const QList<std::optional<QByteArray>>& values, Kind kind) {
    if (!mayUse() || m_cancel->inFlight)
        refuseSecondStatement(text);
    ensureConnected();
    const auto before = PQtransactionStatus(m_conn);
    // A COMMIT of the outermost guard, or a write that commits by itself, may be held by the
    // server for the synchronous standby: watched while it waits (see standbyWait()).
    const bool watch = m_watchCommit || (kind == Kind::Write && m_depth == 0 && before == PQTRANS_IDLE);
    struct Watching {
        Session& s;
        Watching(Session& session, bool on) : s(session) {
            s.m_commitInFlight = on;
            s.m_standbyLetGo = false;
            if (on)
                s.m_commitUnconfirmed = false;
        }
        ~Watching() { s.m_commitInFlight = false; }
        Watching(const Watching&) = delete;
        Watching& operator=(const Watching&) = delete;
    } watching(*this, watch);
    try {
        Result r = execOnce(text, values);
        if (watch) {
            // Let go before the standby confirmed it (by the time limit, or by a cancel the
            // server answered with its warning that the work is committed here only).
            m_commitUnconfirmed =
                m_standbyLetGo || std::any_of(m_notices.cbegin(), m_notices.cend(), [](const Notice& n) {
                    return n.severity == QLatin1String("WARNING");
                });
            if (m_commitUnconfirmed)
                qCWarning(lcStandby, "committed without the synchronous standby's confirmation");
        }
        return r;
    } catch (const Error& e) {
        if (PQstatus(m_conn) == CONNECTION_OK)
            throw; // the server refused the statement
        if (m_depth > 0) {
            m_transactionLost = true; // its work is gone with the connection
            // ... unless the statement was the COMMIT itself: the guard tells that case apart.
            m_lostAfterSend = true;
            throw;
        }
        // The connection went away with the statement sent. A write may have been carried out
        // (and committed) before the answer was lost, so it is never sent again: the failure is
        // reported as in doubt and the next statement connects anew. A read changes nothing and
        // is retried.
        // Inside a transaction begun by hand, only the statement that ends it can have committed
        // anything: any other one lost the transaction, and nothing of it was written.
        if (kind != Kind::Read && (before == PQTRANS_IDLE || endsTransaction(text)))
            throw Error(e.message(), kCommitInDoubt);
        if (kind != Kind::Read)
            throw Error(e.message(), kConnectionLost);
    }
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw Error(trimmed(PQerrorMessage(m_conn)), kConnectionLost);
    connected();
    return execOnce(text, values);
}

bool Session::execIgnoringErrors(const QString& sql, const Params& params) {
    try {
        exec(sql, params);
        return true;
    } catch (const Error&) {
        // A clean-up statement (a rollback, a drop of what may not exist): the caller goes on
        // either way and learns only whether it ran.
        return false;
    }
}

void Session::copyIn(const QString& copySql, const QByteArray& data) {
    if (!mayUse() || m_cancel->inFlight)
        refuseSecondStatement(copySql.toUtf8());
    ensureConnected();
    PGresult* res = PQexec(m_conn, copySql.toUtf8().constData());
    if (PQresultStatus(res) != PGRES_COPY_IN) {
        Error e = errorFromResult(res, m_conn);
        PQclear(res);
        noteLostConnection();
        throw e;
    }
    PQclear(res);
    if (PQputCopyData(m_conn, data.constData(), int(data.size())) != 1 ||
        PQputCopyEnd(m_conn, nullptr) != 1) {
        noteLostConnection();
        throw Error(trimmed(PQerrorMessage(m_conn)));
    }
    res = PQgetResult(m_conn);
    const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    Error e = ok ? Error(QString()) : errorFromResult(res, m_conn);
    PQclear(res);
    while ((res = PQgetResult(m_conn)))
        PQclear(res);
    if (!ok) {
        noteLostConnection();
        throw e;
    }
}

void Session::note(Topic topic) {
    Changes c;
    c.note(topic);
    keep(std::move(c));
}

void Session::note(Topic topic, qint64 key) {
    Changes c;
    c.note(topic, key);
    keep(std::move(c));
}

void Session::note(Topic topic, const QList<qint64>& keys) {
    Changes c;
    c.note(topic, keys);
    keep(std::move(c));
}

void Session::keep(Changes changes) {
    if (m_notes.isEmpty())
        deliver(changes);
    else
        m_notes.last().merge(changes);
}

void Session::deliver(const Changes& changes) {
    if (changes.isEmpty() || !m_listener)
        return;
    // The work is committed: whatever goes wrong in a view's refresh is not the unit's failure.
    try {
        m_listener(changes);
    } catch (const std::exception& e) {
        qCWarning(lcNotes, "the change listener failed: %s", e.what());
    } catch (...) {
        qCWarning(lcNotes, "the change listener failed");
    }
}

int Session::backendPid() const {
    return m_conn ? PQbackendPID(m_conn) : 0;
}

Transaction::Transaction(Session& session) : m_session(session) {
    // A transaction already open on the session (a guard's, or one begun by hand) is never
    // committed from here: this guard becomes a savepoint inside it.
    const bool nested = m_session.m_depth > 0 || m_session.inTransaction();
    if (nested) {
        m_savepoint = "korvel_sp_" + QByteArray::number(m_session.m_depth + 1);
        m_session.exec(QStringLiteral("SAVEPOINT ") + QString::fromLatin1(m_savepoint));
    } else {
        try {
            m_session.exec(QStringLiteral("BEGIN"));
        } catch (const Error& e) {
            // A BEGIN whose answer was lost began nothing that could have been committed.
            if (e.isCommitInDoubt())
                throw Error(e.message(), kConnectionLost);
            throw;
        }
    }
    m_level = ++m_session.m_depth;
    m_session.m_notes.append(Changes());
}

Transaction::~Transaction() {
    if (m_done)
        return;
    if (!m_session.m_transactionLost) {
        if (m_savepoint.isEmpty()) {
            m_session.execIgnoringErrors(QStringLiteral("ROLLBACK"));
        } else {
            const QString sp = QString::fromLatin1(m_savepoint);
            if (m_session.execIgnoringErrors(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp))
                m_session.execIgnoringErrors(QStringLiteral("RELEASE SAVEPOINT ") + sp);
        }
    }
    end(); // what was noted at this level is undone with it
}

Changes Transaction::end() {
    m_done = true;
    --m_session.m_depth;
    if (m_session.m_depth == 0) {
        m_session.m_transactionLost = false;
        m_session.setStandbyWaitText(QString());
    }
    return m_session.m_notes.isEmpty() ? Changes() : m_session.m_notes.takeLast();
}

void Transaction::commit() {
    if (m_done)
        throw Error(QStringLiteral("Транзакция уже завершена"));
    if (m_level != m_session.m_depth)
        throw Error(QStringLiteral("Вложенная транзакция ещё не завершена"));
    // A statement of the transaction failed and nobody rolled back to a savepoint: the server
    // would answer COMMIT with a silent ROLLBACK, so the work is reported as lost instead.
    if (PQtransactionStatus(m_session.m_conn) == PQTRANS_INERROR)
        throw Error(QStringLiteral("Транзакция прервана ошибкой; её изменения не сохранены"));
    if (!m_savepoint.isEmpty()) {
        m_session.exec(QStringLiteral("RELEASE SAVEPOINT ") + QString::fromLatin1(m_savepoint));
        // The notes join the guard around (or, under a transaction begun by hand, go out now).
        m_session.keep(end());
        return;
    }
    m_session.m_lostAfterSend = false;
    try {
        m_session.m_watchCommit = true;
        Result r;
        try {
            r = m_session.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            m_session.m_watchCommit = false;
            throw;
        }
        m_session.m_watchCommit = false;
        const Changes notes = end();
        if (qstrcmp(PQcmdStatus(r.handle()), "COMMIT") != 0)
            throw Error(QStringLiteral("Транзакция прервана ошибкой; её изменения не сохранены"));
        m_session.deliver(notes);
    } catch (const Error& e) {
        if (!m_done && !m_session.inTransaction())
            end(); // the server ended it
        // The COMMIT went out and the connection broke before its answer: the server may have
        // committed. A connection found broken before the COMMIT was sent lost the work for sure.
        if (m_session.m_lostAfterSend) {
            m_session.m_lostAfterSend = false;
            throw Error(QStringLiteral("Связь с сервером прервалась после отправки подтверждения записи (%1)")
                            .arg(e.message()),
                        kCommitInDoubt);
        }
        throw;
    }
}

} // namespace db
