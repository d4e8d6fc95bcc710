// Reading the rows of one statement in pages, through a cursor on a connection of its own.
#include "platform/db/paged_reader.h"

#include "platform/db/session.h"

namespace db {

namespace {

const QString kCursor = QStringLiteral("korvel_page");
// The SQLSTATE of a read whose connection went away: nothing was being written (a lost
// connection of a write is 08006, one lost as it committed 08007).
const QString kReadLost = QStringLiteral("08003");

} // namespace

PagedReader::PagedReader(const Session& session) : m_session(session) {}

// The connection goes with the reader; its transaction ends with it.
PagedReader::~PagedReader() = default;

int PagedReader::backendPid() const {
    return m_connection ? m_connection->backendPid() : 0;
}

Error PagedReader::breakWith(const Error& cause, bool rowsGiven) {
    m_firstPage = false;
    // What the server said when it ended the connection while it waited for the next page.
    const Error farewell = m_connection ? m_connection->farewell() : Error();
    const Error& why = farewell.message().isEmpty() ? cause : farewell;
    const QString& state = why.sqlState();
    const bool connectionGone =
        state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P"));
    // A connection that is gone, or was made anew under the cursor (the session reconnects by
    // itself when it finds its connection closed), lost the snapshot and the cursor with it.
    const bool lost =
        connectionGone || !m_connection || !m_connection->isOpen() || m_connection->backendPid() != m_pid;
    QString what = why.message();
    if (lost && state == QLatin1String("34000")) // "the cursor does not exist" on a new connection
        what = QStringLiteral("соединение, по которому он читался, разорвано сервером или сетью");
    else if (lost)
        what = QStringLiteral("соединение, по которому он читался, разорвано (%1)").arg(why.message());
    m_error =
        Error(rowsGiven ? QStringLiteral("Список прочитан не полностью: ") + what
              : lost    ? QStringLiteral("Список не прочитан: ") + what
                        : what,
              // The server's own reason when it gave one (an administrator ended the
              // session: 57P01), else a read whose connection broke.
              lost && !state.startsWith(QLatin1String("57P")) ? kReadLost : state, why.constraintName());
    m_state = State::Broken;
    // The connection is not used again: the next open() makes a new one.
    m_connection.reset();
    m_pid = 0;
    return m_error;
}

Result PagedReader::open(const QString& sql, const Params& params, int pageRows) {
    close();
    if (pageRows <= 0)
        throw Error(QStringLiteral("Число строк страницы должно быть больше нуля"));
    if (!m_connection) {
        try {
            m_connection = m_session.openReader();
        } catch (const Error& e) {
            // A second connection refused (too many, the database closed to new ones) or not
            // made: the server's own words.
            m_connection.reset();
            m_error = Error(QStringLiteral("Второе соединение для чтения списка не открыто: ") + e.message(),
                            e.sqlState().isEmpty() ? QStringLiteral("08001") : e.sqlState());
            m_state = State::Broken;
            throw m_error;
        }
    }
    try {
        // One snapshot for every page, as one statement would read.
        m_connection->exec(QStringLiteral("begin isolation level repeatable read, read only"));
        // No JIT compilation for a list read page by page: the server would compile the whole
        // statement before the first page (costed for every row of a large register), which at
        // 100 000 subscribers is most of the wait for the first screen and at 300 000 seconds of it,
        // while the pages themselves take milliseconds.
        m_connection->exec(QStringLiteral("set local jit = off"));
        m_pid = m_connection->backendPid();
        m_connection->exec(
            QStringLiteral("declare ") + kCursor + QStringLiteral(" no scroll cursor for ") + sql, params);
        m_state = State::Reading;
    } catch (const Error& e) {
        throw breakWith(e, false);
    }
    m_firstPage = true;
    Result first = fetchPage(pageRows);
    m_firstPage = false;
    return first;
}

Result PagedReader::fetchPage(int rows) {
    if (m_state != State::Reading)
        throw m_state == State::Broken ? m_error : Error(QStringLiteral("Список не читается"));
    if (rows <= 0)
        throw Error(QStringLiteral("Число строк страницы должно быть больше нуля"));
    Result page;
    try {
        page = m_connection->exec(QStringLiteral("fetch forward %1 from ").arg(rows) + kCursor);
        // The statement went to the connection the cursor was declared on, not to one made anew.
        if (m_connection->backendPid() != m_pid)
            throw Error(QStringLiteral("cursor lost with its connection"), QStringLiteral("34000"));
    } catch (const Error& e) {
        throw breakWith(e, !m_firstPage);
    }
    if (page.rowCount() < rows) {
        m_connection->execIgnoringErrors(QStringLiteral("rollback"));
        m_state = State::Complete;
    }
    return page;
}

void PagedReader::close() {
    if (m_state == State::Reading && m_connection && m_connection->inTransaction())
        m_connection->execIgnoringErrors(QStringLiteral("rollback"));
    m_error = Error(QString());
    m_state = State::Closed;
}

} // namespace db
