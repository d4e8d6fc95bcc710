// The table model through which a grid shows a data set.
#pragma once

#include "platform/db/dataset.h"

#include <QAbstractTableModel>

namespace db {

// One model column per field of the data set, or per field of an explicit list. Display text
// is formatted for the workstation: numbers of float and numeric columns with two decimals
// (money), dates in the short date format, booleans as check states in Qt::CheckStateRole.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet* dataSet, QObject* parent = nullptr);

    // Fields shown, in order; empty shows every field of the statement.
    void setFields(const QStringList& fields);
    QStringList fields() const;
    QString fieldAt(int column) const;
    int columnOfField(const QString& field) const;
    void setTitle(const QString& field, const QString& title);

    DataSet* dataSet() const { return m_dataSet; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The rows of a data set read in pages come as the view scrolls to them.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Display text of a value of the given type (used by grids, footers and printing).
    static QString displayText(const QVariant& value, FieldType type);
    // The text a cell shows: field `field` of row `row` of the rows (their own order, not a sorted
    // one), as data() shows it outside editing; empty for a boolean, which shows a check state.
    // Reads nothing but the rows, so a copy of them can be formatted on any thread.
    static QString cellText(const Result& rows, int row, int field);
    // Whether a value shows as a ticked check mark: true, a non-zero amount, a text other than
    // empty, "0", "f" and "false".
    static bool isTicked(const QVariant& value);

private:
    void reset();

    DataSet* m_dataSet;
    QStringList m_fields;
    QHash<QString, QString> m_titles;
    QVector<int> m_fieldIndex; // model column -> data set field, -1 when missing
};

} // namespace db
