// Texts of the payment barcode and the payment QR code.
#include "notices/codes/notice_codes.h"
#include "notices/core/notice_period_words.h"

#include <QtTest>

using money::Money;
using namespace notices;

namespace {

// Amounts are built from exact kopecks, so sums such as kopecks(10) + kopecks(40) also test that
// Money's addition carries into roubles before the barcode rounds.
Money kopecks(qint64 k) {
    return Money::fromKopecks(k);
}

} // namespace

class TestNoticeCodes : public QObject {
    Q_OBJECT
private slots:
    void barcode_data();
    void barcode();
    void barcodeForAmount();
    void qrSum_data();
    void qrSum();
    void totalLine_data();
    void totalLine();
    void periodOfTheFileName_data();
    void periodOfTheFileName();
    void qrText();
    void qrFieldLimits_data();
    void qrFieldLimits();
    void readQr_data();
    void readQr();
};

// The barcode text is the INN, the account, then a ten-digit field of whole roubles. koplsh
// carries an offset of 100000000000 kopecks: "nothing to pay" gives field 1000000000. The worked
// example is 100000035000 kopecks = 1 000 000 350 roubles, so the field is 1000000350, written
// after "5050505050" and "100245".
void TestNoticeCodes::barcode_data() {
    QTest::addColumn<QString>("inn");
    QTest::addColumn<qint64>("account");
    QTest::addColumn<Money>("koplsh");
    QTest::addColumn<QString>("expected");
    QTest::newRow("worked example") << "5050505050" << qint64(100245) << kopecks(100000035000)
                                    << "50505050501002451000000350";
    // A 12-digit INN only lengthens the prefix. The amount field is unchanged.
    QTest::newRow("12-digit taxpayer")
        << "505050505050" << qint64(100245) << kopecks(100000035000) << "5050505050501002451000000350";
    // 1 000 000 350,50 roubles rounds half up, to 1000000351.
    QTest::newRow("half a rouble rounds up")
        << "5050505050" << qint64(100245) << kopecks(100000035050) << "50505050501002451000000351";
    QTest::newRow("just under a half rounds down")
        << "5050505050" << qint64(100245) << kopecks(100000035049) << "50505050501002451000000350";
    // The account is written as 7, without padding. The 50 kopecks over the offset are half a
    // rouble and round up to 1000000001.
    QTest::newRow("kopecks adding up to half a rouble")
        << "5050505050" << qint64(7) << kopecks(100000000000) + kopecks(10) + kopecks(40)
        << "505050505071000000001";
    QTest::newRow("nothing to pay") << "5050505050" << qint64(100245) << kopecks(100000000000)
                                    << "50505050501002451000000000";
    // A credit of 500 roubles gives 999999500, which is left-padded with a zero to keep ten
    // digits.
    QTest::newRow("paid ahead keeps ten digits")
        << "5050505050" << qint64(100245) << kopecks(99999950000) << "50505050501002450999999500";
    // 999999499,50 rounds up to 999999500, the same field as the row above.
    QTest::newRow("paid ahead, half rounds up")
        << "5050505050" << qint64(100245) << kopecks(99999949950) << "50505050501002450999999500";
    // A koplsh below zero lies beneath even the offset and yields an empty string, not a barcode.
    QTest::newRow("beyond the field is no barcode") << "5050505050" << qint64(100245) << kopecks(-100) << "";
    // 9999999999,49 rounds down to ten nines, the largest field there is.
    QTest::newRow("largest the field holds")
        << "5050505050" << qint64(100245) << kopecks(999999999949) << "50505050501002459999999999";
    // 9999999999,50 rounds up to 10000000000, which has eleven digits, so no barcode is produced.
    QTest::newRow("rounded beyond ten digits is no barcode")
        << "5050505050" << qint64(100245) << kopecks(999999999950) << "";
}

// Where a barcode exists, barcodeAmountField on its own must also give exactly ten characters, the
// same field that the full text embeds.
void TestNoticeCodes::barcode() {
    QFETCH(QString, inn);
    QFETCH(qint64, account);
    QFETCH(Money, koplsh);
    QFETCH(QString, expected);
    QCOMPARE(paymentBarcodeText(inn, account, koplsh), expected);
    if (!expected.isEmpty())
        QCOMPARE(barcodeAmountField(koplsh).size(), 10);
}

