// The rows of a data set as they are read: whole, or page by page through a PagedReader, and
// read whole again when the reader broke.
#include "platform/db/dataset.h"

#include "platform/db/error.h"
#include "platform/db/paged_reader.h"
#include "platform/db/session.h"

namespace db {

void DataSet::runSelect() {
    const Params bindings = selectBindings();
    // The rows shown stay when the statement fails; those of an unfinished reading are a part
    // from now on, since its reader is gone.
    const bool unfinished = isReading();
    Error readError;
    Result r;
    try {
        r = readRows(bindings, &readError);
    } catch (const Error& e) {
        if (unfinished) {
            m_broken = true;
            m_readError = e;
            emit readStateChanged();
        }
        throw;
    }
    m_result = r;
    m_broken = false;
    m_readError = readError;
    m_stale = false;
    applySort();
    if (isReading())
        m_backgroundFetch.start();
}

Result DataSet::readRows(const Params& bindings, Error* readError) {
    m_backgroundFetch.stop();
    if (m_pageRows > 0) {
        if (!m_reader)
            m_reader = std::make_unique<PagedReader>(m_session);
        try {
            Result r = m_reader->open(m_selectSql, bindings, m_pageRows);
            // A sorted list is sorted over every row.
            while (m_reader->isReading() && !m_sortText.isEmpty())
                r.appendRows(m_reader->fetchPage(m_pageRows));
            return r;
        } catch (const Error&) {
            // Without the reader (a second connection refused, or lost; or the statement
            // refused, which the session's connection then tells again) the rows are read whole.
            *readError = m_reader->error();
            m_reader->close();
        }
        Result whole = m_session.read(m_selectSql, bindings); // throws before anything changes
        qWarning("Список прочитан целиком по основному соединению: %s", qUtf8Printable(readError->message()));
        return whole;
    }
    if (m_reader)
        m_reader->close();
    // A query: after a lost connection the session may send it again.
    return m_session.read(m_selectSql, bindings);
}

void DataSet::readWholeAgain() {
    const QVariant key = currentKey();
    const int row = m_current;
    // One statement on the session's connection: one snapshot, newer than the broken one.
    Result whole = m_session.read(m_selectSql, selectBindings()); // throws: the rows stay
    stopReading();
    m_result = whole;
    m_broken = false;
    m_stale = false;
    applySort();
    moveToKeyOrClamp(key, row);
    emit rowsReset();
    emit readStateChanged();
    emit currentRowChanged(m_current);
}

void DataSet::stopReading() {
    m_backgroundFetch.stop();
    if (m_reader)
        m_reader->close();
}

bool DataSet::isReading() const {
    return m_reader && m_reader->isReading();
}

bool DataSet::fetchPage() {
    if (!isReading())
        return false;
    Result page;
    try {
        page = m_reader->fetchPage(m_pageRows);
    } catch (const Error& e) {
        m_backgroundFetch.stop();
        m_broken = true;
        m_readError = m_reader->isBroken() ? m_reader->error() : e;
        m_reader->close();
        emit readStateChanged();
        throw m_readError;
    }
    const int n = page.rowCount();
    if (n > 0) {
        // Only an unsorted data set reads further pages (a sorted one read them all), so shown
        // rows and result rows are the same.
        const int first = rowCount();
        emit rowsAboutToBeAppended(first, first + n - 1);
        m_result.appendRows(page);
        m_order.reserve(first + n);
        for (int i = 0; i < n; ++i)
            m_order.push_back(first + i);
        emit rowsAppended(first, first + n - 1);
    }
    if (!isReading())
        emit readStateChanged();
    return n > 0;
}

bool DataSet::fetchMore() {
    try {
        return fetchPage();
    } catch (const Error& e) {
        // Told after the view that asked for the page has done its work, not inside it.
        QMetaObject::invokeMethod(
            this, [this, e] { emit failed(e); }, Qt::QueuedConnection);
        return false;
    }
}

void DataSet::fetchAll() {
    while (isReading()) {
        try {
            fetchPage();
        } catch (const Error&) {
            break; // broken: read whole below
        }
    }
    if (m_broken)
        readWholeAgain();
}

DataSet::Snapshot DataSet::snapshot() {
    fetchAll();
    return {m_result, m_order};
}

void DataSet::fetchInBackground() {
    if (fetchMore() && isReading())
        m_backgroundFetch.start();
}

} // namespace db
