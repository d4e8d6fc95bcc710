// Building a grid print description from an item model.
#include "platform/report/grid_print_description.h"

#include <QAbstractItemModel>

namespace report {

GridPrintDescription GridPrintDescription::fromModel(const QAbstractItemModel* model,
                                                     const QVector<int>& columns,
                                                     const QVector<double>& widths) {
    GridPrintDescription d;
    if (!model)
        return d;
    for (int i = 0; i < columns.size(); ++i) {
        GridPrintColumn c;
        c.title = model->headerData(columns[i], Qt::Horizontal, Qt::DisplayRole).toString();
        c.width = i < widths.size() ? widths[i] : 100;
        const QVariant align = model->index(0, columns[i]).data(Qt::TextAlignmentRole);
        if (align.isValid())
            c.alignment = Qt::Alignment(align.toInt());
        d.columns.append(c);
    }
    d.rowCount = model->rowCount();
    d.cellText = [model, columns](int row, int column) {
        if (column >= columns.size())
            return QString();
        const QModelIndex index = model->index(row, columns[column]);
        // A check-mark column shows no text on screen; printed, a ticked cell says so.
        const QVariant checked = index.data(Qt::CheckStateRole);
        if (checked.isValid())
            return Qt::CheckState(checked.toInt()) == Qt::Checked ? kCheckedText : QString();
        return index.data(Qt::DisplayRole).toString();
    };
    return d;
}

} // namespace report
