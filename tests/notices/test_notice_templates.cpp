// The notice templates beside the executable: content, page count, and codes read back from the page.
#include "notices/core/notice_functions.h"
#include "platform/money/money.h"
#include "platform/report/report.h"
#include "platform/report/table_data_source.h"
#include "tests/platform/report/pdf_tools.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;

namespace {

// Renders every notice template shipped beside the test executable with fixed in-memory data for
// two subscribers, one who owes and one who paid ahead, then checks the PDF's pages, text, layout
// and the codes read back from it. bindNoticeData binds the data sources, variables and notice
// functions the templates expect; longestValuesWhole binds its own data in the same shape with
// every value at its column's limit. kQrText is the whole QR text expected for the first
// subscriber: its Sum of 35000 kopecks is that row's kopl of 350, and its payer address is built
// from the row's city, street, house, building and apartment.
const QString kQrText = QStringLiteral(
    "ST00012|Name=ООО \"ДОМОФОН-СЕРВИС\"|PersonalAcc=40702810900000000001|BankName=ПАО СБЕРБАНК Г. МОСКВА"
    "|BIC=044525225|CorrespAcc=30101810400000000225|PayeeINN=5050505050|PersAcc=100245|Sum=35000"
    "|PayerAddress=МОСКВА,ЛЕНИНА,д.5Б,к.2,кв.12");

// An amount as the data layer gives a numeric column to the reports.
QVariant rub(qint64 roubles) {
    // Whole roubles turned into a Money value in kopecks: rub(350) holds 35000.
    return QVariant::fromValue(money::Money::fromKopecks(roubles * 100));
}

QString templatePath(const QString& name) {
    // Names may include a subfolder, as the double-notice templates do.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/report/") + name;
}

// The rows a print statement gives: columns of d_abonenta and the computed ones (d_dolg1's xxxx too).
std::shared_ptr<TableDataSource> subscribers() {
    // Column order must match the values appended below; a value in the wrong slot would land in
    // another field.
    auto rows = std::make_shared<TableDataSource>(QStringList{
        "id_abonenta", "fio", "city", "street", "n_dom_s_literoy", "korpus", "n_podezda", "n_kvartiri", "nlk",
        "znachenie", "some_value", "xxx", "kopl", "koplsh", "xxxx", "ssumma"});
    // Owes 250 with 100 charged; kopl 350 is what is printed and encoded, koplsh and xxxx are the
    // amount fields the barcodes carry, and n_kvartiri 12 sits beside the apartment text "12".
    rows->appendRow({qint64(100245), "ИВАНОВ ИВАН ИВАНОВИЧ", "МОСКВА", "ЛЕНИНА", "5Б", "2", qint64(3),
                     qint64(12), "12", rub(100), rub(100), rub(250), rub(350), rub(1000000350),
                     rub(1000000250), rub(900)});
    // Paid ahead: kopl is −500, so the notice prints an overpayment and the barcode amount field
    // falls below 1000000000.
    rows->appendRow({qint64(100246), "ПЕТРОВА АННА СЕРГЕЕВНА", "МОСКВА", "ЛЕНИНА", "5Б", "2", qint64(3),
                     qint64(13), "13А", rub(100), rub(100), rub(-600), rub(-500), rub(999999500),
                     rub(999999400), rub(1200)});
    return rows;
}

void bindNoticeData(Report& r) {
    r.setDataSource(QStringLiteral("frxDBDataset1"), subscribers());
    auto requisites = std::make_shared<TableDataSource>(
        QStringList{"id", "nazvanie", "r_shet", "k_shet", "bank", "bik", "inn", "tel"},
        QVector<QVariantList>{{qint64(1), "ООО \"ДОМОФОН-СЕРВИС\"", "40702810900000000001",
                               "30101810400000000225", "ПАО СБЕРБАНК Г. МОСКВА", "044525225", "5050505050",
                               "8 (495) 123-45-67"}});
    // The requisites are bound under two dataset names, sharing the same table.
    r.setDataSource(QStringLiteral("frxDBDataset2"), requisites);
    r.setDataSource(QStringLiteral("frxDBDataset4"), requisites);
    r.setDataSource(
        QStringLiteral("frxDBDataset3"),
        std::make_shared<TableDataSource>(QStringList{"id_ban", "text_baner"},
                                          QVector<QVariantList>{{qint64(1), "Оплачивайте вовремя!"}}));
    // The single quotes do not reach the page; the expected text in noticeCodesReadBack has none.
    r.setVariable(QStringLiteral("mesy"), QStringLiteral("'Ноябрь Декабрь Январь 2016г. '"));
    r.setVariable(QStringLiteral("god"), QStringLiteral("'01.01.2016. - 31.12.2016.'"));
    // Registers the notice functions with the report's data, alongside the datasets bound above.
    notices::installNoticeFunctions(r.data());
}

} // namespace

