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
        return column < columns.size() ? model->index(row, columns[column]).data(Qt::DisplayRole).toString()
                                       : QString();
    };
    return d;
}

} // namespace report
