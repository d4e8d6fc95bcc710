// The text of a subscriber register in the Sberbank layout or in the layout of an export template.
#pragma once

#include "bankexport/core/export_template.h"
#include "platform/money/money.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace bankexport {

// What a register line can show of one subscriber, as the register statement delivers it.
struct SubscriberRow {
    QString fio;
    QString city;
    QString street;
    QString house;     // n_dom_s_literoy
    QString block;     // korpus; "-" when the house has none
    QString apartment; // nlk
    qint64 account = 0;
    std::optional<money::Money> amount; // kopl rounded to kopecks; none without a tariff
    std::optional<money::Money> debt;   // xxx rounded to kopecks
    std::optional<money::Money> tariff; // znachenie
};

enum class Layout { Sberbank, Template };

struct LayoutOptions {
    Layout layout = Layout::Sberbank;
    ExportTemplate exportTemplate; // for Layout::Template
    QDate date;                    // the export's date, for the header item "Дата выгрузки"
    QString inn;                   // the company's taxpayer number, for barcodes
};

// Called with the subscribers written so far and their number.
using Progress = std::function<void(int done, int total)>;

class RegisterLayout {
public:
    // Throws ExportError when a template line row has a length that is not a whole number, and
    // when a row shows "Штрих-код" but the taxpayer number is not 10 or 12 digits.
    explicit RegisterLayout(LayoutOptions options);

    // The register: the header (four fixed lines for Sberbank; the template's header text,
    // also when empty) and one line per subscriber, every line ending with CR LF. The file
    // fixes its numbers and dates whatever the machine's locale: amounts with a decimal comma
    // (a template's amounts with its currency separator instead), dates as dd.MM.yyyy. Throws
    // ExportError naming the first subscriber without an amount to pay, or whose amount does
    // not fit a barcode that the template asks for.
    QString build(const std::vector<SubscriberRow>& rows, const Progress& progress = {}) const;

    // The total of the amounts to pay as written (each rounded to kopecks). Throws ExportError
    // for a subscriber without one.
    static money::Money total(const std::vector<SubscriberRow>& rows);

    // The address of a Sberbank line: city,street,house[К block],apartment. A house without
    // blocks ("-" or nothing) has no К part.
    static QString sberbankAddress(const SubscriberRow& row);
    // Amounts as the register writes them, with a decimal comma: two decimals, or the shortest
    // form (no trailing zeros).
    static QString twoDecimals(money::Money m);
    static QString shortest(money::Money m);

    // A text the operator typed, made safe for one field of a line: each line break (CR LF
    // counting as one) and each character of `separators` becomes a blank, so the line keeps
    // its fields. Should the blank itself separate fields, "_" stands in instead.
    static QString fieldText(const QString& value, const QString& separators);

private:
    QString lineValue(const LineRow& row, const SubscriberRow& s, int number) const;
    QString templateHeader(money::Money total, int count) const;

    LayoutOptions m_options;
    std::vector<int> m_lengths; // per line row; -1 for none
    QString m_separators;       // the characters of the template's separators
};

} // namespace bankexport
