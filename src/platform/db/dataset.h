// A query with named parameters and its rows, with attached insert, modify and delete statements.
#pragma once

#include "platform/db/changes.h"
#include "platform/db/error.h"
#include "platform/db/params.h"
#include "platform/db/result.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {

class PagedReader;
class Session;

// Rows per page of a list that shows its first screen first (DataSet::setPageRows): a few
// screens, so the first is read at once and scrolling seldom waits.
inline constexpr int kListPageRows = 300;

// States of a data set: closed, browsing its rows, editing the current row, inserting a new one.
enum class DataSetState { Inactive, Browse, Edit, Insert };

// Holds the rows of its select statement in the libpq result (values are converted when read)
// and a sort permutation over them. Row numbers are positions in the current (sorted) order.
//
// Editing: edit() or append() start an edit buffer, setValue() fills it, post() runs the
// attached modify or insert statement with the buffer bound by name (":fio" gets the buffer's
// fio; ":old_fio" the value the row had before editing) and then re-reads the rows, keeping
// the current row on the same key. remove() runs the delete statement for the current row.
// A statement the server refuses throws db::Error and leaves the rows and the state as they
// were, so the caller can report it and cancel().
//
// Binding is strict: a name of a statement that has no value (a field of a new row that nobody
// set, a parameter never given) is an error naming it, unless it was declared with
// setOptionalFields(); a field set with setValue() that is neither a column of the rows nor
// named by the statement is an error too. The select statement takes exactly the parameters
// given with setParam() (and the master's link fields); one it does not use is an error unless
// an attached statement uses it.
//
// Master link: setMaster(other, {"id_gorod"}) re-runs this data set with the parameter
// :id_gorod taken from the master's current row whenever that row changes.
//
// Paths driven by signals never throw: when following the master, or moving the current row
// (which posts a pending edit), fails, the rows and state stay as they were and failed()
// carries the error. So does the re-reading after a successful post() or remove(): the change
// is made, only the shown rows are old. A data set whose rows are not those of its parameters
// (following the master failed) is stale until it reads them: refresh() does, and so does the
// master's next move even back to the same row.
//
// First screen first: a data set given setPageRows(n) reads its statement through a PagedReader
// (a cursor on a connection of its own, one read-only snapshot), n rows at a time: open() and
// refresh() read the first page only, so a list of the whole register shows at once. That first
// page is read on a worker thread: open(), refresh(), a master's move and the re-read after post()
// or remove() start the read and return at once, and the data set is loading (isLoading()) until
// the page has come. Meanwhile it shows the rows it had (none after open()): every row shown is
// one the database gave a moment before, a view keeps its place and its selection, and nothing
// is shown that does not exist. The page is taken on the data set's own thread and announced
// (rowsReset(), currentRowChanged(), readStateChanged()); a read begun meanwhile supersedes the
// one on its way, whose rows are dropped. A sorted data set's worker reads every page and sorts
// them before they are taken. What needs every row at once while a first page is on its way
// (locate(), fetchAll(), snapshot(), a sort) drops it and reads the whole as it does for a list
// not read to its end (below). A first page the reader could not give (a second connection
// refused, the statement refused) is read whole on the session's connection when it would have
// come; when that fails too, failed() says why and the data set keeps its rows, stale. Further
// pages are read when a view asks for them (fetchMore(), as a grid scrolls) and, page by page, on
// a worker thread of the data set's own while the event loop runs on, until the last row is read
// (isComplete()): the thread that owns the data set only appends each page when it has come, so
// a list that fills never holds up its window. Whatever needs the next page at once (fetchMore(),
// fetchAll(), locate()) waits for the one on its way rather than read another beside it.
// rowCount() is the rows read so far. rowsAboutToBeAppended()/rowsAppended() announce each
// further page.
//
// A reader that breaks (its connection lost or ended by the server) leaves the rows read so far
// and makes the data set broken (isBroken(), never isComplete()): failed() carries why, once.
// Whatever needs every row never takes that part for the whole: sorting, locate(), keeping the
// current row on its key, fetchAll() and snapshot() read the whole statement again on the
// session's own connection (one statement, one new snapshot) and the data set is complete again;
// a footer or a count reads isBroken() and says that the list is incomplete. A second connection
// that is refused at open() (too many connections, the database closed to new ones) is no
// failure of the list: its rows are read whole on the session's connection, and readError()
// keeps the refusal.
class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(Session& session, QObject* parent = nullptr);
    DataSet(Session& session, const QString& selectSql, QObject* parent = nullptr);

    ~DataSet() override;

    Session& session() const { return m_session; }

    // Reads the rows in pages of this many (see above); 0, the default, reads them all at once.
    // Takes effect at the next read.
    void setPageRows(int rows) { m_pageRows = rows; }
    int pageRows() const { return m_pageRows; }
    // Every row of the statement is read (always so without pages, and for a closed data set).
    bool isComplete() const { return !isReading() && !m_broken; }
    // Pages are still to be read (the first one too, while loading).
    bool isReading() const;
    // The statement is being read anew by a worker and its first page has not come yet (see above).
    bool isLoading() const { return bool(m_pendingRead); }
    // The reader broke before the last row: the rows are a part of the statement's (see above).
    bool isBroken() const { return m_broken; }
    // The last failure of the paged reading (a break, or a second connection refused), empty
    // when there was none since the data set was read.
    const Error& readError() const { return m_readError; }
    // Reads the next page; false when every row was read already or the reading failed (failed()
    // carries why; the rows read stay, and the data set is broken). Never throws.
    bool fetchMore();
    // Reads every row not read yet; a broken data set is read again whole (rowsReset()). Throws
    // Error, and then the rows stay as they were.
    void fetchAll();
    // Every row (fetchAll()) and their shown order, for reading elsewhere, on another thread too:
    // what the data set does afterwards does not change them. Throws Error.
    struct Snapshot {
        Result rows;
        QVector<int> order; // shown row -> row of `rows`
    };
    Snapshot snapshot();

    void setSelectSql(const QString& sql);
    const QString& selectSql() const { return m_selectSql; }
    void setInsertSql(const QString& sql) { m_insertSql = sql; }
    void setModifySql(const QString& sql) { m_modifySql = sql; }
    void setDeleteSql(const QString& sql) { m_deleteSql = sql; }
    // What a write through the attached statements changes: after post() or remove() ran its
    // statement, the topic is noted on the session with the written row's value of keyColumn
    // (the whole topic when that is not a number), so the windows that show it catch up once it
    // is committed. Topic::None says that nobody else shows what it writes. A data set that
    // writes must have been told one or the other: post() and remove() without it throw
    // std::logic_error before anything is sent.
    void setWriteTopic(Topic topic, const QString& keyColumn = QString());
    // Column whose value identifies a row (used to keep the current row across re-reads).
    void setKeyField(const QString& field) { m_keyField = field; }
    const QString& keyField() const { return m_keyField; }

    // Fields that the insert or modify statement may name without a value: bound as NULL.
    void setOptionalFields(const QStringList& fields);

    void setParam(const QString& name, const QVariant& value);
    // Forgets every parameter given with setParam(), for a data set whose statement is replaced
    // by one with other parameters (the master's link fields still come from the master).
    void clearParams();
    QVariant param(const QString& name) const;
    const Params& params() const { return m_params; }

    void setMaster(DataSet* master, const QStringList& linkFields);
    DataSet* master() const { return m_master; }
    const QStringList& linkFields() const { return m_linkFields; }

    // Opening on rows read elsewhere (several lists read on a worker in one snapshot): the
    // parameters the statement is read with when the master's current row holds these values of
    // the link fields (one not given is NULL). Throws Error as open() would.
    Params bindingsWith(const QVariantMap& linkValues) const;
    // Opens the data set on rows of its statement read elsewhere with bindingsWith() of the
    // master's current row, as open() does once it has read them (the rows are the whole
    // statement's, whatever the page size). Nothing when it is open already.
    void openOn(const Result& rows);

    void open();
    void close();
    // Re-runs the statement, keeping the current row on the same key when it is still there.
    void refresh();
    // Re-reads just the rows whose key (setKeyField(), a whole number) is among the keys, in
    // place: rowChanged() for each (or rowsReset() when a sort order puts them elsewhere). When
    // that cannot show what the statement gives now (a key new to the rows or gone from them,
    // rows not read yet, no key field, an edit going on) it re-reads everything as refresh()
    // does. Throws Error, and then the rows stay as they were.
    void refreshRows(const QList<qint64>& keys);
    // Gives the data set another select statement and master link and reads its rows (opening
    // it when closed). Throws Error, and then keeps the statement, link, parameters and rows it
    // had: a list switched to another statement is never left empty by a failure.
    void reopen(const QString& selectSql, DataSet* master, const QStringList& linkFields);
    bool isStale() const { return m_stale; }
    bool isOpen() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }

    int rowCount() const;
    bool isEmpty() const { return rowCount() == 0; }
    int fieldCount() const;
    QString fieldName(int field) const;
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const; // -1 when missing
    FieldType fieldType(int field) const;

    // Values of row `row` (in the shown order); an invalid QVariant for NULL or a missing field.
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString& field) const;
    QString text(int row, int field) const;
    bool isNull(int row, int field) const;
    // An amount of row `row` (see Result::money); nothing for NULL or a missing field.
    std::optional<money::Money> money(int row, int field) const;
    std::optional<money::Money> money(int row, const QString& field) const;

    // Current row: -1 when there are no rows.
    int currentRow() const { return m_current; }
    // Moves the current row, posting a pending edit first; false when that post was refused:
    // the row and the edit stay, failed() carries the refusal and currentRowChanged() announces
    // the unchanged row, so that a grid that moved ahead goes back to it.
    bool setCurrentRow(int row);
    bool first();
    bool next();
    bool eof() const { return m_current < 0 || m_current >= rowCount(); }
    // Value of the current row, or of the edit buffer while editing or inserting.
    QVariant fieldValue(const QString& field) const;
    // The amount of the current row or of the edit buffer (see db::toMoney).
    std::optional<money::Money> fieldMoney(const QString& field) const;
    // The row's position in the underlying result, unaffected by sorting.
    int sourceRow(int row) const;

    // Sorting in memory: "street ASC", "n_dom DESC, korpus ASC"; empty restores the
    // statement's order. The current row stays on the same record.
    void setSortText(const QString& sortText);
    // The order of the rows under a sort text (shown row -> row of `rows`), as setSortText()
    // gives it. Pure: any thread may call it.
    static QVector<int> sortedOrder(const Result& rows, const QString& sortText);
    const QString& sortText() const { return m_sortText; }
    // Title-click sorting: the field ascending, or descending when the data set is sorted
    // ascending by that very field already. Nothing happens while the data set is closed.
    void toggleSort(const QString& field);

    // Makes the first row whose field equals value current; false (and no move) when none.
    bool locate(const QString& field, const QVariant& value);

    // Editing.
    void edit();
    void append();
    void setValue(const QString& field, const QVariant& value);
    void post();
    void cancel();
    void remove();

    const Result& result() const { return m_result; }

    // Long reads: a list's rows not read yet read whole (on a connection of their own) and sorted,
    // when something needs them all (a sort, a search, every row for an export or a print), and a
    // sort of many rows. A runner given here runs each such work, which is handed a function that
    // says whether to stop, and returns whether the work ran to its end (false: cancelled). The
    // windows' layer hands the work to a worker thread behind a progress window, so that the
    // thread owning the data set only waits in its event loop; the data set then takes the rows
    // and the order in one step, and a cancel leaves it as it was. Without a runner (the
    // default) such rows are read page after page and sorted on the calling thread.
    using LongWork = std::function<bool(const std::function<bool()>& stop)>;
    using LongWorkRunner = std::function<bool(const LongWork& work)>;
    static void setLongWorkRunner(LongWorkRunner runner);
    // The SQLSTATE of the error a cancelled long read throws (fetchAll(), snapshot()).
    static inline const QString kCancelledState = QStringLiteral("57014");
    // Sorts of more rows than this go to the runner.
    static constexpr int kRowsSortedAtOnce = 5000;

