// Texts of the payment notice's codes: the linear payment barcode and the GOST R 56042 payment QR code.
#pragma once

#include "platform/money/money.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace notices {

// The ten-character amount field of the payment barcode from an amount that already carries
// the offset 1000000000 (`koplsh`, `xxxx`): rounded to whole roubles half up and written with
// leading zeros, so a negative amount keeps ten characters (koplsh 999999500, that is −500,
// gives "0999999500"). Empty when the value does not fit ten digits.
QString barcodeAmountField(money::Money offsetAmount);

// Whether the payee's taxpayer number has 10 or 12 digits; with any other the barcode would be
// unreadable at the desk, so none is printed.
bool isPayeeInn(const QString& inn);
// What a print says, once, when the requisites' taxpayer number is not 10 or 12 digits.
QString invalidInnMessage();

// Empty when the taxpayer number is not 10 or 12 digits. Taxpayer number, account number and the amount
// field, with no separators:
// ("5050505050", 100245, 1000000350,00) gives "50505050501002451000000350".
QString paymentBarcodeText(const QString& inn, qint64 account, money::Money offsetAmount);
// The same from an amount in roubles (the offset added here).
QString paymentBarcodeTextForAmount(const QString& inn, qint64 account, money::Money amount);

// What a scanned payment barcode says. The taxpayer number has the width of the company's
// (10 or 12 digits); the last ten characters are the amount field; the account is every digit
// between them, whatever its length (at most 18). The amount is the field less 1000000000, in
// whole roubles ("0999999500" is −500). Empty when the text is not all digits or too short.
struct PaymentBarcode {
    QString inn;
    qint64 account = 0;
    qint64 amount = 0;
};
std::optional<PaymentBarcode> readPaymentBarcode(const QString& text, int innLength);

// What the payment QR code says. Texts as they stand in the requisites and the subscriber row.
struct PaymentQrFields {
    QString name;                                   // nazvanie
    QString personalAcc;                            // r_shet
    QString bankName;                               // bank
    QString bic;                                    // bik
    QString correspAcc;                             // k_shet
    QString payeeInn;                               // inn
    qint64 account = 0;                             // id_abonenta
    money::Money amount;                            // kopl
    bool withSum = true;                            // false: no Sum, the payer enters the amount
    QString city, street, house, korpus, apartment; // city, street, n_dom_s_literoy, korpus, n_kvartiri
};

// What a scanned payment QR code says: the fields a desk needs to take the payment. A text is
// read when it starts with the format tag "ST0001" and a digit (the tag's last digit names the
// encoding of a file; a scanner that types the text has already decoded it) and holds PersAcc
// with a whole account number; Sum, when present, is a whole number of kopecks. Field names are
// matched as the standard writes them, and the first of a repeated name counts.
struct PaymentQr {
    QString payeeInn;                   // PayeeINN, empty when absent
    QString personalAcc;                // PersonalAcc, empty when absent
    qint64 account = 0;                 // PersAcc
    std::optional<money::Money> amount; // Sum; none when absent
    // Every field the notices write is there (Name, PersonalAcc, BankName, BIC, CorrespAcc,
    // PayeeINN, PersAcc and PayerAddress, the last one): a text that lacks one was cut short.
    bool complete = false;
};
// Whether a scan looks like a payment QR code at all (its format tag), read or not.
bool isPaymentQrText(const QString& text);
// Empty when the text is not a payment QR code, has no readable PersAcc, or a Sum that is not a
// whole number of kopecks.
std::optional<PaymentQr> readPaymentQr(const QString& text);

// The longest values banks' apps accept in the payment QR code (GOST R 56042), in characters.
constexpr int kQrNameMax = 160;
constexpr int kQrBankNameMax = 45;
constexpr int kQrAccountMax = 20; // PersonalAcc and CorrespAcc
constexpr int kQrBicMax = 9;
// The most bytes the required block ("ST00012|Name=…|PersonalAcc=…|BankName=…|BIC=…|CorrespAcc=…",
// UTF-8) may take.
constexpr int kQrRequiredBlockMaxBytes = 300;

// "ST00012|Name=…|PersonalAcc=…|BankName=…|BIC=…|CorrespAcc=…|PayeeINN=…|PersAcc=…|Sum=…|PayerAddress=…"
// Sum is the amount in kopecks; without an amount (a blank notice) or with nothing to pay (paid up,
// or in credit) the field is left out, as the standard allows, and the payer's bank asks for it. A '|' inside
// a value would end the field early, so it is written as a blank. A name or bank name longer than its field
// is shortened to it (the BIC identifies the bank); the notice prints them whole. An account or BIC longer
// than its field is a wrong requisite, and cutting digits off would send the payment to another account, so
// then the text is empty and no QR code is printed.
QString paymentQrText(const PaymentQrFields& fields);

// The bytes the QR code's required block takes with these requisites (names shortened as
// paymentQrText() shortens them).
int qrRequiredBlockBytes(const QString& name, const QString& personalAcc, const QString& bankName,
                         const QString& bic, const QString& correspAcc);

// The notice's total line: "Итого к оплате: 1100,00 руб." (caption and amount), or for an amount
// below zero what it is, "Переплата: 4 380,00 руб.", with nothing to pay.
QString noticeTotalText(const QString& caption, money::Money amount);

// What the requisites window says about requisites the payment QR code cannot carry whole, one
// line each, the required block over its 300 bytes first, naming the field to shorten; empty when
// every value fits.
QStringList paymentQrWarnings(const QString& name, const QString& personalAcc, const QString& bankName,
                              const QString& bic, const QString& correspAcc);

} // namespace notices
