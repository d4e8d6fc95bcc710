/*
 * Holds the rows of a select statement and lets views browse, search, sort and edit them. The raw
 * rows sit in m_result, and m_order maps each shown row to its row there, so sorting only rebuilds
 * m_order. A master data set can drive this one: its current row's link values become parameters
 * here, and a change in them re-reads the rows. Reads go through startRead(); when it returns
 * false, runSelect() reads in place. Edits collect in a buffer under lower-case names, starting
 * from Browse through edit() or append(). post() and remove() bind the buffer, the old values and
 * the parameters into the configured statements, note the write topic on the session, then
 * re-read.
 */
#include "platform/db/dataset.h"
#include "platform/db/dataset_background_page.h"
#include "platform/db/dataset_row_match.h"

#include "platform/db/error.h"
#include "platform/db/paged_reader.h"
#include "platform/db/session.h"
#include "platform/db/sort_order.h"

#include <QCollator>
#include <QDate>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace db {

namespace {

// One usable sort column, resolved to its index in the result. Sort keys that name a column the
// result lacks are dropped in sortedOrder().
struct SortKey {
    int field;
    bool descending;
};

// Compares two values of one column: NULL first, numbers as numbers, dates as dates, text
// with the locale's collation.
int compareValues(const Result& r, int a, int b, int field, FieldType type, const QCollator& collator) {
    // Two NULLs are equal, and NULL comes before any value. A descending key flips this in the
    // caller, so NULLs then come last.
    const bool na = r.isNull(a, field), nb = r.isNull(b, field);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    switch (type) {
    case FieldType::Integer: {
        // Integers are compared as numbers, not as text, so 9 comes before 10.
        const qint64 x = Result::parseInteger(r.rawText(a, field), r.rawLength(a, field));
        const qint64 y = Result::parseInteger(r.rawText(b, field), r.rawLength(b, field));
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Numeric:
        // Decimals are compared from their raw text and never pass through double.
        return Result::compareDecimal(QByteArrayView(r.rawText(a, field), r.rawLength(a, field)),
                                      QByteArrayView(r.rawText(b, field), r.rawLength(b, field)));
    case FieldType::Float: {
        const double x = Result::parseFloat(r.rawText(a, field), r.rawLength(a, field));
        const double y = Result::parseFloat(r.rawText(b, field), r.rawLength(b, field));
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Date:
    case FieldType::Timestamp:
    case FieldType::Boolean:
        // ISO text orders as the value does; 'f' < 't'.
        return qstrcmp(r.rawText(a, field), r.rawText(b, field));
    default:
        // The collator set up in sortedOrder() ignores case and compares digit runs as numbers, so
        // "a2" sorts before "a10".
        return collator.compare(r.text(a, field), r.text(b, field));
    }
}

// ":Id", "id" and "ID" all become "id", so they name one parameter. This also matches the names
// translateNamedParameters() reports.
QString normalisedName(QString name) {
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    return name.toLower();
}

// The value of a link field in the master's current row (null when the master has none).
QVariant linkValue(const DataSet& master, const QString& field) {
    return master.currentRow() >= 0 ? master.value(master.currentRow(), field) : QVariant();
}

} // namespace

DataSet::DataSet(Session& session, QObject* parent) : DataSet(session, QString(), parent) {}

DataSet::DataSet(Session& session, const QString& selectSql, QObject* parent)
    : QObject(parent), m_session(session), m_selectSql(selectSql) {
    // A zero-interval single-shot timer: fetchInBackground runs once, on a later turn of the event
    // loop, not inside the call that starts the timer.
    m_backgroundFetch.setSingleShot(true);
    m_backgroundFetch.setInterval(0);
    connect(&m_backgroundFetch, &QTimer::timeout, this, &DataSet::fetchInBackground);
}

// The cursor's connection goes with the data set; its transaction ends with it. A page on its way
// is waited for first: the worker uses the reader. So are the reads of the statement on their way,
// told to stop at their next page.
DataSet::~DataSet() {
    dropBackgroundPage();
    dropPendingRead();
    for (const std::unique_ptr<PendingRead>& read : m_droppedReads)
        read->worker.join();
}

void DataSet::setSelectSql(const QString& sql) {
    m_selectSql = sql;
}

// Names are normalised the way parameters are, so statementBindings() can match them against the
// statement's parameter names.
void DataSet::setOptionalFields(const QStringList& fields) {
    m_optionalFields.clear();
    for (const QString& f : fields)
        m_optionalFields << normalisedName(f);
}

void DataSet::setParam(const QString& name, const QVariant& value) {
    m_params.insert(normalisedName(name), value);
}

void DataSet::clearParams() {
    m_params.clear();
}

QVariant DataSet::param(const QString& name) const {
    return m_params.value(normalisedName(name));
}

void DataSet::setMaster(DataSet* master, const QStringList& linkFields) {
    // Only the old master's connections to this object are cut.
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    // The parameters of the old link belonged to it.
    for (const QString& f : m_linkFields)
        m_params.remove(normalisedName(f));
    m_master = master;
    m_linkFields = linkFields;
    if (m_master) {
        // A move to another master row and a whole new set of master rows both re-evaluate the
        // link.
        connect(m_master, &DataSet::currentRowChanged, this, &DataSet::onMasterRowChanged);
        connect(m_master, &DataSet::rowsReset, this, &DataSet::onMasterRowChanged);
    }
}

void DataSet::onMasterRowChanged() {
    if (!isOpen())
        return;
    // A master that is itself being edited keeps its detail where it is.
    if (m_master->state() != DataSetState::Browse)
        return;
    // A link counts as changed when the value differs, or when one side has a value and the other
    // has none.
    bool changed = false;
    for (const QString& f : m_linkFields) {
        const QVariant v = linkValue(*m_master, f);
        if (!sameValue(param(f), v) || param(f).isValid() != v.isValid()) {
            setParam(f, v);
            changed = true;
        }
    }
    // The read is skipped only when no link value changed, the master has a current row and the
    // last read did not fail. A master with no row always re-reads, so the detail follows it to
    // the empty link.
    if (!changed && m_master->currentRow() >= 0 && !m_stale)
        return;
    try {
        // When startRead() takes the read, the rows arrive later and this returns at once.
        // Otherwise the statement is read here.
        if (startRead(Landing::firstRow(true)))
            return;
        runSelect();
    } catch (const Error& e) {
        // Marked stale so the next master move re-reads even if the link values have not changed.
        m_stale = true;
        emit failed(e);
        return;
    }
    // An edit or insert under way in the detail belonged to the previous master row, so it is
    // dropped, not posted.
    if (m_state != DataSetState::Browse) {
        m_buffer.clear();
        m_oldValues.clear();
        m_touched.clear();
        setState(DataSetState::Browse);
    }
    m_current = rowCount() > 0 ? 0 : -1;
    emit rowsReset();
    emit currentRowChanged(m_current);
}

// Link values come live from the master's current row. There are none when the master has no row,
// and each link then binds as an invalid QVariant.
Params DataSet::selectBindings() const {
    QVariantMap linkValues;
    if (m_master && m_master->currentRow() >= 0)
        for (const QString& f : m_linkFields)
            linkValues.insert(f, m_master->value(m_master->currentRow(), f));
    return bindingsWith(linkValues);
}

// Explicit parameters win over link values: after setParam("id", 5) with link field "id", 5 is
// bound whatever the master shows. Names used only by the insert, modify or delete statements are
// left out quietly. A name no statement uses throws.
Params DataSet::bindingsWith(const QVariantMap& linkValues) const {
    Params given = m_params;
    if (m_master) {
        for (const QString& f : m_linkFields)
            if (!given.contains(normalisedName(f)))
                given.insert(normalisedName(f), linkValues.value(f));
    }
    const QStringList names = translateNamedParameters(m_selectSql).names;
    QStringList attached;
    for (const QString* sql : {&m_insertSql, &m_modifySql, &m_deleteSql})
        attached += translateNamedParameters(*sql).names;
    Params bound;
    for (auto it = given.constBegin(); it != given.constEnd(); ++it) {
        if (names.contains(it.key()))
            bound.insert(it.key(), it.value());
        else if (!attached.contains(it.key()))
            throw Error(QStringLiteral("Параметр :%1 не используется в запросе").arg(it.key()));
    }
    return bound; // a name of the select without a value is refused by the session
}

// Returns false once every row is read. Otherwise it returns true after reading more. After
// fetchPage(), *from is left alone, so the caller scans only the new rows. When the rows are read
// anew, *from becomes 0 because every row may have changed.
bool DataSet::readFurther(int* from) {
    if (isComplete())
        return false;
    if (longReads()) {
        fetchAll(); // every row at once, by a worker; throws when cancelled
        *from = 0;
        return true;
    }
    // A further page is read only while a reader is running and no first page is still pending.
    if (isReading() && !isLoading()) {
        try {
            fetchPage();
            return true;
        } catch (const Error&) {
            // The reader broke on this page: the list is marked broken and failed() says so once;
            // what needs every row reads the whole again below, in a new snapshot.
        }
    }
    readWholeAgain(); // throws
    *from = 0;
    return true;
}

// Scans the shown rows from `from` onward and reads further only when the rows read so far lack
// the value. The result is a shown row index, or -1 when no row holds the value.
int DataSet::findRow(int field, const QVariant& value) {
    int from = 0;
    // The rows shown while a first page is on its way are the old ones: every row is read anew.
    if (isLoading()) {
        if (longReads())
            return readAllAndFind({field, value});
        readWholeAgain(); // drops the page on its way
    }
    do {
        if (const int at = RowMatch(m_result, field, value).firstIn(m_order, from); at >= 0)
            return at;
        // The rest read whole by a worker, which looks through every row itself.
        if (longReads() && !isComplete())
            return readAllAndFind({field, value});
        // The next scan starts where the rows already searched end, unless readFurther() resets
        // `from` to 0.
        from = rowCount();
    } while (readFurther(&from));
    return -1;
}

// Re-reads after a write and lands on the row with `key`, or else near shown row `row`.
void DataSet::reread(const QVariant& key, int row) {
    try {
        if (startRead(Landing::at(key, row)))
            return;
        runSelect();
    } catch (const Error& e) {
        // On failure the current row is clamped to the rows still held, and the failure is
        // reported after the views are told to reload.
        m_current = rowCount() == 0 ? -1 : qBound(0, row, rowCount() - 1);
        emit rowsReset();
        emit failed(e);
        return;
    }
    moveToKeyOrClamp(key, row);
    emit rowsReset();
    emit currentRowChanged(m_current);
}

void DataSet::open() {
    if (isOpen())
        return;
    // Link parameters are taken from the master before the first read, so the select binds the
    // master's current values.
    if (m_master)
        for (const QString& f : m_linkFields)
            setParam(f, linkValue(*m_master, f));
    if (startRead(Landing::firstRow(false))) {
        // Open and empty until the first page comes.
        m_current = -1;
        setState(DataSetState::Browse);
        emit rowsReset();
        emit currentRowChanged(m_current);
        return;
    }
    runSelect();
    m_current = rowCount() > 0 ? 0 : -1;
    setState(DataSetState::Browse);
    emit rowsReset();
    emit currentRowChanged(m_current);
}

void DataSet::openOn(const Result& rows) {
    if (isOpen())
        return;
    if (m_master)
        for (const QString& f : m_linkFields)
            setParam(f, linkValue(*m_master, f));
    // Any running reader is stopped so its pages cannot replace the rows handed in. The error,
    // broken and stale marks of earlier reads are cleared with it.
    stopReading();
    m_result = rows;
    m_broken = false;
    m_readError = Error();
    m_stale = false;
    applySort();
    m_current = rowCount() > 0 ? 0 : -1;
    setState(DataSetState::Browse);
    emit rowsReset();
    emit currentRowChanged(m_current);
}

void DataSet::close() {
    if (!isOpen())
        return;
    stopReading();
    m_broken = false;
    m_readError = Error();
    m_result = Result();
    m_order.clear();
    m_buffer.clear();
    m_current = -1;
    setState(DataSetState::Inactive);
    emit rowsReset();
    emit currentRowChanged(m_current);
}

// A pending edit is cancelled, not posted. The key and position are taken before the read so the
// cursor returns to the same record, or near it.
void DataSet::refresh() {
    if (!isOpen()) {
        open();
        return;
    }
    if (m_state != DataSetState::Browse)
        cancel();
    const QVariant key = currentKey();
    const int row = m_current;
    if (startRead(Landing::at(key, row)))
        return;
    runSelect();
    moveToKeyOrClamp(key, row);
    emit rowsReset();
    emit currentRowChanged(m_current);
}

// Re-reads only the rows with the given keys. This needs an integer key column, Browse state and
// every row already read; anything else falls back to a full refresh().
void DataSet::refreshRows(const QList<qint64>& keys) {
    if (!isOpen() || keys.isEmpty())
        return;
    const int keyField = fieldIndex(m_keyField);
    if (keyField < 0 || fieldType(keyField) != FieldType::Integer || m_state != DataSetState::Browse ||
        !isComplete()) {
        refresh();
        return;
    }
    // The statement's own rows narrowed to the keys: the server applies the condition inside
    // the statement, so a key column with an index is looked up, not scanned for.
    QString sql = m_selectSql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    QStringList literal;
    // The keys go in as one array literal, bound as a single parameter and cast to bigint[]: keys
    // 4 and 7 give "{4,7}".
    for (qint64 key : keys)
        literal << QString::number(key);
    Params bindings = selectBindings();
    bindings.insert(QStringLiteral("korvel_keys"),
                    QLatin1Char('{') + literal.join(QLatin1Char(',')) + QLatin1Char('}'));
    Result fresh;
    try {
        fresh = m_session.read(QStringLiteral("select * from (") + sql +
                                   QStringLiteral(") korvel_rows where korvel_rows.\"") + m_keyField +
                                   QStringLiteral("\" = any(cast(:korvel_keys as bigint[]))"),
                               bindings);
    } catch (const Error&) {
        // A statement that cannot be narrowed so (its columns clash) is read whole; a server
        // that refuses is told by that read.
        refresh();
        return;
    }
    // Where each key is among the rows now. A change may name every row of the register: the
    // lookups stay linear.
    const QSet<qint64> wanted(keys.cbegin(), keys.cend());
    // Maps each wanted key to its row in m_result. If a key occurs in two rows, the later row
    // wins.
    QHash<qint64, int> sourceOf;
    for (int r = 0; r < m_result.rowCount(); ++r)
        if (!m_result.isNull(r, keyField)) {
            const qint64 key =
                Result::parseInteger(m_result.rawText(r, keyField), m_result.rawLength(r, keyField));
            if (wanted.contains(key))
                sourceOf.insert(key, r);
        }
    const int freshKey = fresh.columnIndex(m_keyField);
    // A count that differs means a key was deleted, left the statement's condition, or is
    // duplicated. A changed column set also cannot be patched in place; both cases read
    // everything.
    if (fresh.rowCount() != sourceOf.size() || fresh.columnCount() != m_result.columnCount() ||
        freshKey < 0) {
        refresh();
        return;
    }
    QList<int> changed;
    for (int r = 0; r < fresh.rowCount(); ++r) {
        const auto at = sourceOf.constFind(
            Result::parseInteger(fresh.rawText(r, freshKey), fresh.rawLength(r, freshKey)));
        if (at == sourceOf.constEnd()) {
            refresh();
            return;
        }
        // Each fresh row overwrites the old row in place, so its source index, and without a sort
        // its shown position, stays the same.
        m_result.replaceRow(*at, fresh, r);
        changed << *at;
    }
    // Under a sort, new values may move rows, so the order is rebuilt and the current record is
    // found again by its key.
    if (!m_sortText.isEmpty()) {
        const QVariant key = currentKey();
        applySort();
        moveToKeyOrClamp(key, m_current);
        emit rowsReset();
        emit currentRowChanged(m_current);
        return;
    }
    // shownAt inverts m_order so rowChanged() reports shown positions: m_order [2,0,1] gives
    // shownAt [1,2,0].
    QVector<int> shownAt(m_result.rowCount(), -1);
    for (int shown = 0; shown < m_order.size(); ++shown)
        shownAt[m_order[shown]] = shown;
    for (int source : std::as_const(changed))
        emit rowChanged(shownAt[source]);
}

void DataSet::reopen(const QString& selectSql, DataSet* master, const QStringList& linkFields) {
    // The old statement, master, link and parameters are kept so that a refused in-place read can
    // restore them before the error goes on to the caller.
    const QString oldSql = m_selectSql;
    DataSet* const oldMaster = m_master;
    const QStringList oldLink = m_linkFields;
    const Params oldParams = m_params;
    m_selectSql = selectSql;
    setMaster(master, linkFields);
    if (m_master)
        for (const QString& f : m_linkFields)
            setParam(f, linkValue(*m_master, f));
    try {
        // A paged data set reads on a worker: a statement refused then is told by failed(), and
        // the data set keeps the new statement, stale.
        if (!startRead(Landing::firstRow(true)))
            runSelect();
    } catch (const Error&) {
        m_selectSql = oldSql;
        setMaster(oldMaster, oldLink);
        m_params = oldParams;
        throw;
    }
    // Edits under way are dropped because they belonged to the old statement.
    m_buffer.clear();
    m_oldValues.clear();
    m_touched.clear();
    m_current = rowCount() > 0 ? 0 : -1;
    setState(DataSetState::Browse);
    emit rowsReset();
    emit currentRowChanged(m_current);
}

QVariant DataSet::currentKey() const {
    // Without a key field or a current row, the key is invalid, and callers then land by position
    // alone.
    if (m_keyField.isEmpty() || m_current < 0)
        return QVariant();
    return value(m_current, m_keyField);
}

// First clamps the fallback row, so fallbackRow 7 with 5 rows gives 4. If the key is then found,
// possibly after reading more pages, the cursor moves to it. A failed search is reported and
// leaves the clamped row.
void DataSet::moveToKeyOrClamp(const QVariant& key, int fallbackRow) {
    const int n = rowCount();
    m_current = n == 0 ? -1 : qBound(0, fallbackRow, n - 1);
    if (!key.isValid())
        return;
    const int f = fieldIndex(m_keyField);
    if (f < 0)
        return;
    // The key among the rows read, else among the pages still to come.
    try {
        if (const int at = findRow(f, key); at >= 0)
            m_current = at;
    } catch (const Error& e) {
        emit failed(e);
    }
}

int DataSet::rowCount() const {
    // Counts shown positions, that is m_order, which applySort() rebuilds to cover the result's
    // rows.
    return int(m_order.size());
}
int DataSet::fieldCount() const {
    return m_result.columnCount();
}
QString DataSet::fieldName(int field) const {
    return m_result.columnName(field);
}

QStringList DataSet::fieldNames() const {
    QStringList names;
    for (int i = 0; i < fieldCount(); ++i)
        names << fieldName(i);
    return names;
}

int DataSet::fieldIndex(const QString& name) const {
    return m_result.columnIndex(name);
}
FieldType DataSet::fieldType(int field) const {
    return m_result.columnType(field);
}

// Turns a shown row into a result row. Anything out of range becomes -1, which value(), text(),
// isNull() and money() pass on to the result.
int DataSet::sourceRow(int row) const {
    return row >= 0 && row < m_order.size() ? m_order[row] : -1;
}

QVariant DataSet::value(int row, int field) const {
    return m_result.value(sourceRow(row), field);
}
QVariant DataSet::value(int row, const QString& field) const {
    return value(row, fieldIndex(field));
}
QString DataSet::text(int row, int field) const {
    return m_result.text(sourceRow(row), field);
}
bool DataSet::isNull(int row, int field) const {
    return m_result.isNull(sourceRow(row), field);
}
std::optional<money::Money> DataSet::money(int row, int field) const {
    return m_result.money(sourceRow(row), field);
}
std::optional<money::Money> DataSet::money(int row, const QString& field) const {
    return money(row, fieldIndex(field));
}

// The target is clamped first, with -1 for no rows. A pending edit is posted before moving. post()
// re-reads, which may change the row count, so the target is clamped again afterwards.
bool DataSet::setCurrentRow(int row) {
    if (rowCount() == 0)
        row = -1;
    else
        row = qBound(0, row, rowCount() - 1);
    if (row == m_current)
        return true;
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        try {
            post();
        } catch (const Error& e) {
            emit failed(e);
            // Views that moved ahead of the data set go back to its row.
            emit currentRowChanged(m_current);
            return false;
        }
        if (rowCount() == 0)
            row = -1;
        else
            row = qBound(0, row, rowCount() - 1);
        if (row == m_current)
            return true;
    }
    m_current = row;
    // Noted so that a move made while the first page is pending is known once the page arrives.
    if (isLoading())
        m_movedWhileLoading = true;
    emit currentRowChanged(m_current);
    return true;
}

bool DataSet::first() {
    // False when there are no rows or a pending edit failed to post.
    return setCurrentRow(0) && m_current >= 0;
}

bool DataSet::next() {
    // With no current row, or at the last one, the cursor goes past the end without emitting
    // currentRowChanged.
    if (m_current < 0 || m_current + 1 >= rowCount()) {
        m_current = rowCount(); // past the end: eof()
        return false;
    }
    return setCurrentRow(m_current + 1);
}

std::optional<money::Money> DataSet::fieldMoney(const QString& field) const {
    // While editing, the buffer wins. In Insert, a field not in the buffer has no value, rather
    // than the current row's.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        const QString key = field.toLower();
        if (m_buffer.contains(key))
            return toMoney(m_buffer.value(key));
        if (m_state == DataSetState::Insert)
            return std::nullopt;
    }
    return m_current >= 0 ? money(m_current, field) : std::nullopt;
}

