/*
 * Adapts a DataSet to Qt's table model for grids, turning the data set's signals into model
 * notifications: rowsReset rebuilds the column-to-field map in a full reset, each appended page is
 * wrapped in beginInsertRows/endInsertRows, and rowChanged or valueChanged repaint a row or a
 * cell. Columns come from an explicit field list or, when that is empty, from every field of the
 * data set, and m_fieldIndex caches their data set indexes until the next reset. Cells are
 * formatted by type, and the row being edited shows the edit buffer.
 */
#include "platform/db/dataset_model.h"

#include <QLocale>

namespace db {

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet) {
    // A re-read may bring other columns, so the cached field indexes are rebuilt with every reset.
    connect(m_dataSet, &DataSet::rowsReset, this, &DataSetModel::reset);
    // The data set emits rowsAboutToBeAppended and rowsAppended as a pair around each page, which
    // keeps this begin call matched by the end call below.
    connect(m_dataSet, &DataSet::rowsAboutToBeAppended, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(m_dataSet, &DataSet::rowsAppended, this, [this] { endInsertRows(); });
    connect(m_dataSet, &DataSet::rowChanged, this, [this](int row) {
        // Without any column, index(row, -1) would be invalid, so nothing is emitted.
        if (row >= 0 && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(m_dataSet, &DataSet::valueChanged, this, [this](const QString& field) {
        const int c = columnOfField(field);
        // valueChanged concerns the edit buffer, which data() shows only on the current row, so
        // only that row's cell is repainted.
        const int r = m_dataSet->currentRow();
        if (c >= 0 && r >= 0)
            emit dataChanged(index(r, c), index(r, c));
    });
    // Builds m_fieldIndex at once; before it, columnCount() would be 0.
    reset();
}

void DataSetModel::setFields(const QStringList& fields) {
    m_fields = fields;
    reset();
}

QStringList DataSetModel::fields() const {
    return m_fields.isEmpty() ? m_dataSet->fieldNames() : m_fields;
}

QString DataSetModel::fieldAt(int column) const {
    return fields().value(column);
}

int DataSetModel::columnOfField(const QString& field) const {
    const QStringList f = fields();
    for (int i = 0; i < f.size(); ++i)
        if (f[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DataSetModel::setTitle(const QString& field, const QString& title) {
    m_titles.insert(field.toLower(), title);
    const int c = columnOfField(field);
    if (c >= 0)
        emit headerDataChanged(Qt::Horizontal, c, c);
}

void DataSetModel::reset() {
    beginResetModel();
    m_fieldIndex.clear();
    // A listed field the data set lacks gets -1, and data() returns nothing for that column.
    for (const QString& f : fields())
        m_fieldIndex << m_dataSet->fieldIndex(f);
    endResetModel();
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_dataSet->rowCount();
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const {
    // While the first page is still loading, the view is not offered more pages, even though
    // isReading() is already true.
    return !parent.isValid() && m_dataSet->isReading() && !m_dataSet->isLoading();
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid())
        m_dataSet->fetchMore();
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_fieldIndex.size());
}

QString DataSetModel::displayText(const QVariant& value, FieldType type) {
    if (!value.isValid())
        return QString();
    switch (type) {
    case FieldType::Float:
        // For example, 3.14159 shows as "3.14" in the locale's format.
        return QLocale().toString(value.toDouble(), 'f', 2);
    case FieldType::Numeric:
        if (const std::optional<money::Money> amount = toMoney(value))
            return amount->toLocaleString();
        // An amount is formatted by toMoney's result; otherwise the raw text is shown.
        return value.toString(); // a value beyond kopecks, or a text typed that is no amount
    case FieldType::Date:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case FieldType::Integer:
        return QString::number(value.toLongLong());
    default:
        return value.toString();
    }
}

QString DataSetModel::cellText(const Result& rows, int row, int field) {
    const FieldType type = rows.columnType(field);
    // A boolean shows no text; data() gives a check state instead.
    if (type == FieldType::Boolean)
        return QString();
    // A double precision column is shown from the server's text, exactly as the footer adds it up.
    if (type == FieldType::Float)
        if (const std::optional<money::Money> amount = rows.money(row, field))
            return amount->toLocaleString();
    return displayText(rows.value(row, field), type);
}

bool DataSetModel::isTicked(const QVariant& v) {
    // A numeric's text "0.00" is a zero amount and stays unticked, while "1.50" is ticked.
    if (const std::optional<money::Money> amount = toMoney(v)) // a numeric's text, "0.00"
        return !amount->isZero();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return !s.isEmpty() && s != QLatin1String("0") && s != QLatin1String("f") &&
               s != QLatin1String("false");
    }
    return v.toBool();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= m_fieldIndex.size())
        return QVariant();
    const int field = m_fieldIndex[index.column()];
    if (field < 0)
        return QVariant();
    const int row = index.row();
    // The row being edited shows the edit buffer.
    const bool editing = row == m_dataSet->currentRow() && m_dataSet->state() == DataSetState::Edit;
    const FieldType type = m_dataSet->fieldType(field);
    // Outside editing, the text is read straight from the result, and sourceRow() maps the shown,
    // possibly sorted, row to the result's own row.
    if (role == Qt::DisplayRole && !editing) {
        if (type == FieldType::Boolean)
            return QVariant();
        return cellText(m_dataSet->result(), m_dataSet->sourceRow(row), field);
    }
    const QVariant v =
        editing ? m_dataSet->fieldValue(m_dataSet->fieldName(field)) : m_dataSet->value(row, field);
    switch (role) {
    case Qt::DisplayRole:
        if (type == FieldType::Boolean)
            return QVariant();
        return displayText(v, type);
    case Qt::EditRole:
        return v;
    case Qt::CheckStateRole:
        if (type == FieldType::Boolean)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (type == FieldType::Integer || type == FieldType::Float || type == FieldType::Numeric)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    const QString f = fieldAt(section);
    // Without a title set with setTitle(), the header shows the field name.
    return m_titles.value(f.toLower(), f);
}

} // namespace db