// paymentBarcodeTextForAmount adds the offset itself. 3800 roubles become 1000003800, a credit of
// 500 gives 0999999500, and 350,50 rounds to 351.
void TestNoticeCodes::barcodeForAmount() {
    // The year notice's amount carries no offset; the barcode adds it.
    QCOMPARE(paymentBarcodeTextForAmount(QStringLiteral("5050505050"), 100245, kopecks(380000)),
             QStringLiteral("50505050501002451000003800"));
    QCOMPARE(paymentBarcodeTextForAmount(QStringLiteral("5050505050"), 100245, kopecks(-50000)),
             QStringLiteral("50505050501002450999999500"));
    QCOMPARE(paymentBarcodeTextForAmount(QStringLiteral("5050505050"), 100245, kopecks(35050)),
             QStringLiteral("50505050501002451000000351"));
}

// The QR Sum is the amount in kopecks as a plain integer, with no separator and no roubles part.
void TestNoticeCodes::qrSum_data() {
    QTest::addColumn<Money>("kopl");
    QTest::addColumn<QString>("sum");
    QTest::newRow("whole roubles") << kopecks(35000) << "35000";
    QTest::newRow("kopecks") << kopecks(35050) << "35050";
    // 30 kopecks are printed as "30", with no leading zeros.
    QTest::newRow("kopecks only") << kopecks(10) + kopecks(20) << "30";
    // Nothing to pay: no Sum at all, so that the payer's bank asks for the amount instead of
    // offering 0 (the code used to carry Sum=0).
    QTest::newRow("nothing to pay") << kopecks(0) << "";
    // A credit, like a zero amount, leaves Sum out entirely.
    QTest::newRow("in credit") << kopecks(-70000) << "";
    // 9007199254740993 is 2^53 + 1, which a double cannot represent. Expecting it digit for digit
    // requires the sum to stay integral all the way into the text.
    QTest::newRow("beyond a double's 53 bits") << kopecks(9007199254740993) << "9007199254740993";
}

// An empty sum column means "|Sum=" must not appear at all. Otherwise the trailing "|" in the
// search ensures the digits end there and are not the start of a longer number.
void TestNoticeCodes::qrSum() {
    QFETCH(Money, kopl);
    QFETCH(QString, sum);
    PaymentQrFields f;
    f.amount = kopl;
    if (sum.isEmpty())
        QVERIFY2(!paymentQrText(f).contains(QStringLiteral("|Sum=")), qPrintable(paymentQrText(f)));
    else
        QVERIFY2(paymentQrText(f).contains(QStringLiteral("|Sum=") + sum + QStringLiteral("|")),
                 qPrintable(paymentQrText(f)));
}

// A non-negative amount follows the given label. A negative one switches to "Переплата" and is
// shown as positive. These rows expect spaces grouping thousands only on the credit lines, while
// 1100,50 to pay is printed without one.
void TestNoticeCodes::totalLine_data() {
    QTest::addColumn<Money>("amount");
    QTest::addColumn<QString>("line");
    QTest::newRow("to pay") << kopecks(110050) << "Итого к оплате: 1100,50 руб.";
    QTest::newRow("nothing") << kopecks(0) << "Итого к оплате: 0,00 руб.";
    QTest::newRow("in credit") << kopecks(-438000) << "Переплата: 4 380,00 руб.";
    QTest::newRow("in credit, millions") << kopecks(-123456789) << "Переплата: 1 234 567,89 руб.";
    // A credit of 5 kopecks keeps its leading zero roubles: 0,05.
    QTest::newRow("in credit, kopecks") << kopecks(-5) << "Переплата: 0,05 руб.";
}

void TestNoticeCodes::totalLine() {
    QFETCH(Money, amount);
    QFETCH(QString, line);
    QCOMPARE(noticeTotalText(QStringLiteral("Итого к оплате"), amount), line);
}

