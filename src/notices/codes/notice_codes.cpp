// Payment barcode and payment QR code texts.
#include "notices/codes/notice_codes.h"

#include <algorithm>

namespace notices {

namespace {

// The barcode's offset: the amount field carries the amount plus a milliard roubles.
constexpr money::Money kBarcodeOffset = money::Money::fromKopecks(100000000000LL);

// '|' separates the QR fields, so inside a value it becomes a blank instead of starting a false
// field.
QString qrValue(QString v) {
    return v.replace(QLatin1Char('|'), QLatin1Char(' '));
}

// A name cut to the field's length, without a blank left at the cut.
QString qrShortened(const QString& v, int max) {
    const QString t = v.trimmed();
    // Trimming again after the cut drops a blank left at the end, e.g. "ООО Ромашка" cut to 4
    // gives "ООО".
    return t.size() <= max ? t : t.left(max).trimmed();
}

} // namespace

QString barcodeAmountField(money::Money offsetAmount) {
    const qint64 k = offsetAmount.kopecks();
    // Half up, floor(x + 0.5) in whole kopecks: 350.50 gives 351, -500.50 gives -500.
    const qint64 n = k + 50;
    // C++ integer division truncates toward zero, so a negative n takes the ceiling of -n and
    // negates it, e.g. k = -50051 gives n = -50001 and -((50001 + 99) / 100) = -501.
    const qint64 roubles = n >= 0 ? n / 100 : -((-n + 99) / 100);
    // Only 0 to 9999999999 roubles fit the ten-digit field; anything outside gives an empty text,
    // which paymentBarcodeText treats as "no barcode".
    if (roubles < 0 || roubles > 9999999999LL)
        return QString();
    // Zero-padded to ten digits: 351 roubles give "0000000351".
    return QStringLiteral("%1").arg(roubles, 10, 10, QLatin1Char('0'));
}

bool isPayeeInn(const QString& inn) {
    const QString t = inn.trimmed();
    if (t.size() != 10 && t.size() != 12)
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString invalidInnMessage() {
    return QStringLiteral("ИНН в реквизитах должен содержать 10 или 12 цифр");
}

QString paymentBarcodeText(const QString& inn, qint64 account, money::Money offsetAmount) {
    const QString field = barcodeAmountField(offsetAmount);
    if (field.isEmpty() || !isPayeeInn(inn))
        return QString();
    // The account number is not padded, so its length varies and a reader must know the INN length
    // to find where it starts.
    return inn.trimmed() + QString::number(account) + field;
}

QString paymentBarcodeTextForAmount(const QString& inn, qint64 account, money::Money amount) {
    // The offset keeps negative amounts inside the field: -500.50 becomes 99999950000 kopecks
    // after the offset and rounding, giving "0999999500".
    return paymentBarcodeText(inn, account, amount + kBarcodeOffset);
}

std::optional<PaymentBarcode> readPaymentBarcode(const QString& text, int innLength) {
    constexpr int kAmountField = 10;
    constexpr int kMaxAccountDigits = 18;
    // The account takes whatever lies between the INN and the ten-digit field, e.g. a 10-digit INN
    // in a 25-character text leaves 5 account digits.
    const int accountDigits = int(text.size()) - innLength - kAmountField;
    // At most 18 account digits, so toLongLong cannot overflow a qint64.
    if (innLength < 1 || accountDigits < 1 || accountDigits > kMaxAccountDigits)
        return std::nullopt;
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return std::nullopt;
    PaymentBarcode b;
    b.inn = text.left(innLength);
    b.account = text.mid(innLength, accountDigits).toLongLong();
    // The field holds whole roubles, so the milliard offset is taken off in roubles, not kopecks.
    b.amount = text.right(kAmountField).toLongLong() - 1000000000LL;
    return b;
}

bool isPaymentQrText(const QString& text) {
    // Fields start after the seventh character, which must be a digit; readPaymentQr relies on
    // that fixed length of 7.
    return text.size() >= 7 && text.startsWith(QLatin1String("ST0001")) && text.at(6).isDigit();
}

std::optional<PaymentQr> readPaymentQr(const QString& text) {
    if (!isPaymentQrText(text))
        return std::nullopt;
    QString persAcc, sum;
    bool hasSum = false;
    PaymentQr qr;
    bool hasInn = false, hasPersonalAcc = false, hasPersAcc = false;
    const QStringList fields = text.mid(7).split(QLatin1Char('|'));
    QStringList names;
    for (const QString& field : fields) {
        const qsizetype eq = field.indexOf(QLatin1Char('='));
        // A field without '=' or with an empty name is ignored entirely, not even counted in
        // names.
        if (eq <= 0)
            continue;
        const QString name = field.left(eq).trimmed(), value = field.mid(eq + 1).trimmed();
        // Every name goes to names, duplicates included, for the completeness check; only the
        // first PersAcc, Sum, PayeeINN and PersonalAcc are read.
        names << name;
        if (name == QLatin1String("PersAcc") && !hasPersAcc) {
            hasPersAcc = true;
            persAcc = value;
        } else if (name == QLatin1String("Sum") && !hasSum) {
            hasSum = true;
            sum = value;
        } else if (name == QLatin1String("PayeeINN") && !hasInn) {
            hasInn = true;
            qr.payeeInn = value;
        } else if (name == QLatin1String("PersonalAcc") && !hasPersonalAcc) {
            hasPersonalAcc = true;
            qr.personalAcc = value;
        }
    }
    // Accepts 1 to 18 ASCII digits, so an empty value is rejected and toLongLong never overflows.
    const auto digits = [](const QString& v) {
        if (v.isEmpty() || v.size() > 18)
            return false;
        for (const QChar c : v)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    };
    // A missing PersAcc leaves persAcc empty, so the whole QR is rejected.
    if (!digits(persAcc))
        return std::nullopt;
    qr.account = persAcc.toLongLong();
    qr.complete = true;
    // complete stays true only if all eight names occur; Sum is not among them, so a QR without an
    // amount can still be complete.
    for (const char* required :
         {"Name", "PersonalAcc", "BankName", "BIC", "CorrespAcc", "PayeeINN", "PersAcc", "PayerAddress"})
        qr.complete = qr.complete && names.contains(QLatin1String(required));
    // Sum is in kopecks; a Sum that is present but not digits rejects the whole QR, while an
    // absent Sum leaves amount as it was default-built.
    if (hasSum) {
        if (!digits(sum))
            return std::nullopt;
        qr.amount = money::Money::fromKopecks(sum.toLongLong());
    }
    return qr;
}

QString paymentQrText(const PaymentQrFields& f) {
    const QString personalAcc = f.personalAcc.trimmed(), correspAcc = f.correspAcc.trimmed(),
                  bic = f.bic.trimmed();
    // An over-long account or BIC gives an empty text, the same limits paymentQrWarnings reports
    // as "no QR code".
    if (personalAcc.size() > kQrAccountMax || correspAcc.size() > kQrAccountMax || bic.size() > kQrBicMax)
        return QString();
    // Nothing to pay (paid up or in credit): no Sum, so that the payer's bank asks for an amount
    // instead of offering to pay 0.
    const bool withSum = f.withSum && f.amount.kopecks() > 0;
    // Sum is written in kopecks, e.g. 1234.50 roubles become Sum=123450.
    const qint64 sum = f.amount.kopecks();
    // A house without buildings has no building field, as its printed address has none: neither
    // an empty ",к." nor ",к.-".
    const QString building = f.korpus.trimmed();
    // A building of "-" is treated the same as none.
    const bool hasBuilding = !building.isEmpty() && building != QLatin1String("-");
    // The fields up to CorrespAcc must stay in the order and form that qrRequiredBlockBytes
    // rebuilds, or its byte count would not match this text.
    return QStringLiteral("ST00012") + QStringLiteral("|Name=") + qrValue(qrShortened(f.name, kQrNameMax)) +
           QStringLiteral("|PersonalAcc=") + qrValue(personalAcc) + QStringLiteral("|BankName=") +
           qrValue(qrShortened(f.bankName, kQrBankNameMax)) + QStringLiteral("|BIC=") + qrValue(bic) +
           QStringLiteral("|CorrespAcc=") + qrValue(correspAcc) + QStringLiteral("|PayeeINN=") +
           qrValue(f.payeeInn) + QStringLiteral("|PersAcc=") + QString::number(f.account) +
           (withSum ? QStringLiteral("|Sum=") + QString::number(sum) : QString()) +
           QStringLiteral("|PayerAddress=") +
           qrValue(f.city + QStringLiteral(",") + f.street + QStringLiteral(",д.") + f.house +
                   (hasBuilding ? QStringLiteral(",к.") + building : QString()) + QStringLiteral(",кв.") +
                   f.apartment);
}

int qrRequiredBlockBytes(const QString& name, const QString& personalAcc, const QString& bankName,
                         const QString& bic, const QString& correspAcc) {
    const QString block = QStringLiteral("ST00012|Name=") + qrValue(qrShortened(name, kQrNameMax)) +
                          QStringLiteral("|PersonalAcc=") + qrValue(personalAcc.trimmed()) +
                          QStringLiteral("|BankName=") + qrValue(qrShortened(bankName, kQrBankNameMax)) +
                          QStringLiteral("|BIC=") + qrValue(bic.trimmed()) + QStringLiteral("|CorrespAcc=") +
                          qrValue(correspAcc.trimmed());
    // Counted in UTF-8 bytes, not characters, since a Cyrillic letter takes two bytes.
    return int(block.toUtf8().size());
}

QString noticeTotalText(const QString& caption, money::Money amount) {
    if (amount.isNegative()) {
        // Grouped by thousands with an ordinary blank: "4 380,00".
        QString digits = (-amount).toString();
        // Blanks are inserted every three digits leftwards from the comma: "4380,00" has its comma
        // at 4, so one blank goes at 1, giving "4 380,00"; non-negative amounts are not grouped.
        for (qsizetype at = digits.indexOf(QLatin1Char(',')) - 3; at > 0; at -= 3)
            digits.insert(at, QLatin1Char(' '));
        return QStringLiteral("Переплата: %1 руб.").arg(digits);
    }
    return QStringLiteral("%1: %2 руб.").arg(caption, amount.toString());
}

QStringList paymentQrWarnings(const QString& name, const QString& personalAcc, const QString& bankName,
                              const QString& bic, const QString& correspAcc) {
    QStringList w;
    const int bytes = qrRequiredBlockBytes(name, personalAcc, bankName, bic, correspAcc);
    // The warning names the overflow in bytes, bytes minus the limit, so the user knows how much
    // to shorten.
    if (bytes > kQrRequiredBlockMaxBytes) {
        // The accounts and the BIC have fixed lengths and the bank name is cut to 45 characters
        // (90 bytes at most), so only the company's name can take the block past its size.
        w << QStringLiteral("Обязательная часть QR-кода квитанции занимает %1 байт, больше допустимых %2: "
                            "сократите название фирмы на %3 байт (буква кириллицы — 2 байта), иначе "
                            "приложение банка может не прочитать код")
                 .arg(bytes)
                 .arg(kQrRequiredBlockMaxBytes)
                 .arg(bytes - kQrRequiredBlockMaxBytes);
    }
    if (name.trimmed().size() > kQrNameMax)
        w << QStringLiteral("Название фирмы длиннее %1 символов: в QR-коде квитанции оно будет сокращено")
                 .arg(kQrNameMax);
    if (bankName.trimmed().size() > kQrBankNameMax)
        w << QStringLiteral("Название банка длиннее %1 символов: в QR-коде квитанции оно будет сокращено")
                 .arg(kQrBankNameMax);
    const QString noQr = QStringLiteral("QR-код на квитанциях печататься не будет");
    // Lengths are measured on trimmed values, as paymentQrText measures them before refusing to
    // build the text.
    if (personalAcc.trimmed().size() > kQrAccountMax)
        w << QStringLiteral("Р. счет длиннее %1 цифр: %2").arg(kQrAccountMax).arg(noQr);
    if (correspAcc.trimmed().size() > kQrAccountMax)
        w << QStringLiteral("Кор. счет длиннее %1 цифр: %2").arg(kQrAccountMax).arg(noQr);
    if (bic.trimmed().size() > kQrBicMax)
        w << QStringLiteral("БИК длиннее %1 цифр: %2").arg(kQrBicMax).arg(noQr);
    return w;
}

} // namespace notices
