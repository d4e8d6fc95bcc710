// The operator's own layout: preview and payment rows.
#include "bank/parsers/custom_layout.h"

#include "bank/parsers/text_reading.h"

namespace bank {

namespace {

// Checked only by parseCustomLayout, after the settings are found complete; the preview shows a
// place of any length.
constexpr int kMaxPlaceLength = 100; // prizn is varchar(100)

// Fields between separators, each trimmed of blanks; a separator at the end of the line
// opens no empty last field, empty fields between two separators stay.
QStringList customFields(const QString& line, const QString& separator) {
    // QString::split keeps every empty part. For example, "123; 45.6 ;" split on ";" gives "123",
    // " 45.6 " and "", and the blank last part is dropped. The size guard keeps the only field of
    // a line that has no separator.
    QStringList fields = line.split(separator);
    if (fields.size() > 1 && fields.last().trimmed().isEmpty())
        fields.removeLast();
    for (QString& f : fields)
        f = f.trimmed();
    return fields;
}

// Checks run in a fixed order and the first gap is returned, so the operator sees one problem at a
// time. startLine and place are not checked here: the callers clamp startLine, and only parsing
// limits the place.
QString settingsProblem(const CustomLayout& layout) {
    if (layout.separator.isEmpty())
        return QStringLiteral("Не задан разделитель полей");
    if (layout.accountField < 1)
        return QStringLiteral("Не задан номер поля лицевого счета");
    if (layout.amountField < 1)
        return QStringLiteral("Не задан номер поля суммы платежа");
    if (!layout.date.isValid())
        return QStringLiteral("Не задана дата платежа");
    return {};
}

QString missingFieldReason(int field) {
    return QStringLiteral("в строке нет поля %1").arg(field);
}

} // namespace

CustomPreview previewCustomLayout(const QByteArray& bytes, const CustomLayout& layout) {
    CustomPreview preview;
    // With an incomplete layout the preview has only the error and no lines.
    preview.error = settingsProblem(layout);
    if (!preview.error.isEmpty())
        return preview;
    const QStringList lines = paymentTextLines(bytes);
    // Date and place are the same for every row, so the suffix is built once, with the date in ISO
    // form.
    const QString tail = QLatin1Char(';') + layout.date.toString(QStringLiteral("yyyy-MM-dd")) +
                         QLatin1Char(';') + layout.place;
    // startLine 0 and 1 both start at index 0, and 3 starts at index 2. A start beyond the last
    // line gives an empty preview with no error.
    for (int i = std::max(layout.startLine - 1, 0); i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        const QStringList f = customFields(lines[i], layout.separator);
        // The account field is tested first, so it is the one named when both are missing. For
        // example, fields 2 and 5 on a three-field line report field 5.
        const int missing = layout.accountField > f.size()  ? layout.accountField
                            : layout.amountField > f.size() ? layout.amountField
                                                            : 0;
        if (missing) {
            // The number is the 1-based line of the file, with blank lines counted.
            preview.error = QStringLiteral("Строка %1: %2").arg(i + 1).arg(missingFieldReason(missing));
            break;
        }
        // The preview does not validate values: text that parseCustomLayout would reject is still
        // shown.
        preview.lines.append(f[layout.accountField - 1] + QLatin1Char(';') + f[layout.amountField - 1] +
                             tail);
    }
    return preview;
}

ParseResult parseCustomLayout(const PaymentFile& file, const CustomLayout& layout) {
    QString problem = settingsProblem(layout);
    // The place length is tested only when the settings are complete, so a missing setting is
    // reported first.
    if (problem.isEmpty() && layout.place.size() > kMaxPlaceLength)
        problem = QStringLiteral("Место оплаты длиннее %1 знаков").arg(kMaxPlaceLength);
    if (!problem.isEmpty()) {
        ParseError e;
        e.kind = ParseError::Kind::BadSettings;
        e.reason = problem;
        return ParseResult::failure(e);
    }
    // readPaymentLines skips blank lines, refuses zero amounts, numbers the rows and keeps only
    // the first error.
    return readPaymentLines(paymentTextLines(file.bytes), std::max(layout.startLine - 1, 0),
                            [&layout](const QString& line, PaymentRow& row) {
                                const QStringList f = customFields(line, layout.separator);
                                // A missing field is Bad, not Foreign, so every non-blank line
                                // counts as fitting and this layout ends in BadLine or NoPayments,
                                // never WrongLayout.
                                for (int field : {layout.accountField, layout.amountField})
                                    if (field > f.size())
                                        return LineVerdict::bad(missingFieldReason(field));
                                const QString& accountText = f[layout.accountField - 1];
                                const QString& amountText = f[layout.amountField - 1];
                                const auto account = readAccount(accountText);
                                if (!account)
                                    return LineVerdict::bad(accountReason(accountText));
                                // The point is optional here, so "150" reads as 150.00.
                                const auto amount = readAmount(amountText, Point::Optional);
                                if (!amount)
                                    return LineVerdict::bad(amountReason(amountText));
                                // The line number is left as 0 here; readPaymentLines sets it from
                                // the line's index.
                                row = {*account, *amount, layout.date, layout.place, 0};
                                return LineVerdict::payment();
                            });
}

} // namespace bank
