// Template functions of the notices, built on the pure code texts.
#include "printing/core/notice_functions.h"

#include "platform/report/report_data.h"
#include "printing/codes/notice_codes.h"

namespace printing {

namespace {

// A missing argument reads as an empty string, so a template that passes too few values gets blank
// text instead of an index past the list's end.
QString text(const QVariantList& args, int i) {
    return i < args.size() ? args[i].toString() : QString();
}
// A missing argument reads as 0.
double number(const QVariantList& args, int i) {
    return i < args.size() ? args[i].toDouble() : 0;
}
// A missing argument reads as 0.
qint64 whole(const QVariantList& args, int i) {
    return i < args.size() ? args[i].toLongLong() : 0;
}

} // namespace

// Each registered function first checks its argument count and returns an empty string when it
// does not match, so a template calling with the wrong count prints nothing rather than failing.
void installNoticeFunctions(report::ReportData& data) {
    data.setFunction(QStringLiteral("PaymentBarcode"), [](const QVariantList& a) -> QVariant {
        // The third argument, the amount, must also be valid: a null amount yields empty text
        // instead of a barcode for 0.
        if (a.size() != 3 || !a[2].isValid())
            return QString();
        return paymentBarcodeText(text(a, 0), whole(a, 1), number(a, 2));
    });
    data.setFunction(QStringLiteral("PaymentBarcodeForAmount"), [](const QVariantList& a) -> QVariant {
        if (a.size() != 3 || !a[2].isValid())
            return QString();
        return paymentBarcodeTextForAmount(text(a, 0), whole(a, 1), number(a, 2));
    });
    data.setFunction(QStringLiteral("PaymentQr"), [](const QVariantList& a) -> QVariant {
        // Thirteen arguments in a fixed order: index 6 is read as a whole number, index 7 as a
        // number, and every other index as text.
        if (a.size() != 13)
            return QString();
        PaymentQrFields f;
        f.name = text(a, 0);
        f.personalAcc = text(a, 1);
        f.bankName = text(a, 2);
        f.bic = text(a, 3);
        f.correspAcc = text(a, 4);
        f.payeeInn = text(a, 5);
        f.account = whole(a, 6);
        f.amount = number(a, 7);
        f.city = text(a, 8);
        f.street = text(a, 9);
        f.house = text(a, 10);
        f.korpus = text(a, 11);
        f.apartment = text(a, 12);
        return paymentQrText(f);
    });
}

} // namespace printing