class TestNoticeTemplates : public QObject {
    Q_OBJECT
private slots:
    void noticeCodesReadBack();
    void everyTemplate_data();
    void everyTemplate();
    void longestValuesWhole_data();
    void longestValuesWhole();
    void qrStoredAsOneBitPicture();

private:
    // Holds the PDFs each slot writes; names are reused, so each case overwrites the last.
    QTemporaryDir m_dir;
};

void TestNoticeTemplates::noticeCodesReadBack() {
    Report r;
    QVERIFY2(r.load(templatePath(QStringLiteral("Квитанция.fr3"))), qPrintable(r.errorText()));
    bindNoticeData(r);
    const QString pdf = m_dir.filePath(QStringLiteral("notice.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorText()));
    // Two pages: the single template prints one notice per page, one for each subscriber.
    QCOMPARE(pdftools::pageCount(pdf), 2);

    // Text is compared with whitespace collapsed, so line wraps inside a field do not fail the
    // check.
    const QString text = pdftools::text(pdf, 1);
    for (const QString& s : {QStringLiteral("Извещение"),
                             QStringLiteral("Квитанция"),
                             QStringLiteral("Получатель: ООО \"ДОМОФОН-СЕРВИС\""),
                             QStringLiteral("Расчётный счёт: 40702810900000000001"),
                             QStringLiteral("ПАО СБЕРБАНК Г. МОСКВА"),
                             QStringLiteral("БИК: 044525225"),
                             QStringLiteral("ИНН: 5050505050"),
                             QStringLiteral("Плательщик: ИВАНОВ ИВАН ИВАНОВИЧ"),
                             QStringLiteral("Адрес: г. МОСКВА ул. ЛЕНИНА д. 5Б корп. 2 под. 3 кв. 12"),
                             QStringLiteral("Лицевой счет: 100245"),
                             QStringLiteral("К оплате за  Ноябрь Декабрь Январь 2016г."),
                             QStringLiteral("Услуга"),
                             QStringLiteral("Тариф"),
                             QStringLiteral("Долг"),
                             QStringLiteral("К оплате"),
                             QStringLiteral("Начислено"),
                             QStringLiteral("350,00"),
                             QStringLiteral("250,00"),
                             QStringLiteral("Телефон для справок: 8 (495) 123-45-67"),
                             QStringLiteral("Оплачивайте вовремя!")})
        QVERIFY2(text.simplified().contains(s.simplified()),
                 qPrintable(s + QStringLiteral("\n---\n") + text));
    // The account line appears on both halves of the notice.
    QCOMPARE(text.count(QStringLiteral("Лицевой счет: 100245")), 2); // both halves

    const QStringList codes = pdftools::decodePage(pdf, 1);
    // The barcode is the INN 5050505050, account 100245 and the ten-digit amount field 1000000350,
    // the row's koplsh.
    QVERIFY2(codes.contains(QStringLiteral("CODE-128:50505050501002451000000350")),
             qPrintable(codes.join('\n')));
    // The QR text must match kQrText character for character, Sum included.
    QVERIFY2(codes.contains(QStringLiteral("QR-Code:") + kQrText), qPrintable(codes.join('\n')));

    // The subscriber who paid ahead: the amount field keeps ten digits; the notice says what it
    // is and its QR code has no Sum, so the payer's bank asks for an amount (it carried Sum=0).
    const QStringList second = pdftools::decodePage(pdf, 2);
    // koplsh 999999500 fills the ten-digit field with a leading zero.
    QVERIFY2(second.contains(QStringLiteral("CODE-128:50505050501002460999999500")),
             qPrintable(second.join('\n')));
    // PersAcc followed directly by PayerAddress shows there is no Sum field; the count of two
    // covers both halves.
    QVERIFY2(second.filter(QStringLiteral("|PersAcc=100246|PayerAddress=")).size() == 2,
             qPrintable(second.join('\n'))); // both halves
    const QString secondText = pdftools::text(pdf, 2);
    QCOMPARE(secondText.count(QStringLiteral("Переплата: 500,00 руб.")), 2);
    // No total is printed for an overpayment.
    QVERIFY2(!secondText.contains(QStringLiteral("Итого к оплате")), qPrintable(secondText));
}

void TestNoticeTemplates::everyTemplate_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pages");
    // The rows list only the barcodes expected on page 1; everyTemplate also checks that no other
    // barcode was found.
    QTest::addColumn<QStringList>("codes"); // codes found on the first page
    const QString first = QStringLiteral("CODE-128:50505050501002451000000350");
    const QString second = QStringLiteral("CODE-128:50505050501002460999999500");
    // The single templates give one notice per page, so page 1 holds only the first subscriber's
    // barcode.
    QTest::newRow("notice") << "Квитанция.fr3" << 2 << QStringList{first};
    QTest::newRow("chosen months") << "Квитанциявыбор.fr3" << 2 << QStringList{first};
    // The blank notice's codes carry no amount: the barcode's is 0.
    QTest::newRow("blank") << "Квитанция_пустая.fr3" << 2
                           << QStringList{"CODE-128:50505050501002451000000000"};
    // The debt template encodes the xxxx column: 1000000250 for the first subscriber.
    QTest::newRow("debt") << "Квитанция_долг.fr3" << 2 << QStringList{"CODE-128:50505050501002451000000250"};
    // Period notice from kopl and year notice from koplsh (here the offset form, as the test rows are
    // shared).
    QTest::newRow("year") << "Квитанция_год.fr3" << 2
                          << QStringList{first, "CODE-128:50505050501002452000000350"};
    // Double templates put both subscribers on one page, so both barcodes are found there.
    QTest::newRow("double notice") << "двойные/Квитанция.fr3" << 1 << QStringList{first, second};
    QTest::newRow("double chosen months") << "двойные/Квитанциявыбор.fr3" << 1 << QStringList{first, second};
    QTest::newRow("double blank") << "двойные/Квитанция_пустая.fr3" << 1
                                  << QStringList{"CODE-128:50505050501002451000000000",
                                                 "CODE-128:50505050501002461000000000"};
    QTest::newRow("double debt") << "двойные/Квитанция_долг.fr3" << 1
                                 << QStringList{"CODE-128:50505050501002451000000250",
                                                "CODE-128:50505050501002460999999400"};
    // The double year print still takes two pages.
    QTest::newRow("double year") << "двойные/Квитанция_год.fr3" << 2
                                 << QStringList{first, "CODE-128:50505050501002452000000350"};
}

void TestNoticeTemplates::everyTemplate() {
    QFETCH(QString, file);
    QFETCH(int, pages);
    QFETCH(QStringList, codes);
    Report r;
    QVERIFY2(r.load(templatePath(file)), qPrintable(r.errorText()));
    bindNoticeData(r);
    const QString pdf = m_dir.filePath(QStringLiteral("every.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorText()));
    // The page count shows whether a template puts one or two notices per page.
    QCOMPARE(pdftools::pageCount(pdf), pages);
    const QString text = pdftools::text(pdf, 1);
    QVERIFY(text.contains(QStringLiteral("Извещение")) &&
            text.contains(QStringLiteral("ИВАНОВ ИВАН ИВАНОВИЧ")));
    // Only year templates print the god period.
    if (file.contains(QStringLiteral("год")))
        QVERIFY2(text.contains(QStringLiteral("01.01.2016. - 31.12.2016.")), qPrintable(text));
    const QStringList found = pdftools::decodePage(pdf, 1);
    for (const QString& c : codes)
        QVERIFY2(found.contains(c), qPrintable(c + QStringLiteral(" not in\n") + found.join('\n')));
    // The count guards against extra barcodes that the rows do not list.
    QCOMPARE(found.filter(QStringLiteral("CODE-128:")).size(), codes.size());
}

void TestNoticeTemplates::longestValuesWhole_data() {
    QTest::addColumn<QString>("file");
    // All five templates, single and double: ten rows.
    for (const char* dir : {"", "двойные/"})
        for (const char* file : {"Квитанция.fr3", "Квитанциявыбор.fr3", "Квитанция_пустая.fr3",
                                 "Квитанция_долг.fr3", "Квитанция_год.fr3"})
            QTest::newRow(qPrintable(QString::fromUtf8(dir) + QString::fromUtf8(file)))
                << QString::fromUtf8(dir) + QString::fromUtf8(file);
}

// One subscriber and requisites as long as their columns allow (company and bank 100 characters, city
// 20, street 30, house letter 100, building 50, apartment letter 200), twelve months and a banner of
// three lines: every word is on the page, no word covers another (a cut text would still be in the
// file, drawn over what follows it), and every code still reads.
void TestNoticeTemplates::longestValuesWhole() {
    QFETCH(QString, file);
    const QString company = QStringLiteral("ОБЩЕСТВО С ОГРАНИЧЕННОЙ ОТВЕТСТВЕННОСТЬЮ \"ГОРОДСКАЯ СЛУЖБА "
                                           "ТЕХНИЧЕСКОГО ОБСЛУЖИВАНИЯ ДОМОФОНОВ\" №123");
    const QString bank = QStringLiteral("ПУБЛИЧНОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО СБЕРБАНК РОССИИ ДОПОЛНИТЕЛЬНЫЙ ОФИС "
                                        "НОМЕР 9038/01234 Г. МОСКВА ДОМ 19");
    // Cut to 50 characters, the name column's limit.
    const QString fio = QStringLiteral("КОНСТАНТИНОПОЛЬСКАЯ-ВОСКРЕСЕНСКАЯ АЛЕКСАНДРА ПЕТРОВНА").left(50);
    const QString city = QStringLiteral("ПЕТРОПАВЛОВСК-КАМЧАТ");
    const QString street = QStringLiteral("БОЛЬШАЯ ПЕРЕЯСЛАВСКАЯ НАБЕРЕЖН");
    // 3 digits, 11 × "СТРОЕНИЕ " (99 characters) and "Л": 103.
    const QString house =
        QStringLiteral("123") + QStringLiteral("СТРОЕНИЕ ").repeated(11) + QStringLiteral("Л");
    // 7 × "КОРПУС " is 49 characters, plus "К": 50.
    const QString korpus = QStringLiteral("КОРПУС ").repeated(7) + QStringLiteral("К");
    // 9 digits and 25 × "КОМНАТА " (8 characters each).
    const QString apartment =
        QStringLiteral("123456789") + QStringLiteral("КОМНАТА ").repeated(25); // 9 digits and 200 letters
    const QString months = QStringLiteral("Январь Февраль Март Апрель Май Июнь Июль Август Сентябрь Октябрь "
                                          "Ноябрь Декабрь 2016г. ");
    const QString banner =
        QStringLiteral("Уважаемые абоненты! Оплачивайте извещения до 25 числа каждого месяца без комиссии.\n"
                       "При оплате через приложение банка наведите камеру на QR-код слева на извещении.\n"
                       "Заявки на ремонт домофона принимаются круглосуточно по телефону диспетчерской.");
    // These checks keep the test values at the lengths the comment above names, so the layout is
    // tested at its limits.
    QCOMPARE(company.size(), 100);
    QCOMPARE(bank.size(), 100);
    QCOMPARE(city.size(), 20);
    QCOMPARE(street.size(), 30);
    QCOMPARE(house.size(), 103);
    QCOMPARE(korpus.size(), 50);
    QCOMPARE(apartment.size(), 209);

    Report r;
    QVERIFY2(r.load(templatePath(file)), qPrintable(r.errorText()));
    auto rows = std::make_shared<TableDataSource>(QStringList{
        "id_abonenta", "fio", "city", "street", "n_dom_s_literoy", "korpus", "n_podezda", "n_kvartiri", "nlk",
        "znachenie", "some_value", "xxx", "kopl", "koplsh", "xxxx", "ssumma"});
    // Twelve months at 100 give some_value 1200; with 250 owed, kopl is 1450. The apartment number
    // column takes the nine leading digits.
    rows->appendRow({qint64(100245), fio, city, street, house, korpus, qint64(12),
                     apartment.left(9).toLongLong(), apartment, rub(100), rub(1200), rub(250), rub(1450),
                     rub(1000001450), rub(1000000250), rub(900)});
    r.setDataSource(QStringLiteral("frxDBDataset1"), rows);
    auto requisites = std::make_shared<TableDataSource>(
        QStringList{"id", "nazvanie", "r_shet", "k_shet", "bank", "bik", "inn", "tel"},
        QVector<QVariantList>{{qint64(1), company, "40702810900000000001", "30101810400000000225", bank,
                               "044525225", "5050505050", "8 (495) 123-45-67, 8 (495) 123-45-68"}});
    r.setDataSource(QStringLiteral("frxDBDataset2"), requisites);
    r.setDataSource(QStringLiteral("frxDBDataset4"), requisites);
    r.setDataSource(QStringLiteral("frxDBDataset3"),
                    std::make_shared<TableDataSource>(QStringList{"id_ban", "text_baner"},
                                                      QVector<QVariantList>{{qint64(1), banner}}));
    // The month list gets its own single quotes, as mesy does in bindNoticeData.
    r.setVariable(QStringLiteral("mesy"), QLatin1Char('\'') + months + QLatin1Char('\''));
    r.setVariable(QStringLiteral("god"), QStringLiteral("'01.01.2016. - 31.12.2016.'"));
    notices::installNoticeFunctions(r.data());
    const QString pdf = m_dir.filePath(QStringLiteral("longest.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorText()));
    // The year print's two notices no longer fit one page: the year notice goes on a page of its own.
    const int pages = file.contains(QStringLiteral("год")) ? 2 : 1;
    QCOMPARE(pdftools::pageCount(pdf), pages);

    QStringList flow;
    // An A4 sheet, 210 × 297 mm, less 5 mm margins is 200 × 287 mm from (5, 5); half a millimetre
    // of slack is allowed on each side.
    const QRectF paper(5 - 0.5, 5 - 0.5, 200 + 1, 287 + 1); // A4 within its 5 mm margins
    for (int page = 1; page <= pages; ++page) {
        const QVector<pdftools::Word> words = pdftools::words(pdf, page);
        for (const pdftools::Word& w : words) {
            flow << w.text;
            // A word outside the printable area has been pushed off the page.
            QVERIFY2(paper.contains(w.boxMm), qPrintable(w.text));
            // Nothing shrunk to fit: a 6 pt word is over 2 mm high.
            QVERIFY2(w.boxMm.height() > 2.0, qPrintable(w.text));
            for (const pdftools::Word& other : words)
                QVERIFY2(&w == &other || !w.boxMm.adjusted(0.1, 0.1, -0.1, -0.1).intersects(other.boxMm),
                         qPrintable(w.text + QStringLiteral(" covers ") + other.text));
        }
    }
    // Words are joined in drawing order, so a field wrapped across lines still reads as one run.
    const QString text = flow.join(QLatin1Char(' '));
    QStringList expected{QStringLiteral("Получатель: ") + company,
                         bank,
                         QStringLiteral("Плательщик: ") + fio,
                         QStringLiteral("Адрес: г. %1 ул. %2 д. %3 корп. %4 под. 12 кв. %5")
                             .arg(city, street, house, korpus, apartment),
                         QString(banner).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                         QStringLiteral("Телефон для справок: 8 (495) 123-45-67, 8 (495) 123-45-68")};
    // The debt template prints no period line.
    if (!file.contains(QStringLiteral("долг")))
        expected << QStringLiteral("К оплате за ") + months;
    for (const QString& s : expected)
        QVERIFY2(text.contains(s.simplified()), qPrintable(s + QStringLiteral("\n---\n") + text));

    // Every code of the pages reads at print resolution (the long address makes a dense QR code): each
    // QR code, and each distinct linear code of a page (zbarimg reports equal linear codes once).
    QStringList codes;
    for (int page = 1; page <= pages; ++page)
        codes << pdftools::decodePage(pdf, page, 300);
    // The template file is read as text to count how many codes it draws.
    QFile f(templatePath(file));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());
    QSet<QString> linear;
    // Each distinct code128 expression in the template counts once, matching zbarimg's one report
    // per equal linear code on a page.
    const QRegularExpression code128(QStringLiteral("type=\"code128\">([^<]*)<"));
    for (auto it = code128.globalMatch(xml); it.hasNext();)
        linear.insert(it.next().captured(1));
    // One decoded QR code is expected for each QR object in the template.
    QCOMPARE(codes.filter(QStringLiteral("QR-Code:ST00012")).size(),
             int(xml.count(QStringLiteral("type=\"qr\""))));
    // Decoded barcodes are matched by the INN and account prefix, whatever their amount field.
    QCOMPARE(codes.filter(QStringLiteral("CODE-128:5050505050100245")).size(), int(linear.size()));
}

// A QR code goes into the PDF as a 1-bit picture, an eighth of a grey one and far less than a
// colour one; both halves of a notice share it.
void TestNoticeTemplates::qrStoredAsOneBitPicture() {
    Report r;
    QVERIFY2(r.load(templatePath(QStringLiteral("Квитанция.fr3"))), qPrintable(r.errorText()));
    bindNoticeData(r);
    const QString pdf = m_dir.filePath(QStringLiteral("pictures.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorText()));
    QProcess list;
    // pdfimages -list prints one line per image placed in the PDF.
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QVERIFY(list.waitForFinished());
    // page num type width height color comp bpc enc interp object ID ...
    int qr = 0;
    QSet<QString> objects;
    for (const QString& line : QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        // Lines with fewer than 11 fields and the heading are skipped, and so is any image whose
        // width and height differ; only the square images are taken as QR codes.
        if (f.size() < 11 || f[0] == QLatin1String("page") || f[3] != f[4])
            continue; // the heading, the rule, the logo
        ++qr;
        // Page and object id together: both halves placing the same object count once.
        objects.insert(f[0] + QLatin1Char('/') + f[10]);
        // Fields 6 and 7 are the colour components and bits per component; both must be 1.
        QVERIFY2(f[6] == QLatin1String("1") && f[7] == QLatin1String("1"), qPrintable(line));
    }
    // Two pages, each with two halves showing a QR code.
    QCOMPARE(qr, 4);             // two halves of two notices
    // One shared picture object per page, that is, per notice.
    QCOMPARE(objects.size(), 2); // one picture a notice
}

QTEST_MAIN(TestNoticeTemplates)
#include "test_notice_templates.moc"
