// Building the register text: header, lines, padding and the numbers as a bank reads them.
#include "bankexport/core/register_layout.h"

#include "bankexport/core/export_error.h"
#include "notices/codes/notice_codes.h"

namespace bankexport {

namespace {

// Every header and subscriber line ends with CR LF, whatever the platform.
const QString kLineEnd = QStringLiteral("\r\n");
const QChar kSberbankSeparator = QLatin1Char(';');
// What a Sberbank line's values may not hold: the field separator; the address parts also not
// the comma between them.
const QString kSberbankNameSeparators = QStringLiteral(";");
// Address parts also lose the comma, because sberbankAddress joins them with commas; the name
// loses only the semicolon.
const QString kSberbankAddressSeparators = QStringLiteral(";,");
// The date format is fixed, so the header date does not follow the machine's locale.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// Any of these characters inside a value would split a register line, so fieldText turns each one
// into a blank.
bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x85:   // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// A line row's length: empty means none; otherwise a whole number with an optional sign.
std::optional<int> parseLength(const QString& text, bool* ok) {
    // Surrounding blanks are ignored: " 12 " gives 12, and an all-blank text counts as no length.
    const QString t = text.trimmed();
    *ok = true;
    if (t.isEmpty())
        return std::nullopt;
    // A sign counts only as the first of at least two characters. "-5" passes, while "-", "5-" and
    // "12,5" set ok to false.
    bool digitsOnly = true;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
            !(i == 0 && t.size() > 1 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
            digitsOnly = false;
    }
    int value = 0;
    // toInt can still fail on overflow, for example "99999999999", and then it leaves *ok false.
    if (digitsOnly)
        value = t.toInt(ok);
    else
        *ok = false;
    // When *ok is false the value means nothing; the constructor throws before using it.
    return value;
}

} // namespace

RegisterLayout::RegisterLayout(LayoutOptions options) : m_options(std::move(options)) {
    // The Sberbank layout has no template to check, so m_lengths and m_separators stay empty;
    // build reads them only in its template branch.
    if (m_options.layout != Layout::Template)
        return;
    for (int n = 1; n <= ExportTemplate::kLineRows; ++n) {
        bool ok = true;
        // Rows are counted from 1, so badLength names the row as the window numbers it.
        const std::optional<int> length = parseLength(m_options.exportTemplate.lines[n - 1].length, &ok);
        if (!ok)
            throw ExportError::badLength(n);
        // -1 marks a missing length. With padding, the fill then comes out negative and nothing is
        // padded.
        m_lengths.push_back(length.value_or(-1));
    }
    bool barcode = false;
    // The separators of all rows are gathered once, without duplicates. Every template value
    // therefore loses each separator character used anywhere in the line, not only the ones next
    // to its own field.
    for (const LineRow& row : m_options.exportTemplate.lines) {
        barcode = barcode || row.field == FieldBarcode;
        for (const QString& separator : {row.leftSeparator, row.rightSeparator})
            for (const QChar c : separator)
                if (!m_separators.contains(c))
                    m_separators += c;
    }
    // Without a valid taxpayer number every barcode would come out empty (a row of padding).
    if (barcode && !notices::isPayeeInn(m_options.inn))
        throw ExportError::invalidInn();
}

QString RegisterLayout::twoDecimals(money::Money m) {
    return m.toString();
}

QString RegisterLayout::shortest(money::Money m) {
    // Trailing zeros are cut first and then a bare comma: "12,50" gives "12,5", and "100,00" gives
    // "100," and then "100". The comma stops the loop, so the integer part's zeros stay.
    QString s = m.toString();
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char(',')))
        s.chop(1);
    return s;
}

QString RegisterLayout::fieldText(const QString& value, const QString& separators) {
    // With separators " ;", the value "a;b c" becomes "a_b_c".
    const QChar blank = separators.contains(QLatin1Char(' ')) ? QLatin1Char('_') : QLatin1Char(' ');
    QString s;
    s.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\r') && i + 1 < value.size() && value[i + 1] == QLatin1Char('\n'))
            continue; // CR LF is one line break: the LF makes its blank
        s += isLineBreak(c) || separators.contains(c) ? blank : c;
    }
    return s;
}

money::Money RegisterLayout::total(const std::vector<SubscriberRow>& rows) {
    // The first subscriber without an amount aborts the whole export. Because build calls this
    // first, its later uses of *s.amount always find a value.
    money::Money t;
    for (const SubscriberRow& r : rows) {
        if (!r.amount)
            throw ExportError::missingTariff(r.account);
        t += *r.amount;
    }
    return t;
}

QString RegisterLayout::sberbankAddress(const SubscriberRow& r) {
    const auto part = [](const QString& v) { return fieldText(v, kSberbankAddressSeparators); };
    // Example: city "Town", street "Main", house "5", block "2", apartment "7" give
    // "Town,Main,5К2,7".
    QString a = part(r.city) + QLatin1Char(',') + part(r.street) + QLatin1Char(',') + part(r.house);
    if (!r.block.isEmpty() && r.block != QLatin1String("-"))
        a += QStringLiteral("К") + part(r.block);
    return a + QLatin1Char(',') + part(r.apartment);
}

