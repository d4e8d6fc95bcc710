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
    // A first page on its way is dropped: every row is read here. A cancel or a failure starts
    // that read again, so that the data set is left as it was, loading.
    struct Resumed {
        DataSet* set;
        std::optional<Landing> landing;
        bool taken = false;
        ~Resumed() {
            if (!landing || taken)
                return;
            try {
                set->startRead(*landing);
            } catch (const Error& e) {
                QMetaObject::invokeMethod(
                    set, [set = set, e] { emit set->failed(e); }, Qt::QueuedConnection);
            }
        }
    } resumed{this, isLoading() ? std::optional<Landing>(m_pendingRead->landing) : std::nullopt};
    dropPendingRead();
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
    resumed.taken = true;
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
    if (m_reader)
        m_reader->close();
    // A query: after a lost connection the session may send it again. Throws before anything
    // changes.
    m_result = m_session.read(m_selectSql, bindings);
    m_broken = false;
    m_readError = Error();
    m_stale = false;
    applySort();
}

bool DataSet::startRead(const Landing& landing) {
    if (m_pageRows <= 0)
        return false;
    const Params bindings = selectBindings(); // throws before anything changes
    // The rows of an unfinished reading are a part from now on, its reader being ended; they
    // stay shown until the new ones come.
    const bool unfinished = isReading() && !isLoading();
    stopReading();
    if (unfinished)
        m_broken = true;
    auto read = std::make_unique<PendingRead>();
    // The reader's connection is used again when the data set has one to itself; a superseded
    // read's worker keeps its own.
    read->reader = m_reader ? std::move(m_reader) : std::make_unique<PagedReader>(m_session);
    read->sql = m_selectSql;
    read->bindings = bindings;
    read->pageRows = m_pageRows;
    read->sortText = m_sortText;
    read->landing = landing;
    PendingRead* pending = read.get();
    // The data set outlives the worker (it waits for it when it goes), and a call queued to a
    // data set that has gone is never made.
    pending->worker = std::thread([this, pending] {
        try {
            pending->rows = pending->reader->open(pending->sql, pending->bindings, pending->pageRows);
            if (!pending->sortText.isEmpty()) {
                // A sorted list is sorted over every row.
                while (pending->reader->isReading() && !pending->dropped)
                    pending->rows.appendRows(pending->reader->fetchPage(kWholeReadPage));
                if (!pending->dropped) {
                    pending->order = sortedOrder(pending->rows, pending->sortText);
                    pending->sorted = true;
                }
            }
        } catch (const Error& e) {
            pending->error = e;
        }
        // A dropped read's connection is ended here, not on the data set's thread.
        if (pending->dropped)
            pending->reader.reset();
        QMetaObject::invokeMethod(
            this, [this, pending] { onReadDone(pending); }, Qt::QueuedConnection);
    });
    m_pendingRead = std::move(read);
    m_movedWhileLoading = false;
    emit readStateChanged();
    return true;
}

void DataSet::dropPendingRead() {
    if (!m_pendingRead)
        return;
    m_pendingRead->dropped = true;
    m_droppedReads.push_back(std::move(m_pendingRead));
}

void DataSet::onReadDone(PendingRead* done) {
    if (!m_pendingRead || m_pendingRead.get() != done) {
        // Superseded: its worker has ended (this call was the last thing it did).
        for (auto it = m_droppedReads.begin(); it != m_droppedReads.end(); ++it)
            if (it->get() == done) {
                (*it)->worker.join();
                m_droppedReads.erase(it);
                break;
            }
        return;
    }
    const std::unique_ptr<PendingRead> read = std::move(m_pendingRead);
    read->worker.join();
    const Landing& landing = read->landing;
    Result rows;
    Error readError;
    if (read->error) {
        // Without the reader (a second connection refused, or lost; or the statement refused,
        // which the session's connection then tells again) the rows are read whole.
        readError = read->reader->isBroken() ? read->reader->error() : *read->error;
        read->reader->close();
        m_reader = std::move(read->reader);
        try {
            rows = m_session.read(read->sql, read->bindings);
            qWarning("Список прочитан целиком по основному соединению: %s",
                     qUtf8Printable(readError.message()));
        } catch (const Error& e) {
            // The rows shown stay, and are not those of the statement's parameters.
            m_stale = true;
            m_readError = e;
            if (m_state != DataSetState::Browse && landing.endEdit)
                cancel();
            const int n = rowCount();
            m_current = n == 0 ? -1 : qBound(0, m_current, n - 1);
            emit readStateChanged();
            emit rowsReset();
            emit currentRowChanged(m_current);
            emit failed(e);
            return;
        }
    } else {
        rows = read->rows;
        m_reader = std::move(read->reader);
    }
    // The current row's key now, when the operator moved over the rows shown meanwhile (rows of
    // the same statement, unless the read follows a master's move).
    const QVariant movedTo = m_movedWhileLoading && landing.onKey ? currentKey() : QVariant();
    m_result = rows;
    m_broken = false;
    m_readError = readError;
    m_stale = false;
    if (read->sorted && read->sortText == m_sortText)
        m_order = read->order;
    else
        applySort();
    if (landing.endEdit && m_state != DataSetState::Browse) {
        m_buffer.clear();
        m_oldValues.clear();
        m_touched.clear();
        setState(DataSetState::Browse);
    }
    if (movedTo.isValid())
        moveToKeyOrClamp(movedTo, m_current);
    else if (landing.onKey)
        moveToKeyOrClamp(landing.key, landing.row);
    else
        m_current = rowCount() > 0 ? 0 : -1;
    emit rowsReset();
    emit readStateChanged();
    emit currentRowChanged(m_current);
    if (isReading())
        m_backgroundFetch.start();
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
    dropPendingRead();
    if (m_reader)
        m_reader->close();
}

bool DataSet::isReading() const {
    // While the worker reads, the reader is its to change; a page on its way means more rows.
    return m_pendingRead || m_backgroundPage || (m_reader && m_reader->isReading());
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
    // The first page is on its way: there is nothing further to read yet.
    if (!isReading() || isLoading())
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
    if (isLoading()) {
        readWholeAgain(); // drops the page on its way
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