// The fields come in a fixed order, starting with the ST00012 tag. The "|" inside the name becomes
// a space because "|" separates fields, while the quotes are kept. The address is joined by
// commas, with д., к. and кв. before the house, building and apartment.
void TestNoticeCodes::qrText() {
    PaymentQrFields f;
    f.name = QStringLiteral("ООО \"ДОМОФОН|СЕРВИС\"");
    f.personalAcc = QStringLiteral("40702810900000000001");
    f.bankName = QStringLiteral("ПАО СБЕРБАНК");
    f.bic = QStringLiteral("044525225");
    f.correspAcc = QStringLiteral("30101810400000000225");
    f.payeeInn = QStringLiteral("5050505050");
    f.account = 100245;
    f.amount = kopecks(35000);
    f.city = QStringLiteral("МОСКВА");
    f.street = QStringLiteral("ЛЕНИНА");
    f.house = QStringLiteral("5Б");
    f.korpus = QStringLiteral("2");
    f.apartment = QStringLiteral("12");
    QCOMPARE(paymentQrText(f),
             QStringLiteral(
                 "ST00012|Name=ООО \"ДОМОФОН СЕРВИС\"|PersonalAcc=40702810900000000001|BankName=ПАО СБЕРБАНК"
                 "|BIC=044525225|CorrespAcc=30101810400000000225|PayeeINN=5050505050|PersAcc=100245"
                 "|Sum=35000|PayerAddress=МОСКВА,ЛЕНИНА,д.5Б,к.2,кв.12"));
    // A house without buildings: no building field, however "none" is stored.
    for (const QString& none :
         {QString(), QStringLiteral("-"), QStringLiteral(" - "), QStringLiteral("\t")}) {
        // An empty string, "-", "-" padded with blanks, and a lone tab all count as no building,
        // so the к. part is dropped. Blanks are therefore trimmed before the value is compared
        // with "-".
        f.korpus = none;
        QVERIFY2(paymentQrText(f).endsWith(QStringLiteral("|PayerAddress=МОСКВА,ЛЕНИНА,д.5Б,кв.12")),
                 qPrintable(paymentQrText(f)));
    }
}

// Each row sets the payee's requisites and expects either a QR text with the given Name= and
// BankName= values, or no text at all when qrName is empty. It also expects the prefixes of the
// warnings, in order.
void TestNoticeCodes::qrFieldLimits_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("personalAcc");
    QTest::addColumn<QString>("bic");
    QTest::addColumn<QString>("correspAcc");
    QTest::addColumn<QString>("qrName");       // Name= of the QR text; empty: no QR text at all
    QTest::addColumn<QString>("qrBank");       // BankName=
    QTest::addColumn<QStringList>("warnings"); // how the warnings start
    const QString acc = QStringLiteral("40702810900000000001"), corr = QStringLiteral("30101810400000000225");
    const QString bic = QStringLiteral("044525225");
    // 100 characters, as long as the requisites column allows.
    const QString bank100 =
        QStringLiteral("ПУБЛИЧНОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО СБЕРБАНК РОССИИ ДОПОЛНИТЕЛЬНЫЙ ОФИС "
                       "НОМЕР 9038/01234 Г. МОСКВА ДОМ 19");
    // The names repeat one Cyrillic letter, which UTF-8 encodes in two bytes, so a name of n
    // letters costs 2n bytes.
    const QString name80 = QString(80, QChar(0x0424));
    const QString name100 = QString(100, QChar(0x0424));
    const QString name170 = QString(170, QChar(0x0424));
    using L = QStringList;
    // The required block is 102 bytes of keys and accounts, 23 of "ПАО СБЕРБАНК", and the name:
    // two bytes a Cyrillic letter.
    QTest::newRow("every value fits: 80 letters, 285 bytes")
        << name80 << "ПАО СБЕРБАНК" << acc << bic << corr << name80 << "ПАО СБЕРБАНК" << L{};
    // 102 + 23 + 200 = 325 bytes, 25 over the 300 limit. The QR text is still produced with the
    // full name, together with a warning that gives both numbers.
    QTest::newRow("100 letters: 325 bytes, the name to shorten by 25")
        << name100 << "ПАО СБЕРБАНК" << acc << bic << corr << name100 << "ПАО СБЕРБАНК"
        << L{"Обязательная часть QR-кода квитанции занимает 325 байт, больше допустимых 300: сократите "
             "название фирмы на 25 байт"};
    // A bank name longer than the QR allows is cut to 45 characters in the text and draws one
    // warning.
    QTest::newRow("bank name of 100 characters")
        << "ООО" << bank100 << acc << bic << corr << "ООО" << bank100.left(45) << L{"Название банка"};
    // The name is cut to 160 letters. The byte count in the warning is taken after the cut: 102 +
    // 23 + 320 = 445, followed by a second warning about the name.
    QTest::newRow("name over 160 characters")
        << name170 << "ПАО СБЕРБАНК" << acc << bic << corr << name170.left(160) << "ПАО СБЕРБАНК"
        << L{"Обязательная часть QR-кода квитанции занимает 445 байт", "Название фирмы"};
    // An account with one digit too many stops the QR text altogether and draws a single warning.
    // The same holds for the correspondent account and the BIC below.
    QTest::newRow("account of 21 digits") << "ООО"
                                          << "ПАО СБЕРБАНК" << acc + "1" << bic << corr << ""
                                          << "" << L{"Р. счет"};
    QTest::newRow("correspondent account of 21 digits") << "ООО"
                                                        << "ПАО СБЕРБАНК" << acc << bic << corr + "1"
                                                        << ""
                                                        << "" << L{"Кор. счет"};
    QTest::newRow("BIC of 10 digits") << "ООО"
                                      << "ПАО СБЕРБАНК" << acc << bic + "1" << corr << ""
                                      << "" << L{"БИК"};
}

