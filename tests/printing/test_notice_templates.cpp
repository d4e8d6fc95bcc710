// The notice templates beside the executable: content, page count, and codes read back from the page.
#include "platform/report/report.h"
#include "platform/report/table_data_source.h"
#include "printing/notice_functions.h"
#include "tests/platform/report/pdf_tools.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;

namespace {

// The QR payload expected on the notice's first page; its fields repeat the requisites and the
// first subscriber row bound below, so a change to either must be mirrored here.
const QString kQrText = QStringLiteral(
    "ST00012|Name=ООО \"ДОМОФОН-СЕРВИС\"|PersonalAcc=40702810900000000001|BankName=ПАО СБЕРБАНК Г. МОСКВА"
    "|BIC=044525225|CorrespAcc=30101810400000000225|PayeeINN=5050505050|PersAcc=100245|Sum=35000"
    "|PayerAddress=МОСКВА,ЛЕНИНА,д.5Б,к.2,кв.12");

// Templates are looked up in report/ beside the test executable; a name may carry a subfolder, as
// the "двойные/" rows do.
QString templatePath(const QString& name) {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/report/") + name;
}

// The rows a print statement gives: columns of d_abonenta and the computed ones (d_dolg1's xxxx too).
std::shared_ptr<TableDataSource> subscribers() {
    // The second row is the subscriber who paid ahead: xxx and kopl are negative, and its koplsh
    // 999999500 has nine digits, which the expected codes show padded to ten as 0999999500.
    auto rows = std::make_shared<TableDataSource>(QStringList{
        "id_abonenta", "fio", "city", "street", "n_dom_s_literoy", "korpus", "n_podezda", "n_kvartiri", "nlk",
        "znachenie", "some_value", "xxx", "kopl", "koplsh", "xxxx", "ssumma"});
    rows->appendRow({qint64(100245), "ИВАНОВ ИВАН ИВАНОВИЧ", "МОСКВА", "ЛЕНИНА", "5Б", "2", qint64(3),
                     qint64(12), "12", 100.0, 100.0, 250.0, 350.0, 1000000350.0, 1000000250.0, 900.0});
    rows->appendRow({qint64(100246), "ПЕТРОВА АННА СЕРГЕЕВНА", "МОСКВА", "ЛЕНИНА", "5Б", "2", qint64(3),
                     qint64(13), "13А", 100.0, 100.0, -600.0, -500.0, 999999500.0, 999999400.0, 1200.0});
    return rows;
}

// Binds every data source and variable the notice templates read. Each test calls it after load()
// and before exportPdf().
void bindNoticeData(Report& r) {
    r.setDataSource(QStringLiteral("frxDBDataset1"), subscribers());
    auto requisites = std::make_shared<TableDataSource>(
        QStringList{"id", "nazvanie", "r_shet", "k_shet", "bank", "bik", "inn", "tel"},
        QVector<QVariantList>{{qint64(1), "ООО \"ДОМОФОН-СЕРВИС\"", "40702810900000000001",
                               "30101810400000000225", "ПАО СБЕРБАНК Г. МОСКВА", "044525225", "5050505050",
                               "8 (495) 123-45-67"}});
    // The same requisites table, one shared object, serves both frxDBDataset2 and frxDBDataset4.
    r.setDataSource(QStringLiteral("frxDBDataset2"), requisites);
    r.setDataSource(QStringLiteral("frxDBDataset4"), requisites);
    r.setDataSource(
        QStringLiteral("frxDBDataset3"),
        std::make_shared<TableDataSource>(QStringList{"id_ban", "text_baner"},
                                          QVector<QVariantList>{{qint64(1), "Оплачивайте вовремя!"}}));
    // The values carry their own single quotes, yet the text the tests expect has none.
    r.setVariable(QStringLiteral("mesy"), QStringLiteral("'Ноябрь Декабрь Январь 2016г. '"));
    r.setVariable(QStringLiteral("god"), QStringLiteral("'01.01.2016. - 31.12.2016.'"));
    printing::installNoticeFunctions(r.data());
}

} // namespace

class TestNoticeTemplates : public QObject {
    Q_OBJECT
private slots:
    void noticeCodesReadBack();
    void everyTemplate_data();
    void everyTemplate();

private:
    // One temporary folder for every PDF of the run; everyTemplate writes every.pdf again for each
    // row, and the folder goes with the test object.
    QTemporaryDir m_dir;
};

