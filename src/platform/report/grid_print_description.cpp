// Building a grid print description from a snapshot of a grid's rows.
#include "platform/report/grid_print_description.h"

#include "platform/db/dataset_model.h"

namespace report {

GridPrintDescription GridPrintDescription::fromSnapshot(db::Result rows, QVector<int> order,
                                                        const QVector<GridPrintField>& fields) {
    GridPrintDescription d;
    for (const GridPrintField& f : fields)
        d.columns.append(GridPrintColumn{f.title, f.width, f.alignment});
    d.rowCount = int(order.size());
    d.cellText = [rows = std::move(rows), order = std::move(order), fields](int row, int column) {
        if (row < 0 || row >= order.size() || column < 0 || column >= fields.size())
            return QString();
        const GridPrintField& f = fields[column];
        if (f.field < 0 || f.field >= rows.columnCount())
            return QString();
        const int source = order[row];
        // A check-mark column shows no text on screen; printed, a ticked cell says so.
        if (f.checkMark || rows.columnType(f.field) == db::FieldType::Boolean)
            return db::DataSetModel::isTicked(rows.value(source, f.field)) ? kCheckedText : QString();
        return db::DataSetModel::cellText(rows, source, f.field);
    };
    return d;
}

} // namespace report