QVariant DataSet::fieldValue(const QString& field) const {
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        const QString key = field.toLower();
        if (m_buffer.contains(key))
            return m_buffer.value(key);
        if (m_state == DataSetState::Insert)
            return QVariant();
    }
    return m_current >= 0 && m_current < rowCount() ? value(m_current, field) : QVariant();
}

void DataSet::setSortText(const QString& sortText) {
    // The key and the source row are taken before reordering, so the same record can be found
    // afterwards.
    const QVariant key = currentKey();
    const int src = sourceRow(m_current);
    // A worker sorts when rows are still unread or when more than kRowsSortedAtOnce are held.
    // Smaller, fully read sets are sorted here.
    if (longReads() && !sortText.isEmpty() && (!isComplete() || rowCount() > kRowsSortedAtOnce)) {
        // Read and sorted by a worker; a cancel or a failure leaves the rows and order as they were.
        try {
            readInBackground(sortText);
        } catch (const Error& e) {
            emit failed(e);
        }
        return;
    }
    // Sorting here needs every row, so the rest is read first. If that fails, the sort text is
    // left unchanged.
    if (!sortText.isEmpty() && !isComplete()) {
        try {
            fetchAll();
        } catch (const Error& e) {
            emit failed(e);
            return;
        }
    }
    m_sortText = sortText;
    applySort();
    if (!isOpen())
        return;
    if (key.isValid()) {
        moveToKeyOrClamp(key, m_current);
    } else {
        // Without a key, the current row follows its source row to its new shown position, else it
        // falls back to the first row.
        const int at = int(m_order.indexOf(src));
        m_current = at >= 0 ? at : (rowCount() ? 0 : -1);
    }
    emit rowsReset();
    emit currentRowChanged(m_current);
}

