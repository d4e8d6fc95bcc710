// Column colours, alignment and check-mark display over the data set model.
#include "platform/ui/grid_model.h"

#include <QBrush>
#include <QStringList>

namespace ui {

GridModel::GridModel(db::DataSet* dataSet, QObject* parent) : db::DataSetModel(dataSet, parent) {}

// Each title is set before the field list. A column without a title is shown under its field name.
void GridModel::setColumns(const QVector<GridColumn>& columns) {
    m_columns = columns;
    QStringList fields;
    for (const GridColumn& c : columns)
        fields << c.field;
    for (const GridColumn& c : columns)
        setTitle(c.field, c.title.isEmpty() ? c.field : c.title);
    setFields(fields);
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    // Columns beyond those configured, and invalid indexes, get the base model's data unchanged.
    if (!index.isValid() || index.column() >= m_columns.size())
        return db::DataSetModel::data(index, role);
    const GridColumn& c = m_columns[index.column()];
    switch (role) {
    case Qt::ForegroundRole:
        // An invalid colour returns an empty QVariant, so the view uses its default text colour.
        return c.textColor.isValid() ? QVariant(QBrush(c.textColor)) : QVariant();
    case Qt::TextAlignmentRole:
        if (c.checkMark)
            return QVariant(Qt::AlignCenter);
        if (c.alignment)
            return QVariant(c.alignment |
                            (c.alignment & Qt::AlignVertical_Mask ? Qt::Alignment() : Qt::AlignVCenter));
        return db::DataSetModel::data(index, role);
    case Qt::DisplayRole:
        // A check-mark column shows no text, only the check state given below.
        if (c.checkMark)
            return QVariant();
        break;
    case Qt::CheckStateRole: {
        if (!c.checkMark)
            return db::DataSetModel::data(index, role);
        // The tick is worked out from the cell's edit value rather than its shown text.
        const bool checked = isTicked(db::DataSetModel::data(index, Qt::EditRole));
        return checked ? Qt::Checked : Qt::Unchecked;
    }
    default:
        break;
    }
    return db::DataSetModel::data(index, role);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the title colour is overridden. Every other role and section comes from the base model.
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        const GridColumn& c = m_columns[section];
        if (role == Qt::ForegroundRole && c.titleColor.isValid())
            return QBrush(c.titleColor);
    }
    return db::DataSetModel::headerData(section, orientation, role);
}

} // namespace ui