// The INN, account and amount are fixed, so only the requisites under test vary. The check covers
// the whole required block in field order, not each value alone.
void TestNoticeCodes::qrFieldLimits() {
    QFETCH(QString, name);
    QFETCH(QString, bank);
    QFETCH(QString, personalAcc);
    QFETCH(QString, bic);
    QFETCH(QString, correspAcc);
    QFETCH(QString, qrName);
    QFETCH(QString, qrBank);
    QFETCH(QStringList, warnings);
    PaymentQrFields f;
    f.name = name;
    f.bankName = bank;
    f.personalAcc = personalAcc;
    f.bic = bic;
    f.correspAcc = correspAcc;
    f.payeeInn = QStringLiteral("5050505050");
    f.account = 100245;
    f.amount = kopecks(35000);
    const QString text = paymentQrText(f);
    if (qrName.isEmpty()) {
        QVERIFY2(text.isEmpty(), qPrintable(text));
    } else {
        QVERIFY2(text.contains(QStringLiteral("|Name=") + qrName + QStringLiteral("|PersonalAcc=") +
                               personalAcc + QStringLiteral("|BankName=") + qrBank + QStringLiteral("|BIC=") +
                               bic + QStringLiteral("|CorrespAcc=") + correspAcc + QStringLiteral("|")),
                 qPrintable(text));
    }
    // paymentQrWarnings takes raw strings, not PaymentQrFields, in this order: name, account,
    // bank, BIC, correspondent account.
    const QStringList said = paymentQrWarnings(name, personalAcc, bank, bic, correspAcc);
    QCOMPARE(said.size(), warnings.size());
    for (int i = 0; i < said.size(); ++i)
        QVERIFY2(said[i].startsWith(warnings[i]), qPrintable(said.join('\n')));
}

// The PDF a preview proposes is named after the months printed, not the month of the print.
void TestNoticeCodes::periodOfTheFileName_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("arrears");
    QTest::addColumn<int>("months");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("words");
    // The kinds are stored as int in the data column and cast back to NoticeKind in the test slot.
    const int entrance = int(NoticeKind::Entrance), year = int(NoticeKind::Year),
              ticked = int(NoticeKind::SelectedMonths);
    // In arrears, the period ends with the month before today's, so 13 December names November.
    QTest::newRow("arrears, one month") << entrance << true << 1 << QDate(2026, 12, 13) << "ноябрь 2026";
    QTest::newRow("arrears in January: last year's December")
        << entrance << true << 1 << QDate(2027, 1, 10) << "декабрь 2026";
    // Three months in arrears from November covers August to October. The year is written once
    // because both ends share it.
    QTest::newRow("arrears, three months")
        << entrance << true << 3 << QDate(2026, 11, 15) << "август – октябрь 2026";
    QTest::newRow("advance, one month") << entrance << false << 1 << QDate(2026, 12, 13) << "декабрь 2026";
    // In advance, the period starts at today's month. When the ends fall in different years, each
    // end gets its own year.
    QTest::newRow("advance past the new year")
        << entrance << false << 3 << QDate(2026, 12, 20) << "декабрь 2026 – февраль 2027";
    // Twelve months back from January 2026 cover the whole of 2025.
    QTest::newRow("arrears, a year back")
        << entrance << true << 12 << QDate(2026, 1, 5) << "январь – декабрь 2025";
    // A year print names today's year, whatever the mode and month count.
    QTest::newRow("year print") << year << true << 1 << QDate(2026, 12, 13) << "2026 год";
    // Ticked months are listed in calendar order, separated by spaces, and followed by today's
    // year.
    QTest::newRow("months ticked") << ticked << true << 1 << QDate(2026, 12, 13) << "февраль май июнь 2026";
}

