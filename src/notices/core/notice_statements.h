// The statements that deliver the rows of payment notices, one row per subscriber.
#pragma once

#include "billing/charge_statements.h"
#include "platform/money/money.h"

#include <QString>
#include <optional>

namespace notices {

// The column families of the notice prints. Every family delivers some_value, xxx, kopl,
// koplsh and ssumma from the charge quantities, each to the kopeck, so the printed amount, the
// QR code's Sum and the barcode's whole roubles all come from the same value.
enum class NoticeFamily {
    Period,         // the N months of the charging mode: every print but the two below
    Year,           // koplsh is the debt plus a whole year's charge, without offset
    SelectedMonths, // C months ticked instead of N, debt left out of kopl
};

// The print filter: the debt threshold T and the two "whatever their debt" options.
struct PrintFilter {
    money::Money threshold;
    bool chargingStartsLater = false; // CheckBox62
    bool zeroTariff = false;          // CheckBox63
};

// The name of the threshold's setting, as the settings dialog captions it.
QString thresholdSettingName();
// The threshold as typed ("0", "1,5", " 2.25 ", "-100"), an amount to the kopeck with a comma or a
// point. Empty when the text is not such an amount.
std::optional<money::Money> parseThreshold(const QString& text);
// The message that stops a print whose threshold is not a number.
QString thresholdMessage(const QString& text);

class NoticeStatements {
public:
    // The five columns and the FROM part they come from; a statement adds its WHERE and ORDER
    // BY. Throws std::invalid_argument for months below 1.
    static QString columns(NoticeFamily family, billing::ChargingMode mode, int months);

    // All subscribers of one entrance (:id_podezd), by apartment.
    static QString entrance(billing::ChargingMode mode, int months);
    // The entrance (:id_podezd) narrowed by the print filter (:t).
    static QString filteredEntrance(billing::ChargingMode mode, int months, const PrintFilter& filter);
    // The whole register in address order, in the family the charging mode selects.
    static QString wholeRegister(billing::ChargingMode mode, int months);
    // The register narrowed by the print filter (:t).
    static QString filteredRegister(billing::ChargingMode mode, int months, const PrintFilter& filter);
    // The subscribers of one city (:id_gorod) in address order.
    static QString city(billing::ChargingMode mode, int months);
    // The subscribers whose accounts are given as one array (:ids), in the order of the array.
    static QString selected(billing::ChargingMode mode, int months);
    // The chosen subscribers (:ids) billed for C months ticked.
    static QString selectedMonths(int monthsTicked);
    // Everybody, billed for the year; kopl is what the other prints ask for.
    static QString year(billing::ChargingMode mode, int months);
};

} // namespace notices
