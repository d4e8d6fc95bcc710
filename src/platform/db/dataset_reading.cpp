// The rows of a data set as they are read: whole, or page by page through a PagedReader, and
// read whole again when the reader broke.
#include "platform/db/dataset.h"
#include "platform/db/dataset_background_page.h"
#include "platform/db/dataset_row_match.h"

#include "platform/db/error.h"
#include "platform/db/paged_reader.h"
#include "platform/db/session.h"

#include <optional>
#include <thread>

namespace db {

namespace {

// Rows per page of a list read whole by a worker: few round trips, and a cancel is seen soon.
constexpr int kWholeReadPage = 5000;

DataSet::LongWorkRunner& longWorkRunner() {
    static DataSet::LongWorkRunner runner;
    return runner;
}

} // namespace

void DataSet::setLongWorkRunner(LongWorkRunner runner) {
    longWorkRunner() = std::move(runner);
}

bool DataSet::longReads() {
    return bool(longWorkRunner());
}

bool DataSet::readInBackground(const QString& sortText, const Sought* sought, int* found) {
    const bool whole = !isComplete();
    const QString sql = m_selectSql;
    const Params bindings = whole ? selectBindings() : Params();
    const Session& session = m_session;
    Result rows = m_result; // a snapshot: the worker reads it while this thread goes on
    QVector<int> order;
    // The current row's key, and what is sought, are looked up by the worker too, so that this
    // thread only takes the rows, the order and the positions.
    const QVariant key = currentKey();
    const int keyField = key.isValid() ? fieldIndex(m_keyField) : -1;
    const int sourceBefore = sourceRow(m_current);
    int keyAt = -1, sourceAt = -1, soughtAt = -1;
    std::optional<Error> failure;
    bool refused = false; // no second connection: read on the session's own below
    // While the worker reads the whole, the list asks for no further page of its own: the one on
    // its way comes in meanwhile, so that ending the reading afterwards waits for no server. A
    // cancel or a failure lets the list go on filling.
    struct HeldPages {
        DataSet* set;
        bool held;
        ~HeldPages() {
            if (!held)
                return;
            set->m_pagesHeld = false;
            if (set->isReading())
                set->m_backgroundFetch.start();
        }
    } heldPages{this, whole && !m_pagesHeld};
    if (heldPages.held) {
        m_pagesHeld = true;
        m_backgroundFetch.stop();
    }
    auto locateAll = [&] {
        if (keyField >= 0)
            keyAt = RowMatch(rows, keyField, key).firstIn(order, 0);
        else if (!whole && sourceBefore >= 0)
            sourceAt = int(order.indexOf(sourceBefore));
        if (sought)
            soughtAt = RowMatch(rows, sought->field, sought->value).firstIn(order, 0);
    };
    const bool done = longWorkRunner()([&](const std::function<bool()>& stop) {
        try {
            if (whole) {
                PagedReader reader(session);
                try {
                    rows = reader.open(sql, bindings, kWholeReadPage);
                } catch (const Error&) {
                    refused = true;
                    return true;
                }
                while (reader.isReading()) {
                    if (stop())
                        return false;
                    rows.appendRows(reader.fetchPage(kWholeReadPage));
                }
            }
            if (stop())
                return false;
            order = sortedOrder(rows, sortText);
            locateAll();
        } catch (const Error& e) {
            failure = e;
        }
        return true;
    });
    if (!done)
        return false;
    if (failure)
        throw *failure;
    if (refused) {
        rows = m_session.read(sql, bindings); // throws: nothing changed
        order = sortedOrder(rows, sortText);
        locateAll();
    }
    const int row = m_current;
    if (whole) {
        stopReading();
        m_broken = false;
        m_stale = false;
    }
    m_result = rows;
    m_order = order;
    m_sortText = sortText;
    // The current row stays on its key, or on its record when the rows are the same; else on
    // its position, within the rows.
    const int n = rowCount();
    m_current = keyAt >= 0 ? keyAt : sourceAt >= 0 ? sourceAt : (n == 0 ? -1 : qBound(0, row, n - 1));
    if (found)
        *found = soughtAt;
    emit rowsReset();
    if (whole)
        emit readStateChanged();
    emit currentRowChanged(m_current);
    return true;
}

namespace {
const Error kCancelled(QStringLiteral("Чтение списка отменено"), DataSet::kCancelledState);
} // namespace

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
    if (isReading() && !m_sortText.isEmpty() && longReads()) {
        // The chosen sort over every row, read and sorted by a worker; a cancel or a failure
        // shows the rows in the statement's order instead (the failure told once).
        bool sorted = false;
        try {
            sorted = readInBackground(m_sortText);
        } catch (const Error& e) {
            QMetaObject::invokeMethod(
                this, [this, e] { emit failed(e); }, Qt::QueuedConnection);
        }
        if (!sorted) {
            m_sortText.clear();
            applySort();
        }
    }
    if (isReading())
        m_backgroundFetch.start();
}