void TestNoticeCodes::periodOfTheFileName() {
    QFETCH(int, kind);
    QFETCH(bool, arrears);
    QFETCH(int, months);
    QFETCH(QDate, today);
    QFETCH(QString, words);
    NoticeRequest r;
    r.kind = NoticeKind(kind);
    r.mode = arrears ? billing::ChargingMode::InArrears : billing::ChargingMode::InAdvance;
    r.months = months;
    // The ticked months are set out of order, so the expected words also check that they are
    // sorted.
    r.monthsTicked = {6, 2, 5};
    QCOMPARE(noticePeriodWords(r, today), words);
}

void TestNoticeCodes::readQr_data() {
    // A QR text as a scanner types it: the account, the sum in kopecks, the payee's number and
    // account. "-" for the sum: the text has none; an empty account: the text is not read.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("payee"); // PayeeINN/PersonalAcc
    QTest::newRow("as printed") << "ST00012|Name=ООО|PersonalAcc=40702810000000000001|PayeeINN=5050505050|"
                                   "PersAcc=100245|Sum=158333|PayerAddress=Г,УЛ"
                                << "100245"
                                << "158333"
                                << "5050505050/40702810000000000001";
    // The ST00011 tag is also read, and field order does not matter. A missing PersonalAcc leaves
    // it empty.
    QTest::newRow("other encoding tag, fields in another order")
        << "ST00011|Sum=50|PersAcc=7|PayeeINN=5050505050"
        << "7"
        << "50"
        << "5050505050/";
    QTest::newRow("no sum") << "ST00012|PersAcc=7|PayeeINN=5050505050"
                            << "7"
                            << "-"
                            << "5050505050/";
    // Blanks around values are trimmed before the account and sum are read.
    QTest::newRow("blanks around values") << "ST00012|PersAcc= 7 |Sum= 100 "
                                          << "7"
                                          << "100"
                                          << "/";
    // When a field repeats, its first value is used.
    QTest::newRow("first of a repeated field counts") << "ST00012|PersAcc=7|PersAcc=8|Sum=1|Sum=2"
                                                      << "7"
                                                      << "1"
                                                      << "/";
    // A sum with a decimal point rejects the whole text, not just the sum.
    QTest::newRow("sum in roubles is not read") << "ST00012|PersAcc=7|Sum=1583.33"
                                                << ""
                                                << ""
                                                << "";
    // PersAcc is required. Without it nothing is read, even when a sum is present.
    QTest::newRow("no account") << "ST00012|Sum=100"
                                << ""
                                << ""
                                << "";
    // The account must be all digits.
    QTest::newRow("account with letters") << "ST00012|PersAcc=7A|Sum=100"
                                          << ""
                                          << ""
                                          << "";
    // The digits of a payment barcode are not taken for a QR text.
    QTest::newRow("not a payment code") << "50505050501002451000000350"
                                        << ""
                                        << ""
                                        << "";
}

// The test expects a result exactly when the account column is filled. A missing Sum shows up as
// an empty amount, printed "-" for the comparison.
void TestNoticeCodes::readQr() {
    QFETCH(QString, text);
    QFETCH(QString, account);
    QFETCH(QString, sum);
    QFETCH(QString, payee);
    const auto qr = readPaymentQr(text);
    QCOMPARE(qr.has_value(), !account.isEmpty());
    if (!qr)
        return;
    QCOMPARE(QString::number(qr->account), account);
    QCOMPARE(qr->amount ? QString::number(qr->amount->kopecks()) : QStringLiteral("-"), sum);
    QCOMPARE(qr->payeeInn + QLatin1Char('/') + qr->personalAcc, payee);
}

QTEST_MAIN(TestNoticeCodes)
#include "test_notice_codes.moc"
