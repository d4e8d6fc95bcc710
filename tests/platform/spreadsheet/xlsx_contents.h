// Reads back what a workbook holds: the cells of its first sheet with their number formats.
#pragma once

#include <QHash>
#include <QString>

struct XlsxCell {
    QString type;   // the cell's "t" attribute: "" (a number), "inlineStr", "s", "b", "str"
    QString value;  // the number as written, the text, or "1"/"0"
    QString format; // the number format code, "" for General
    bool bold = false;
};

// Unpacks the workbook with `unzip -p` and parses the sheet and the styles. Cells are keyed by
// their reference ("A1"). An empty hash with *error set when the file cannot be read.
QHash<QString, XlsxCell> readXlsx(const QString& path, QString* error);
