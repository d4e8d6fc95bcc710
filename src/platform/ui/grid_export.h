// "Экспорт в Excel" of a data grid: its visible columns, rows and footers to XLSX or CSV.
#pragma once

#include "platform/spreadsheet/dataset_sheet.h"

#include <QString>
#include <QVector>

namespace ui {

class DbGrid;
class Dialogs;

inline const QString kExportCaption = QStringLiteral("Экспорт в Excel");
// The save dialog's filter: the first pair writes XLSX, the second CSV.
inline const QString kExportFilter =
    QStringLiteral("Книга Excel (*.xlsx)|*.xlsx|CSV, разделитель точка с запятой (*.csv)|*.csv");

// The grid's visible columns in their on-screen order, with their titles, widths and footers
// (sums and counts as numbers, fixed texts as text).
QVector<spreadsheet::DataSetSheet::Column> exportColumns(const DbGrid& grid);

// Asks for a file with the save dialog and writes every row of the grid. A name ending in
// ".xlsx" or ".csv" chooses the format; another name takes the format of the filter chosen, whose
// suffix is added. The file is written by a worker thread behind the progress window (after half
// a second; "Отмена" leaves no file). A failure is shown as "Ошибка" with the reason; true when a
// file was written.
bool exportGrid(const DbGrid& grid, Dialogs& dialogs);

} // namespace ui