void TestNoticeTemplates::noticeCodesReadBack() {
    Report r;
    // errorText() goes into the failure message, so a template that fails to load or export names
    // its own error.
    QVERIFY2(r.load(templatePath(QStringLiteral("Квитанция.fr3"))), qPrintable(r.errorText()));
    bindNoticeData(r);
    const QString pdf = m_dir.filePath(QStringLiteral("notice.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorText()));
    // Two subscriber rows give two pages for the single template.
    QCOMPARE(pdftools::pageCount(pdf), 2);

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
    // Page 1 has two halves, so the account line must be found exactly twice.
    QCOMPARE(text.count(QStringLiteral("Лицевой счет: 100245")), 2); // both halves

    const QStringList codes = pdftools::decodePage(pdf, 1);
    // With the bound data this code reads as the INN 5050505050, the account 100245 and the first
    // row's koplsh 1000000350, one after another.
    QVERIFY2(codes.contains(QStringLiteral("CODE-128:50505050501002451000000350")),
             qPrintable(codes.join('\n')));
    QVERIFY2(codes.contains(QStringLiteral("QR-Code:") + kQrText), qPrintable(codes.join('\n')));

    // The subscriber who paid ahead: the amount field keeps ten digits, the QR sum is 0.
    const QStringList second = pdftools::decodePage(pdf, 2);
    QVERIFY2(second.contains(QStringLiteral("CODE-128:50505050501002460999999500")),
             qPrintable(second.join('\n')));
    // The QR text is matched by a fragment, and two hits mean both halves of page 2 carry it.
    QVERIFY2(second.filter(QStringLiteral("|PersAcc=100246|Sum=0|")).size() == 2,
             qPrintable(second.join('\n'))); // both halves
}

void TestNoticeTemplates::everyTemplate_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("codes"); // codes found on the first page
    const QString first = QStringLiteral("CODE-128:50505050501002451000000350");
    const QString second = QStringLiteral("CODE-128:50505050501002460999999500");
    QTest::newRow("notice") << "Квитанция.fr3" << 2 << QStringList{first};
    QTest::newRow("chosen months") << "Квитанциявыбор.fr3" << 2 << QStringList{first};
    // An empty list requires the blank templates to print no CODE-128 code at all.
    QTest::newRow("blank") << "Квитанция_пустая.fr3" << 2 << QStringList{};
    // The debt template ends its code with xxxx (1000000250) rather than koplsh.
    QTest::newRow("debt") << "Квитанция_долг.fr3" << 2 << QStringList{"CODE-128:50505050501002451000000250"};
    // Period notice from kopl and year notice from koplsh (here the offset form, as the test rows are
    // shared).
    QTest::newRow("year") << "Квитанция_год.fr3" << 2
                          << QStringList{first, "CODE-128:50505050501002452000000350"};
    // The double templates put both subscribers on one page, so both subscribers' codes appear on
    // page 1. The double year template is the exception with two pages.
    QTest::newRow("double notice") << "двойные/Квитанция.fr3" << 1 << QStringList{first, second};
    QTest::newRow("double chosen months") << "двойные/Квитанциявыбор.fr3" << 1 << QStringList{first, second};
    QTest::newRow("double blank") << "двойные/Квитанция_пустая.fr3" << 1 << QStringList{};
    QTest::newRow("double debt") << "двойные/Квитанция_долг.fr3" << 1
                                 << QStringList{"CODE-128:50505050501002451000000250",
                                                "CODE-128:50505050501002460999999400"};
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
    QCOMPARE(pdftools::pageCount(pdf), pages);
    const QString text = pdftools::text(pdf, 1);
    QVERIFY(text.contains(QStringLiteral("Извещение")) &&
            text.contains(QStringLiteral("ИВАНОВ ИВАН ИВАНОВИЧ")));
    // Only the year templates, picked by "год" in the file name, must print the god period.
    if (file.contains(QStringLiteral("год")))
        QVERIFY2(text.contains(QStringLiteral("01.01.2016. - 31.12.2016.")), qPrintable(text));
    const QStringList found = pdftools::decodePage(pdf, 1);
    for (const QString& c : codes)
        QVERIFY2(found.contains(c), qPrintable(c + QStringLiteral(" not in\n") + found.join('\n')));
    // Equal counts mean no CODE-128 code beyond those listed, and each listed one was found above.
    QCOMPARE(found.filter(QStringLiteral("CODE-128:")).size(), codes.size());
}

// QTEST_MAIN builds the application object, which templatePath needs for applicationDirPath().
QTEST_MAIN(TestNoticeTemplates)
#include "test_notice_templates.moc"