void DataSet::toggleSort(const QString& field) {
    if (!isOpen())
        return;
    setSortText(SortOrder::parse(m_sortText).toggled(field).text());
}

// Starts from statement order. The stable sort keeps rows that tie on every key in that order. For
// "a desc, b", rows are compared on a with the result flipped, and on b only when a ties.
QVector<int> DataSet::sortedOrder(const Result& rows, const QString& sortText) {
    const int n = rows.rowCount();
    QVector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    QVector<SortKey> keys;
    // Kept in a variable: ranging over keys() of a temporary would read it after its end.
    const SortOrder sort = SortOrder::parse(sortText);
    for (const SortOrder::Key& key : sort.keys()) {
        const int f = rows.columnIndex(key.field);
        if (f >= 0)
            keys.push_back({f, key.descending});
    }
    // No sort text, or no key naming an existing column, leaves the statement order.
    if (keys.isEmpty())
        return order;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    QVector<FieldType> types;
    for (const SortKey& k : keys)
        types << rows.columnType(k.field);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (int i = 0; i < keys.size(); ++i) {
            int c = compareValues(rows, a, b, keys[i].field, types[i], collator);
            if (c != 0)
                return keys[i].descending ? c > 0 : c < 0;
        }
        return false;
    });
    return order;
}

