// Sizes that show values whole, taken from the font: the widest date, a field for a name, the
// columns of a grid and a window around them.
#pragma once

#include "platform/ui/grid_column.h"

#include <QString>
#include <QStringList>
#include <QVector>

class QFontMetrics;
class QLocale;
class QWidget;

namespace settings {
class WorkstationSettings;
}

namespace ui {

class DbGrid;

// The widest text a date takes in the locale's short form: every digit of the form the font's
// widest digit ("28.08.2088" where 8 is the widest).
QString widestDateText(const QLocale& locale, const QFontMetrics& metrics);
// The width of a text of `characters` capital letters: room for a typical name of that length,
// whatever the font and its size.
int capitalsWidth(const QFontMetrics& metrics, int characters);
// The width a cell of the grid needs to show the text whole: its advance, the cell's margins and
// the grid line.
int cellWidth(const DbGrid& grid, const QString& text);
// The width the grid's shown columns take when each is as wide as its title and, where the
// column is to show its values whole, as its widest value (a grid that does not fit its columns
// to its width: the widths they have).
int wholeColumnsWidth(const DbGrid& grid);
// Marks the named columns to show their values whole (`whole`); date columns among them are made at
// least as wide as the widest date in the grid's font, so that they read whole before the first row.
void showWhole(DbGrid& grid, const QStringList& fields, GridColumn::Whole whole = GridColumn::Whole::Always,
               const QStringList& dateFields = {});
// Whether the workstation keeps a size for the window of the form number: a window opened for the
// first time on a workstation has none, and opens at the size its contents need.
bool sizeKept(const settings::WorkstationSettings& settings, int form);
// Gives the window the width at which the grid has room for every column at its whole width (the
// columns then share the grid's width instead of scrolling), within the free area of its screen and
// not below what its contents need; a window taller than the screen gets the screen's height.
void sizeToColumns(QWidget& window, DbGrid& grid);

} // namespace ui
