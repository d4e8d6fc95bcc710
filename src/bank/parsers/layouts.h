// The payment file layouts, which of them a file meets, and reading a file with them.
#pragma once

#include "bank/parsers/payment_file.h"

#include <QList>

namespace bank {

enum class Layout {
    SberbankTable, // format 1, ".dbf"
    SberbankText,  // formats 2 and 3, ".txt"
    Ncc,           // format 4, ".txt"
    Erip,          // format 5, ".210"
    BelarusPost,   // format 6, ".210"
    Kaluga,        // format 7
    Bashkortostan, // format 8
    Csv,           // ".csv"
    Erp,           // ".erp"
};

ParseResult parseLayout(Layout layout, const PaymentFile& file);

// The layouts a file meets by its extension (any letter case), in the order they are tried:
// ".dbf" the table, ".txt" Sberbank text then NCC, ".csv", ".210" ERIP (Belarus post when
// `belarusPost`, which also applies to any other extension), ".erp". None for other extensions.
QList<Layout> layoutsByExtension(const QString& fileName, bool belarusPost);

// Tries the layouts in order; the first that reads the file wins. When none does, the error
// of the first layout that fits the file, or "the layout is not recognised" when none fits
// (also when there is no layout to try).
ParseResult parseWithLayouts(const QList<Layout>& layouts, const PaymentFile& file);

// The layout named by a format number of the import window's list or the command line:
// "1".."8", "csv", "erp". Empty for anything else.
std::optional<Layout> layoutForFormat(const QString& format);

} // namespace bank
