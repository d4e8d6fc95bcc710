// The import window's list of built-in formats, the sample it shows for each and the layout each
// item imports with.
#pragma once

#include "bank/parsers/layouts.h"

#include <QStringList>
#include <optional>

namespace bank {

// "1 файл *.dbf от Сбербанка" … "8 файл *.txt от Сбербанка р. Башкортостан".
QStringList formatListItems();
// The sample of item `index` (from 0): its title line and lines in the format's layout. Empty
// for an index outside the list.
QString formatSample(int index);
// The layout "Импорт" uses with item `index` chosen: items 7 and 8 their own layouts, item 6 (or
// the Belarus-post box) the Belarus-post layout; any other item leaves the choice to the
// file's extension (nothing).
std::optional<Layout> layoutForListItem(int index, bool belarusPostBox);

} // namespace bank
