// Writing a grid's rows as a spreadsheet, through the save dialog of the dialogs seam.
#include "platform/ui/grid_export.h"

#include "platform/db/dataset.h"
#include "platform/spreadsheet/sheet_writer.h"
#include "platform/ui/background_job.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid_footer.h"
#include "platform/ui/guarded.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>

namespace ui {

namespace {

using spreadsheet::Cell;

Cell footerCell(const DbGrid& grid, const GridColumn& column, db::FieldType type) {
    const QString text = grid.footerText(column.field);
    switch (column.footer) {
    case FooterKind::None:
        return Cell::blank();
    case FooterKind::Text:
        return text.isEmpty() ? Cell::blank() : Cell::text(text);
    case FooterKind::Count:
    case FooterKind::Sum:
        break;
    }
    if (column.footer == FooterKind::Sum && type != db::FieldType::Integer) {
        // The sum as the footer computes it, exactly, rather than its text read back.
        const db::DataSet* ds = grid.dataSet();
        const int field = ds && ds->isOpen() ? ds->fieldIndex(column.field) : -1;
        if (field < 0)
            return text.isEmpty() ? Cell::blank() : Cell::text(text);
        const money::Money sum = GridFooter::moneySum(*ds, field);
        return Cell::money(sum);
    }
    // The footer shows its number in the workstation's locale (with grouping); read it back so.
    bool ok = false;
    const qint64 value = QLocale().toLongLong(text, &ok);
    if (!ok)
        return text.isEmpty() ? Cell::blank() : Cell::text(text);
    return Cell::integer(value);
}

} // namespace

QVector<spreadsheet::DataSetSheet::Column> exportColumns(const DbGrid& grid) {
    QVector<spreadsheet::DataSetSheet::Column> out;
    const db::DataSet* ds = grid.dataSet();
    const int charWidth = qMax(1, grid.fontMetrics().averageCharWidth());
    for (const GridColumn& c : grid.visibleColumns()) {
        spreadsheet::DataSetSheet::Column col;
        col.field = c.field;
        col.title = c.title.isEmpty() ? c.field : c.title;
        col.width = c.width > 0 ? double(c.width) / charWidth : 0;
        col.asBoolean = c.checkMark;
        const int f = ds && ds->isOpen() ? ds->fieldIndex(c.field) : -1;
        col.footer = footerCell(grid, c, f >= 0 ? ds->fieldType(f) : db::FieldType::Text);
        out << col;
    }
    return out;
}

bool exportGrid(const DbGrid& grid, Dialogs& dialogs) {
    if (!grid.dataSet())
        return false;
    int chosen = 0;
    QString path = dialogs.saveFileAs(kExportCaption, kExportFilter, QString(), &chosen);
    if (path.isEmpty())
        return false;
    std::optional<spreadsheet::SheetFormat> format = spreadsheet::formatOfFile(path);
    if (!format) {
        format = chosen == 1 ? spreadsheet::SheetFormat::Csv : spreadsheet::SheetFormat::Xlsx;
        path += spreadsheet::suffixOf(*format);
    }
    // The rows as they are shown now (a snapshot), written by a worker behind the progress window;
    // "Отмена" leaves no file.
    spreadsheet::DataSetSheet sheet(*grid.dataSet(), exportColumns(grid));
    QString error;
    const JobOutcome outcome =
        runJob(grid.window(), kExportCaption,
               QStringLiteral("Запись файла %1").arg(QFileInfo(path).fileName()), [&](JobControl& control) {
                   sheet.setProgress([&control](int row, int rows) { return !control.step(row, rows); });
                   return spreadsheet::writeSheet(sheet, path, *format, &error);
               });
    if (outcome == JobOutcome::Failed)
        showFailure(dialogs, error);
    return outcome == JobOutcome::Done;
}

} // namespace ui