signals:
    void stateChanged(db::DataSetState state);
    void currentRowChanged(int row);
    // Rows were re-read, sorted or cleared: every shown value may have changed.
    void rowsReset();
    // The edit buffer changed (field name given).
    void valueChanged(const QString& field);
    // A signal-driven step failed (see above); the data set shows what it showed before.
    void failed(const db::Error& error);
    // A further page of rows (rows first..last of the shown order) is about to be added, and was.
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended(int first, int last);
    // The paged reading ended: every row is read (isComplete()), or the reader broke
    // (isBroken()). Counts and footers follow it.
    void readStateChanged();
    // Row `row` (in the shown order) was read again: any of its values may have changed.
    void rowChanged(int row);
    // post() stored the buffer: its statement committed and returned these rows (a modify
    // statement may return what else it touched). Sent before the rows are re-read.
    void posted(const db::Result& returned);

private:
    // Where the current row goes when the rows read anew are taken.
    struct Landing {
        bool onKey = false; // on the row of `key` (else at `row`, within the rows); false: the first row
        QVariant key;
        int row = -1;
        bool endEdit = false; // an edit or insert going on is dropped (the master moved)
        static Landing firstRow(bool endEdit) { return {false, QVariant(), -1, endEdit}; }
        static Landing at(const QVariant& key, int row) { return {true, key, row, false}; }
    };
    void onMasterRowChanged();
    // Reads the rows of an unpaged data set on the session's connection. Throws Error, and then
    // the rows stay as they were.
    void runSelect();
    // A paged data set starts reading its statement anew on a worker (superseding a read on its
    // way) and returns true; the rows are taken when they come (onReadDone()). False for an
    // unpaged data set, which reads with runSelect().
    bool startRead(const Landing& landing);
    struct PendingRead; // a read of the statement on a worker
    // The read has come: taken when it is still the data set's latest, else let go.
    void onReadDone(PendingRead* read);
    // The read on its way, if any, is superseded: its worker stops and what it read is dropped.
    void dropPendingRead();
    // The statement read whole on the session's own connection, for a reader that broke (or a
    // first page on its way, which is dropped, when every row is needed at once): the rows are replaced
    // (rowsReset(); the current row kept on its key). Throws Error, and then the rows stay as they were.
    void readWholeAgain();
    // Reads one page onto the rows; false when the reader had no more. Throws Error, and the
    // data set is broken then (failed() carries the error).
    bool fetchPage();
    void stopReading();
    // Starts reading the next page on the worker thread (nothing when one is on its way).
    void fetchInBackground();
    // The page the worker read has come: appended (or the reader broke: failed()), and the next
    // one asked for.
    void onBackgroundPage();
    // The next page: the one on its way from the worker (waited for), or one read now. Throws
    // Error (the data set is broken then).
    Result readPage();
    // Waits for the page on its way and drops it (the reading is being ended or started anew).
    void dropBackgroundPage();
    static bool longReads();
    // What a search looks for: a field (its index) and a value.
    struct Sought {
        int field;
        QVariant value;
    };
    // The rows (every row of the statement, read anew, when the data set is not complete; else
    // those it has) in their order under the sort text, made by the long-work runner; they
    // replace the rows and the sort (readStateChanged() when they were read), the current row
    // kept on its key. The worker also looks up the row of `sought` in the new order: *found, -1
    // when none. False, and nothing changed, when the work was cancelled. Throws Error, and
    // nothing changed then.
    bool readInBackground(const QString& sortText, const Sought* sought = nullptr, int* found = nullptr);
    // Every row read by the long-work runner and the first that holds the value looked up there
    // too (-1 when none). Throws Error, the cancelled one too.
    int readAllAndFind(const Sought& sought);
    // The first row from the shown order whose field equals the value, reading the rows not read
    // yet as needed (the whole again when the reader broke); -1 when none. Throws Error.
    int findRow(int field, const QVariant& value);
    // More rows to search: the next page, or the whole read again (from then 0). False when
    // every row was read. Throws Error.
    bool readFurther(int* from);
    // Re-reads after a change that was made: a failure leaves the old rows and is reported
    // through failed().
    void reread(const QVariant& key, int row);
    Params selectBindings() const;
    Params statementBindings(const QString& sql) const;
    void applySort();
    void setState(DataSetState state);
    QVariant currentKey() const;
    void moveToKeyOrClamp(const QVariant& key, int fallbackRow);
    // Throws std::logic_error when no write topic was given (see setWriteTopic()).
    void requireWriteTopic() const;
    // Notes the write topic with the written row's key.
    void noteWrite(const QVariant& key);

    Session& m_session;
    QString m_selectSql, m_insertSql, m_modifySql, m_deleteSql;
    QString m_keyField;
    std::optional<Topic> m_writeTopic; // see setWriteTopic()
    QString m_writeKey;
    Params m_params;
    QPointer<DataSet> m_master;
    QStringList m_linkFields;
    Result m_result;
    QVector<int> m_order; // shown row -> result row
    QString m_sortText;
    int m_current = -1;
    DataSetState m_state = DataSetState::Inactive;
    bool m_stale = false;
    QVariantMap m_buffer;    // values being edited or inserted
    QVariantMap m_oldValues; // values of the row before editing
    QStringList m_touched;   // fields given a value with setValue() since edit() or append()
    QStringList m_optionalFields;
    int m_pageRows = 0;
    std::unique_ptr<PagedReader> m_reader; // made at the first paged read; the worker's while loading
    std::unique_ptr<PendingRead> m_pendingRead;
    std::vector<std::unique_ptr<PendingRead>> m_droppedReads; // superseded, their workers not ended yet
    bool m_movedWhileLoading = false; // the current row was moved while a read was on its way
    bool m_broken = false;
    Error m_readError{QString()};
    QTimer m_backgroundFetch;
    bool m_pagesHeld = false; // no further page asked for while a worker reads the whole
    struct BackgroundPage;    // a page the worker thread reads
    std::unique_ptr<BackgroundPage> m_backgroundPage;
};

// A list over a statement whose rows are told apart by the key field (see setKeyField()).
std::unique_ptr<DataSet> keyedList(Session& session, const QString& selectSql, const QString& keyField);

} // namespace db

Q_DECLARE_METATYPE(db::DataSetState)