Result DataSet::readRows(const Params& bindings, Error* readError) {
    m_backgroundFetch.stop();
    dropBackgroundPage();
    if (m_pageRows > 0) {
        if (!m_reader)
            m_reader = std::make_unique<PagedReader>(m_session);
        try {
            Result r = readFirstPage(bindings);
            // A sorted list is sorted over every row (read by a worker afterwards when there is a
            // runner of long work).
            while (!m_sortText.isEmpty() && !longReads() && m_reader->isReading())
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

Result DataSet::readFirstPage(const Params& bindings) {
    if (!longReads())
        return m_reader->open(m_selectSql, bindings, m_pageRows);
    // The connection, the snapshot, the cursor and the first page come on a worker while this
    // thread turns its event loop, so a list of the whole register opens without holding up the
    // windows (the statement may take a while before its first row on a loaded server). The reader
    // is the worker's meanwhile: a read that begins in the meantime (a list refreshed by a change
    // note) makes a reader of its own, and its rows stand.
    std::unique_ptr<PagedReader> reader = std::move(m_reader);
    const quint64 generation = ++m_firstPageReads;
    const QString sql = m_selectSql;
    const int rows = m_pageRows;
    Result first;
    std::optional<Error> failure;
    longWorkRunner()([&](const std::function<bool()>&) {
        // One page: it is read to its end even when the operator asks to stop, and shown.
        try {
            first = reader->open(sql, bindings, rows);
        } catch (const Error& e) {
            failure = e;
        }
        return true;
    });
    if (generation != m_firstPageReads || m_reader)
        return m_result;
    m_reader = std::move(reader);
    if (failure)
        throw *failure;
    return first;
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
    dropBackgroundPage();
    if (m_reader)
        m_reader->close();
}

bool DataSet::isReading() const {
    // While the worker reads, the reader is its to change; a page on its way means more rows.
    return m_backgroundPage || (m_reader && m_reader->isReading());
}

void DataSet::dropBackgroundPage() {
    if (!m_backgroundPage)
        return;
    m_backgroundPage->worker.join();
    m_backgroundPage.reset();
}

Result DataSet::readPage() {
    if (!m_backgroundPage)
        return m_reader->fetchPage(m_pageRows);
    const std::unique_ptr<BackgroundPage> pending = std::move(m_backgroundPage);
    pending->worker.join();
    if (pending->error)
        throw *pending->error;
    return pending->page;
}

void DataSet::fetchInBackground() {
    if (m_pagesHeld || m_backgroundPage || !m_reader || !m_reader->isReading())
        return;
    m_backgroundPage = std::make_unique<BackgroundPage>();
    BackgroundPage* pending = m_backgroundPage.get();
    PagedReader* reader = m_reader.get();
    const int rows = m_pageRows;
    // The data set outlives the worker (it waits for it before it reads again, ends the reading
    // or goes), and a call queued to a data set that has gone is never made.
    pending->worker = std::thread([this, pending, reader, rows] {
        try {
            pending->page = reader->fetchPage(rows);
        } catch (const Error& e) {
            pending->error = e;
        }
        QMetaObject::invokeMethod(this, &DataSet::onBackgroundPage, Qt::QueuedConnection);
    });
}

void DataSet::onBackgroundPage() {
    // Taken already by whatever needed the page at once, or dropped.
    if (!m_backgroundPage)
        return;
    if (fetchMore() && isReading())
        m_backgroundFetch.start();
}

bool DataSet::fetchPage() {
    if (!isReading())
        return false;
    Result page;
    try {
        page = readPage();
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
    if (longReads() && !isComplete()) {
        if (!readInBackground(m_sortText))
            throw kCancelled;
        return;
    }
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

int DataSet::readAllAndFind(const Sought& sought) {
    int found = -1;
    if (!readInBackground(m_sortText, &sought, &found))
        throw kCancelled;
    return found;
}

DataSet::Snapshot DataSet::snapshot() {
    fetchAll();
    return {m_result, m_order};
}

} // namespace db
