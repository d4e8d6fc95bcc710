// Template functions of the notices, built on the pure code texts.
#include "notices/core/notice_functions.h"

#include "notices/codes/notice_codes.h"
#include "platform/db/result.h"
#include "platform/report/report_data.h"

namespace notices {

namespace {

QString text(const QVariantList& args, int i) {
    return i < args.size() ? args[i].toString() : QString();
}
// The amount of an argument: a money column's value, or whole roubles. Nothing for NULL or
// for a value that is no amount.
std::optional<money::Money> amount(const QVariantList& args, int i) {
    return i < args.size() ? db::toMoney(args[i]) : std::nullopt;
}
qint64 whole(const QVariantList& args, int i) {
    return i < args.size() ? args[i].toLongLong() : 0;
}

} // namespace

void installNoticeFunctions(report::ReportData& data) {
    data.setFunction(QStringLiteral("PaymentBarcode"), [](const QVariantList& a) -> QVariant {
        const std::optional<money::Money> m = amount(a, 2);
        if (a.size() != 3 || !m)
            return QString();
        return paymentBarcodeText(text(a, 0), whole(a, 1), *m);
    });
    data.setFunction(QStringLiteral("PaymentBarcodeForAmount"), [](const QVariantList& a) -> QVariant {
        const std::optional<money::Money> m = amount(a, 2);
        if (a.size() != 3 || !m)
            return QString();
        return paymentBarcodeTextForAmount(text(a, 0), whole(a, 1), *m);
    });
    data.setFunction(QStringLiteral("NoticeTotal"), [](const QVariantList& a) -> QVariant {
        const std::optional<money::Money> m = amount(a, 1);
        if (a.size() != 2 || !m)
            return QString();
        return noticeTotalText(text(a, 0), *m);
    });
    data.setFunction(QStringLiteral("PaymentQr"), [](const QVariantList& a) -> QVariant {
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
        // Nothing to pay where the amount is NULL; an empty text (the blank notice) leaves the amount
        // to the payer; any other value that is no amount gives no code.
        const std::optional<money::Money> m = amount(a, 7);
        f.withSum = !(a[7].typeId() == QMetaType::QString && a[7].toString().isEmpty());
        if (!m && f.withSum && a[7].isValid() && !a[7].isNull())
            return QString();
        f.amount = m.value_or(money::Money());
        f.city = text(a, 8);
        f.street = text(a, 9);
        f.house = text(a, 10);
        f.korpus = text(a, 11);
        f.apartment = text(a, 12);
        return paymentQrText(f);
    });
}

} // namespace notices
