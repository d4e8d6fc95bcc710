// Writes a sheet to an XLSX workbook or to a CSV file a spreadsheet opens.
#pragma once

#include "platform/spreadsheet/sheet.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <optional>

namespace spreadsheet {

enum class SheetFormat { Xlsx, Csv };

// The format a file name asks for by its suffix (".xlsx", ".csv", any case); none for another.
std::optional<SheetFormat> formatOfFile(const QString& path);
// The suffix of a format, with its dot.
QString suffixOf(SheetFormat format);

// The titles in the first row (bold, frozen), then the rows, then the footer (bold) when there
// is one. Integers and money are numbers (money with the "0.00" format), dates are dates with a
// "dd.mm.yyyy" format. A whole number of more than 15 digits, which a spreadsheet would round,
// and a date before 1900 are written as text. The workbook is written beside the file and put in
// its place only when complete, so a failure leaves an earlier file as it was. Returns false with
// a Russian description in *error on failure.
bool writeXlsx(const SheetSource& sheet, const QString& path, QString* error = nullptr);

// UTF-8 with a byte order mark, fields separated by ";", lines ended by CR LF; numbers with the
// locale's decimal separator and no grouping, dates in the locale's short format; a field holding
// ";", a quote or a line break is quoted, its quotes doubled. A text that begins with "=", "+",
// "-" or "@" (and is more than that sign), a tab or a carriage return, which a spreadsheet would
// run as a formula, begins with an apostrophe.
QByteArray csvBytes(const SheetSource& sheet, const QLocale& locale = QLocale());
bool writeCsv(const SheetSource& sheet, const QString& path, const QLocale& locale = QLocale(),
              QString* error = nullptr);

// What the writers say when the sheet stopped them (SheetSource::stopped()): no file was written.
inline const QString kStoppedText = QStringLiteral("Запись файла отменена");

// Writes in the given format.
bool writeSheet(const SheetSource& sheet, const QString& path, SheetFormat format, QString* error = nullptr);

} // namespace spreadsheet
