// The payment file parsers, one per layout: the file in, its payment rows or the first error out.
#pragma once

#include "bank/parsers/payment_file.h"

namespace bank {

// Sberbank table (".dbf", dBase): IDENT, SUMPL, DATADOC of every record; place "банк".
ParseResult parseSberbankTable(const PaymentFile& file);
// Sberbank text (".txt", ";"), with up to twelve "#" header lines or none; place "Банк".
ParseResult parseSberbankText(const PaymentFile& file);
// NCC payment system (".txt", fixed columns); place "Банк".
ParseResult parseNcc(const PaymentFile& file);
// ERIP (".210", "^", a header line first); place "Банк".
ParseResult parseErip(const PaymentFile& file);
// Belarus post: the ERIP layout with place "Почта".
ParseResult parseBelarusPost(const PaymentFile& file);
// Semicolon list (".csv"); place "Банк".
ParseResult parseCsv(const PaymentFile& file);
// Semicolon list with an optional "*" first line (".erp"); place "Банк".
ParseResult parseErp(const PaymentFile& file);
// Sberbank of the Kaluga region (".txt", "|"); the date from the file name's "_yDDMMYYYY"; place "Банк".
ParseResult parseKaluga(const PaymentFile& file);
// Sberbank of Bashkortostan (".txt", ";", "#" header lines); the date of the file; place "Банк".
ParseResult parseBashkortostan(const PaymentFile& file);

} // namespace bank
