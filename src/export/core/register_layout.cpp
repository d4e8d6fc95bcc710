// Building the register text: header, lines, padding and the numbers as a bank reads them.
#include "export/core/register_layout.h"

#include "export/core/export_error.h"
#include "printing/codes/notice_codes.h"

namespace bankexport {

namespace {

// CR LF ends every header row that asks for a break, the header itself and every subscriber line,
// the last one included.
const QString kLineEnd = QStringLiteral("\r\n");
const QChar kSberbankSeparator = QLatin1Char(';');

// A line row's length: empty means none; otherwise a whole number with an optional sign.
std::optional<int> parseLength(const QString& text, bool* ok) {
    // Blank text is no length (nullopt, ok stays true); " 12 " gives 12 and "+5" gives 5. "-"
    // alone, "1a" or a number too large for int set ok to false, and the value is then 0.
    const QString t = text.trimmed();
    *ok = true;
    if (t.isEmpty())
        return std::nullopt;
    bool digitsOnly = true;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // A sign is allowed only as the first character and only when a digit can follow it.
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
            !(i == 0 && t.size() > 1 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
            digitsOnly = false;
    }
    int value = 0;
    if (digitsOnly)
        value = t.toInt(ok);
    else
        *ok = false;
    return value;
}

} // namespace

RegisterLayout::RegisterLayout(LayoutOptions options) : m_options(std::move(options)) {
    // Only the template layout reads lengths, so a Sberbank layout keeps m_lengths empty.
    if (m_options.layout != Layout::Template)
        return;
    for (int n = 1; n <= ExportTemplate::kLineRows; ++n) {
        bool ok = true;
        const std::optional<int> length = parseLength(m_options.exportTemplate.lines[n - 1].length, &ok);
        // The message counts rows from 1, as the template window shows them.
        if (!ok)
            throw ExportError::badLength(n);
        // A blank length is stored as -1, which later makes the padding fill negative, so that row
        // is never padded.
        m_lengths.push_back(length.value_or(-1));
    }
}

QString RegisterLayout::twoDecimals(money::Money m, const QString& decimalPoint) {
    // Replaces the third character from the end, the point of a text like "12.50", so with ","
    // this gives "12,50".
    QString s = m.toFileString();
    return s.replace(s.size() - 3, 1, decimalPoint);
}

QString RegisterLayout::shortest(money::Money m, const QString& decimalPoint) {
    QString s = m.toFileString();
    // Trailing zeros go first: "12.50" becomes "12,5" with ",", and "12.00" loses its point and
    // becomes "12".
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        return s.chopped(1);
    return s.replace(s.indexOf(QLatin1Char('.')), 1, decimalPoint);
}

money::Money RegisterLayout::total(const std::vector<SubscriberRow>& rows) {
    money::Money t;
    // Throws at the first row without an amount, before any text is built. Because build calls
    // this first, its later *s.amount reads never meet an empty amount.
    for (const SubscriberRow& r : rows) {
        if (!r.amount)
            throw ExportError::missingTariff(r.account);
        t += *r.amount;
    }
    return t;
}

QString RegisterLayout::sberbankAddress(const SubscriberRow& r) {
    // The block "-" means none. City A, street B, house 5, block 2 and apartment 7 give
    // "A,B,5К2,7".
    QString a = r.city + QLatin1Char(',') + r.street + QLatin1Char(',') + r.house;
    if (!r.block.isEmpty() && r.block != QLatin1String("-"))
        a += QStringLiteral("К") + r.block;
    return a + QLatin1Char(',') + r.apartment;
}

QString RegisterLayout::templateHeader(money::Money total, int count) const {
    QString h;
    // Each header row puts its computed value after its own text. The total's "," is replaced by
    // the template's currency separator, which matters only when the decimal point is ",".
    for (const HeaderRow& row : m_options.exportTemplate.header) {
        h += row.text;
        switch (row.computed) {
        case HeaderTotal:
            h += twoDecimals(total, m_options.decimalPoint)
                     .replace(QLatin1Char(','), m_options.exportTemplate.currencySeparator);
            break;
        case HeaderDate:
            h += m_options.date;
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

// number is the 1-based running number of the subscriber. A missing debt or tariff gives an empty
// field rather than 0.
QString RegisterLayout::lineValue(const LineRow& row, const SubscriberRow& s, int number) const {
    const QString& dp = m_options.decimalPoint;
    switch (row.field) {
    case FieldName:
        return s.fio;
    case FieldCity:
        return s.city;
    case FieldStreet:
        return s.street;
    case FieldHouse:
        return s.house;
    case FieldBlock:
        return s.block == QLatin1String("-") ? QString() : s.block;
    case FieldApartment:
        return s.apartment;
    case FieldAccount:
        return QString::number(s.account);
    case FieldAmount:
        return twoDecimals(*s.amount, dp)
            .replace(QLatin1Char(','), m_options.exportTemplate.currencySeparator);
    case FieldBarcode:
        return printing::paymentBarcodeTextForAmount(m_options.inn, s.account, *s.amount);
    case FieldRunningNumber:
        return QString::number(number);
    case FieldDebt:
        return s.debt ? shortest(*s.debt, dp) : QString();
    case FieldTariff:
        return s.tariff ? shortest(*s.tariff, dp) : QString();
    default:
        return QString();
    }
}

QString RegisterLayout::build(const std::vector<SubscriberRow>& rows, const Progress& progress) const {
    const int count = int(rows.size());
    // Progress gets (0, count) before any work, then (i + 1, count) after each finished line.
    if (progress)
        progress(0, count);
    // The sum is computed before the header because the header shows it.
    const money::Money sum = total(rows);
    QString text;
    text.reserve(count * 96 + 256);
    if (m_options.layout == Layout::Sberbank) {
        text += QStringLiteral("#FILESUM ") + twoDecimals(sum, m_options.decimalPoint) + kLineEnd;
        text += QStringLiteral("#TYPE 7") + kLineEnd;
        text += QStringLiteral("#SERVICE ") + kLineEnd;
        text += QStringLiteral("#NOTE") + kLineEnd;
    } else {
        // The template header is followed by one more line end of its own, besides any breaks its
        // rows ask for.
        text += templateHeader(sum, count) + kLineEnd;
    }
    const auto& lines = m_options.exportTemplate.lines;
    for (int i = 0; i < count; ++i) {
        const SubscriberRow& s = rows[size_t(i)];
        if (m_options.layout == Layout::Sberbank) {
            text += s.fio;
            text += kSberbankSeparator;
            text += sberbankAddress(s);
            text += kSberbankSeparator;
            text += QString::number(s.account);
            text += kSberbankSeparator;
            text += twoDecimals(*s.amount, m_options.decimalPoint);
        } else {
            for (int n = 0; n < ExportTemplate::kLineRows; ++n) {
                const LineRow& row = lines[size_t(n)];
                const QString value = lineValue(row, s, i + 1);
                // One padding side per row; should a file give both, the left one is used.
                const QString& padding = !row.leftPadding.isEmpty() ? row.leftPadding : row.rightPadding;
                // The fill is measured from the stored length. With length 8, value "1205" and
                // left padding "0" the field is "00001205"; with right padding " " it is "1205"
                // and four spaces. A longer value is not cut.
                const qsizetype fill = padding.isEmpty() ? 0 : m_lengths[size_t(n)] - value.size();
                text += row.leftSeparator;
                // Only the first character of the padding text is repeated; it goes before the
                // value for left padding and after it otherwise.
                if (fill > 0 && !row.leftPadding.isEmpty())
                    text += QString(fill, padding.front());
                text += value;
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