void DataSet::applySort() {
    m_order = sortedOrder(m_result, m_sortText);
}

// Returns true only when the value is found and the cursor could move to it, which may mean
// posting a pending edit first.
bool DataSet::locate(const QString& field, const QVariant& value) {
    // The rows shown while a first page is on its way are the old ones (none after open()): every
    // row is read now, and searched.
    if (isLoading()) {
        try {
            fetchAll();
        } catch (const Error& e) {
            emit failed(e);
            return false;
        }
    }
    const int f = fieldIndex(field);
    if (f < 0)
        return false;
    int at = -1;
    try {
        at = findRow(f, value);
    } catch (const Error& e) {
        // The rows not read yet could not be searched: not found is not claimed silently.
        emit failed(e);
        return false;
    }
    return at >= 0 && setCurrentRow(at);
}

void DataSet::setState(DataSetState state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void DataSet::edit() {
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (!isOpen() || m_current < 0)
        throw Error(QStringLiteral("Нет записи для изменения"));
    // Snapshots every field under its lower-case name twice: as the editable buffer, and as old
    // values that the modify statement can bind as old_<name>.
    m_buffer.clear();
    m_oldValues.clear();
    m_touched.clear();
    for (int f = 0; f < fieldCount(); ++f) {
        const QString name = fieldName(f).toLower();
        m_oldValues.insert(name, value(m_current, f));
        m_buffer.insert(name, value(m_current, f));
    }
    setState(DataSetState::Edit);
}

// Opens the data set if needed and cancels any edit under way instead of posting it.
void DataSet::append() {
    if (!isOpen())
        open();
    if (m_state != DataSetState::Browse)
        cancel();
    m_buffer.clear();
    m_oldValues.clear();
    m_touched.clear();
    // A detail row starts with the master's link values.
    for (const QString& f : m_linkFields)
        m_buffer.insert(f.toLower(), param(f));
    setState(DataSetState::Insert);
}

// From Browse, the first setValue starts an edit, and edit() throws when there is no current row.
// Each field is recorded as touched once, for the checks in post() and statementBindings().
void DataSet::setValue(const QString& field, const QVariant& value) {
    if (m_state == DataSetState::Browse)
        edit();
    if (m_state == DataSetState::Inactive)
        throw Error(QStringLiteral("Набор данных закрыт"));
    m_buffer.insert(field.toLower(), value);
    if (!m_touched.contains(field.toLower()))
        m_touched << field.toLower();
    emit valueChanged(field);
}

// Values are pooled in rising priority: parameters, then the buffer, which overrides a parameter
// of the same name, then old_<name> entries. A touched field that neither the statement nor the
// result names throws, so a misspelt field is not lost silently. Every name the statement uses
// must have a value, except optional fields, which bind as NULL.
Params DataSet::statementBindings(const QString& sql) const {
    Params pool = m_params;
    for (auto it = m_buffer.constBegin(); it != m_buffer.constEnd(); ++it)
        pool.insert(it.key(), it.value());
    for (auto it = m_oldValues.constBegin(); it != m_oldValues.constEnd(); ++it)
        pool.insert(QStringLiteral("old_") + it.key(), it.value());
    const QStringList names = translateNamedParameters(sql).names;
    for (const QString& field : m_touched)
        if (!names.contains(field) && fieldIndex(field) < 0)
            throw Error(QStringLiteral("Поле %1 не используется в запросе").arg(field));
    Params bound;
    for (const QString& name : names) {
        if (pool.contains(name))
            bound.insert(name, pool.value(name));
        else if (m_optionalFields.contains(name))
            bound.insert(name, QVariant());
        else
            throw Error(QStringLiteral("Не задано значение поля :%1").arg(name));
    }
    return bound;
}

void DataSet::setWriteTopic(Topic topic, const QString& keyColumn) {
    m_writeTopic = topic;
    m_writeKey = keyColumn.toLower();
}

void DataSet::requireWriteTopic() const {
    if (!m_writeTopic)
        throw std::logic_error("db::DataSet: a write without a topic (setWriteTopic() was not called)");
}

// Requires the topic checked by requireWriteTopic(). A key that converts to an integer is noted
// with the topic; anything else notes the topic alone.
void DataSet::noteWrite(const QVariant& key) {
    bool number = false;
    const qint64 k = key.toLongLong(&number);
    if (number)
        m_session.note(*m_writeTopic, k);
    else
        m_session.note(*m_writeTopic);
}

void DataSet::post() {
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    // Insert state uses the insert statement and Edit uses the modify statement.
    const QString& sql = m_state == DataSetState::Insert ? m_insertSql : m_modifySql;
    if (sql.isEmpty())
        throw Error(QStringLiteral("Набор данных не допускает изменений"));
    requireWriteTopic();
    // A text given to an amount column is stored only when it is an amount to the kopeck: the
    // server would round "1.999" to 2,00 without a word.
    for (const QString& f : std::as_const(m_touched)) {
        const int field = fieldIndex(f);
        const QVariant v = m_buffer.value(f);
        // Only touched, non-empty text values bound for a Numeric column are checked. Numbers and
        // empty text pass through as given.
        const bool text = v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
        if (field >= 0 && fieldType(field) == FieldType::Numeric && text && !v.toString().isEmpty() &&
            !exactMoney(v))
            throw Error(QStringLiteral("Сумма \"%1\" не прочитана: введите рубли и не более двух знаков "
                                       "копеек через запятую или точку, например 250,50")
                            .arg(v.toString()));
    }
    const Params p = statementBindings(sql);
    QString keyName = m_keyField.toLower();
    QVariant key = m_buffer.value(keyName);
    QString withReturning = sql;
    // RETURNING is added only for an insert with a key field whose key is not given, and whose
    // statement has no "returning" anywhere in it, compared case-insensitively. The first column
    // of the first returned row then becomes the key.
    const bool wantKey = m_state == DataSetState::Insert && !keyName.isEmpty() && !key.isValid() &&
                         !sql.contains(QLatin1String("returning"), Qt::CaseInsensitive);
    if (wantKey)
        withReturning += QStringLiteral(" RETURNING ") + keyName;
    Result r = m_session.exec(withReturning, p); // throws: state and rows unchanged
    if (wantKey && r.rowCount() > 0)
        key = r.value(0, 0);
    // The key noted for the topic is none without a write key. It is the inserted or given key
    // when the write key is the key field, and otherwise the buffer's value for the write key.
    const QVariant written = m_writeKey.isEmpty()    ? QVariant()
                             : m_writeKey == keyName ? key
                                                     : m_buffer.value(m_writeKey);
    // The position is taken before the edit state is cleared, because reread() falls back to it
    // when the key is not found.
    const int row = m_current;
    m_buffer.clear();
    m_oldValues.clear();
    m_touched.clear();
    setState(DataSetState::Browse);
    noteWrite(written);
    emit posted(r);
    reread(key, row);
}

void DataSet::cancel() {
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    m_buffer.clear();
    m_oldValues.clear();
    m_touched.clear();
    setState(DataSetState::Browse);
    // Views reload so they drop the values shown during the edit.
    emit rowsReset();
}

void DataSet::remove() {
    if (!isOpen() || m_current < 0)
        return;
    if (m_deleteSql.isEmpty())
        throw Error(QStringLiteral("Набор данных не допускает удаления"));
    requireWriteTopic();
    if (m_state != DataSetState::Browse)
        cancel();
    // The current row's values are bound both as <name> and as old_<name>. A field overrides a
    // parameter of the same name.
    Params pool = m_params;
    for (int f = 0; f < fieldCount(); ++f) {
        pool.insert(fieldName(f).toLower(), value(m_current, f));
        pool.insert(QStringLiteral("old_") + fieldName(f).toLower(), value(m_current, f));
    }
    Params p;
    for (const QString& name : translateNamedParameters(m_deleteSql).names) {
        if (!pool.contains(name))
            throw Error(QStringLiteral("Не задано значение поля :%1").arg(name));
        p.insert(name, pool.value(name));
    }
    m_session.exec(m_deleteSql, p);
    noteWrite(m_writeKey.isEmpty() ? QVariant() : pool.value(m_writeKey));
    // With no key to find, the cursor stays at the deleted row's position, clamped to the rows
    // left.
    reread(QVariant(), m_current);
}

// A data set for the statement with its key field set, which refreshRows(), post() and the refresh
// landing all rely on. It is not opened here.
std::unique_ptr<DataSet> keyedList(Session& session, const QString& selectSql, const QString& keyField) {
    auto d = std::make_unique<DataSet>(session, selectSql);
    d->setKeyField(keyField);
    return d;
}

} // namespace db