// Each row writes its text and then its computed item, if any. CR LF follows only when the row's
// line-break box is set, so rows without it run together on one line.
QString RegisterLayout::templateHeader(money::Money total, int count) const {
    QString h;
    for (const HeaderRow& row : m_options.exportTemplate.header) {
        h += row.text;
        switch (row.computed) {
        case HeaderTotal:
            // The comma of the two-decimal total is swapped for the template's currency separator.
            // An empty separator drops it, so "1234,50" becomes "123450".
            h += twoDecimals(total).replace(QLatin1Char(','), m_options.exportTemplate.currencySeparator);
            break;
        case HeaderDate:
            h += m_options.date.toString(kDateFormat);
            break;
        case HeaderCount:
            h += QString::number(count);
            break;
        default:
            break;
        }
        if (row.lineBreak)
            h += kLineEnd;
    }
    return h;
}

QString RegisterLayout::lineValue(const LineRow& row, const SubscriberRow& s, int number) const {
    const auto text = [this](const QString& v) { return fieldText(v, m_separators); };
    switch (row.field) {
    case FieldName:
        return text(s.fio);
    case FieldCity:
        return text(s.city);
    case FieldStreet:
        return text(s.street);
    case FieldHouse:
        return text(s.house);
    case FieldBlock:
        // "-" means the house has no block, so the field stays empty and the dash is not printed.
        return s.block == QLatin1String("-") ? QString() : text(s.block);
    case FieldApartment:
        return text(s.apartment);
    case FieldAccount:
        return QString::number(s.account);
    case FieldAmount:
        // *s.amount is set here, because build's call to total() has already thrown for any row
        // without an amount.
        return twoDecimals(*s.amount).replace(QLatin1Char(','), m_options.exportTemplate.currencySeparator);
    case FieldBarcode: {
        const QString code = notices::paymentBarcodeTextForAmount(m_options.inn, s.account, *s.amount);
        if (code.isEmpty()) // the taxpayer number is checked, so the amount is out of range
            throw ExportError::amountOutOfBarcode(s.account);
        return code;
    }
    case FieldRunningNumber:
        return QString::number(number);
    case FieldDebt:
        return s.debt ? shortest(*s.debt) : QString();
    case FieldTariff:
        return s.tariff ? shortest(*s.tariff) : QString();
    // Any other index, including -1 for a row with no field chosen, gives an empty value; build
    // still writes its separators and padding.
    default:
        return QString();
    }
}

QString RegisterLayout::build(const std::vector<SubscriberRow>& rows, const Progress& progress) const {
    const int count = int(rows.size());
    // Progress reports 0 of count first, then once after each written line.
    if (progress)
        progress(0, count);
    // The total comes before any text is built, so a missing amount fails early and the Sberbank
    // header can open with the sum.
    const money::Money sum = total(rows);
    QString text;
    text.reserve(count * 96 + 256);
    if (m_options.layout == Layout::Sberbank) {
        text += QStringLiteral("#FILESUM ") + twoDecimals(sum) + kLineEnd;
        text += QStringLiteral("#TYPE 7") + kLineEnd;
        text += QStringLiteral("#SERVICE ") + kLineEnd;
        text += QStringLiteral("#NOTE") + kLineEnd;
    } else {
        // The template header always gets a closing CR LF of its own, even when every header row
        // is empty.
        text += templateHeader(sum, count) + kLineEnd;
    }
    const auto& lines = m_options.exportTemplate.lines;
    for (int i = 0; i < count; ++i) {
        const SubscriberRow& s = rows[size_t(i)];
        if (m_options.layout == Layout::Sberbank) {
            text += fieldText(s.fio, kSberbankNameSeparators);
            text += kSberbankSeparator;
            text += sberbankAddress(s);
            text += kSberbankSeparator;
            text += QString::number(s.account);
            text += kSberbankSeparator;
            text += twoDecimals(*s.amount);
        } else {
            for (int n = 0; n < ExportTemplate::kLineRows; ++n) {
                const LineRow& row = lines[size_t(n)];
                const QString value = lineValue(row, s, i + 1);
                // One padding side per row; should a file give both, the left one is used.
                const QString& padding = !row.leftPadding.isEmpty() ? row.leftPadding : row.rightPadding;
                // fill is zero or less when the value already reaches the length, when the length
                // is -1, or when no padding is set.
                const qsizetype fill = padding.isEmpty() ? 0 : m_lengths[size_t(n)] - value.size();
                text += row.leftSeparator;
                if (fill > 0 && !row.leftPadding.isEmpty())
                    text += QString(fill, padding.front());
                text += value;
                // Right padding is used only when the left side is empty, which matches the choice
                // made for padding above.
                if (fill > 0 && row.leftPadding.isEmpty())
                    text += QString(fill, padding.front());
                text += row.rightSeparator;
            }
        }
        text += kLineEnd;
        if (progress)
            progress(i + 1, count);
    }
    return text;
}

} // namespace bankexport
