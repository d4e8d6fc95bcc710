// A query with named parameters and its rows, with attached insert, modify and delete statements.
#pragma once

#include "platform/db/params.h"
#include "platform/db/result.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

namespace db {

class Session;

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
// Master link: setMaster(other, {"id_gorod"}) re-runs this data set with the parameter
// :id_gorod taken from the master's current row whenever that row changes.
class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(Session& session, QObject* parent = nullptr);
    DataSet(Session& session, const QString& selectSql, QObject* parent = nullptr);

    Session& session() const { return m_session; }

    void setSelectSql(const QString& sql);
    const QString& selectSql() const { return m_selectSql; }
    void setInsertSql(const QString& sql) { m_insertSql = sql; }
    void setModifySql(const QString& sql) { m_modifySql = sql; }
    void setDeleteSql(const QString& sql) { m_deleteSql = sql; }
    // Column whose value identifies a row (used to keep the current row across re-reads).
    void setKeyField(const QString& field) { m_keyField = field; }
    const QString& keyField() const { return m_keyField; }

    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    const Params& params() const { return m_params; }

    void setMaster(DataSet* master, const QStringList& linkFields);
    DataSet* master() const { return m_master; }

    void open();
    void close();
    // Re-runs the statement, keeping the current row on the same key when it is still there.
    void refresh();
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

    // Current row: -1 when there are no rows.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    bool first();
    bool next();
    bool eof() const { return m_current < 0 || m_current >= rowCount(); }
    // Value of the current row, or of the edit buffer while editing or inserting.
    QVariant fieldValue(const QString& field) const;
    // The row's position in the underlying result, unaffected by sorting.
    int sourceRow(int row) const;

    // Sorting in memory: "street ASC", "n_dom DESC, korpus ASC"; empty restores the
    // statement's order. The current row stays on the same record.
    void setSortText(const QString& sortText);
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

signals:
    void stateChanged(db::DataSetState state);
    void currentRowChanged(int row);
    // Rows were re-read, sorted or cleared: every shown value may have changed.
    void rowsReset();
    // The edit buffer changed (field name given).
    void valueChanged(const QString& field);

private:
    void onMasterRowChanged();
    void runSelect();
    void applySort();
    void setState(DataSetState state);
    Params bindingsForStatement() const;
    QVariant currentKey() const;
    void moveToKeyOrClamp(const QVariant& key, int fallbackRow);

    Session& m_session;
    QString m_selectSql, m_insertSql, m_modifySql, m_deleteSql;
    QString m_keyField;
    Params m_params;
    QPointer<DataSet> m_master;
    QStringList m_linkFields;
    Result m_result;
    QVector<int> m_order; // shown row -> result row
    QString m_sortText;
    int m_current = -1;
    DataSetState m_state = DataSetState::Inactive;
    QVariantMap m_buffer;     // values being edited or inserted
    QVariantMap m_oldValues;  // values of the row before editing
};

} // namespace db

Q_DECLARE_METATYPE(db::DataSetState)
