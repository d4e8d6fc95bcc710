// The work-order templates beside the executable, rendered over requests read from a real database
// and read back from the PDF.
#include "platform/report/report.h"
#include "requests/core/request_book.h"
#include "requests/core/work_orders.h"
#include "tests/platform/report/pdf_tools.h"
#include "tests/support/test_database.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace requests;
using namespace testsupport::literals;

// The four requests made in initTestCase are shared by every slot, which Qt Test runs in
// declaration order; each slot renders through WorkOrders into a Report, exports it as a PDF into
// m_dir and checks the text or word boxes read back from that file.
class TestRequestTemplates : public QObject {
    Q_OBJECT
private:
    // Created once per run; m_session is its connection and is released before it in
    // cleanupTestCase.
    std::unique_ptr<testsupport::TestDatabase> m_database;
    std::unique_ptr<db::Session> m_session;
    // Holds every exported PDF; missingTemplate also uses it as a template folder because it holds
    // no .fr3 files.
    QTemporaryDir m_dir;
    // Indexed in registration order: the workOrder_data rows, the texts list in table() and the
    // update in buildingOnlyWhereThereIsOne rely on index 0 being the completed request and index
    // 2 the open one with a subscriber.
    QList<int> m_ids; // four requests: with an apartment and done, without one, and two more

    // Renders the work orders of the given requests (one each, or a table) and reads the text back.
    QString render(const QList<int>& ids, bool asTable, int* pages) {
        report::Report r;
        // Templates are looked up next to the test executable; missingTemplate builds its
        // WorkOrders on m_dir instead.
        WorkOrders orders(*m_session, QCoreApplication::applicationDirPath());
        // A template error or an export failure comes back as text instead of failing here, so the
        // caller's contains() check fails and prints that text as the reason.
        try {
            if (asTable)
                orders.table(ids, r);
            else
                orders.workOrder(ids.value(0), r);
        } catch (const requests::TemplateError& e) {
            return QStringLiteral("load failed: ") + e.message();
        }
        // Every call writes the same file name, so each render replaces the previous PDF before it
        // is read back.
        const QString pdf = m_dir.filePath(QStringLiteral("orders.pdf"));
        if (!r.exportPdf(pdf))
            return QStringLiteral("export failed: ") + r.errorText();
        *pages = pdftools::pageCount(pdf);
        // simplified() turns line breaks and runs of spaces into single spaces, so an expected
        // string spanning several template lines, such as those of the second workOrder_data row,
        // is written with single spaces.
        return pdftools::text(pdf).simplified();
    }

private slots:
    // Builds one city, street and entrance, one subscriber, one employee and the four requests;
    // tableOverPages and longTextGrowsItsRow later take their entrance from a bare select on
    // korvel.podezd.
    void initTestCase() {
        m_database = std::make_unique<testsupport::TestDatabase>();
        m_session = m_database->connect();
        testsupport::Fixture f(*m_session);
        const int city = f.city(QStringLiteral("ТВЕРЬ"));
        const int street = f.street(city, QStringLiteral("САДОВАЯ"));
        // The work-order rows expect these back as "д. 12А, корп. 2" and "подъезд 3";
        // buildingOnlyWhereThereIsOne rewrites the "2" and restores it.
        const int entrance = f.entrance(street, 12, 3, QStringLiteral("А"), QStringLiteral("2"));
        const int tariff = f.tariff(100_rub);
        const int benefit = f.benefit(0);
        testsupport::Fixture::Subscriber s;
        s.entrance = entrance;
        s.tariff = tariff;
        s.benefit = benefit;
        // Apartment 45 with letter Б prints as "квартира 45Б" in the work order and "45Б" in the
        // table.
        s.apartment = 45;
        s.apartmentLetter = QStringLiteral("Б");
        s.fio = QStringLiteral("СМИРНОВА ОЛЬГА ПЕТРОВНА");
        const qint64 account = f.subscriber(s);
        const int employee = f.employee(QStringLiteral("КУЗНЕЦОВ В.А."));
        RequestBook book(*m_session);
        // registerRequest returns the new id, so m_ids[0] is this request.
        m_ids << book.registerRequest(
            {entrance, account, QStringLiteral("НЕ ОТКРЫВАЕТСЯ ДВЕРЬ ПО КЛЮЧУ"), QDate(2016, 5, 30)});
        // The only completed request: it alone has the completion date, executor and work done
        // that row 0 of workOrder_data and the table check look for.
        book.complete(m_ids.last(), {QDate(2016, 6, 2), QStringLiteral("ЗАМЕНЁН СЧИТЫВАТЕЛЬ"), employee});
        // No account: the request is for the whole entrance, so the apartment and subscriber print
        // empty.
        m_ids << book.registerRequest(
            {entrance, std::nullopt, QStringLiteral("ТРЕСНУЛ КОРПУС ПАНЕЛИ"), QDate(2016, 5, 31)});
        // Has the subscriber but stays open; buildingOnlyWhereThereIsOne renders this one.
        m_ids << book.registerRequest(
            {entrance, account, QStringLiteral("НЕТ ЗВУКА В ТРУБКЕ"), QDate(2016, 6, 1)});
        m_ids << book.registerRequest(
            {entrance, std::nullopt, QStringLiteral("НЕ ГОРИТ ПОДСВЕТКА"), QDate(2016, 6, 3)});
    }
    void cleanupTestCase() {
        m_session.reset();
        m_database.reset();
    }

    // "%1" in an expected string stands for the request's id and is filled in by workOrder.
    void workOrder_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("done, with apartment")
            << 0
            << QStringList{QStringLiteral("НАРЯД НА РАБОТУ № %1"),
                           QStringLiteral("Дата ввода заявки: 30.05.2016"),
                           QStringLiteral("Дата выполнения: 02.06.2016"),
                           QStringLiteral("г. ТВЕРЬ, ул. САДОВАЯ, д. 12А, корп. 2"),
                           QStringLiteral("подъезд 3, квартира 45Б"),
                           QStringLiteral("Абонент: СМИРНОВА ОЛЬГА ПЕТРОВНА"),
                           QStringLiteral("Текст заявки: НЕ ОТКРЫВАЕТСЯ ДВЕРЬ ПО КЛЮЧУ"),
                           QStringLiteral("Исполнитель: КУЗНЕЦОВ В.А."),
                           QStringLiteral("Что сделано: ЗАМЕНЁН СЧИТЫВАТЕЛЬ"),
                           QStringLiteral("Работы выполнены «____» ________________ 20____ г."),
                           QStringLiteral("Подпись")};
        // The whole entrance: the apartment, subscriber and executor stay empty.
        QTest::newRow("open, whole entrance")
            << 1
            << QStringList{QStringLiteral("НАРЯД НА РАБОТУ № %1"),
                           QStringLiteral("Дата ввода заявки: 31.05.2016 Дата выполнения: Адрес"),
                           QStringLiteral("подъезд 3, квартира Абонент: Текст заявки: ТРЕСНУЛ КОРПУС ПАНЕЛИ "
                                          "Исполнитель: Что сделано:")};
    }
    void workOrder() {
        QFETCH(int, index);
        QFETCH(QStringList, expected);
        int pages = 0;
        const QString text = render({m_ids[index]}, false, &pages);
        QCOMPARE(pages, 1);
        // Taken by value, so arg() changes a copy and not the fetched list.
        for (QString s : expected) {
            if (s.contains(QLatin1String("%1")))
                s = s.arg(m_ids[index]);
            // On failure the message shows the expected string, a separator and the whole rendered
            // text.
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral("\n---\n") + text));
        }
    }

    // An entrance without a building, however stored (NULL, empty, "-"), prints no "корп."
    // in the work order or the table; one with a building prints it.
    void buildingOnlyWhereThereIsOne_data() {
        // The value written to korvel.podezd.korpus for request 2's entrance; a null QVariant is
        // written as SQL NULL.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("house");    // the work order's address line
        QTest::addColumn<QString>("tableRow"); // the table's address, to where its cell wraps
        QTest::newRow("NULL") << QVariant() << "д. 12А"
                              << "д. 12А, под. 3";
        QTest::newRow("empty") << QVariant(QString("")) << "д. 12А"
                               << "д. 12А, под. 3";
        QTest::newRow("-") << QVariant(QString("-")) << "д. 12А"
                           << "д. 12А, под. 3";
        // With a value, the table's address runs on to a comma after "корп. А" before its cell
        // wraps, so the expected row includes that comma.
        QTest::newRow("А") << QVariant(QString("А")) << "д. 12А, корп. А"
                           << "д. 12А, корп. А,";
    }
    void buildingOnlyWhereThereIsOne() {
        QFETCH(QVariant, stored);
        QFETCH(QString, house);
        QFETCH(QString, tableRow);
        // The subquery picks the entrance of request m_ids[2], so only that entrance is changed.
        m_session->exec(
            QStringLiteral("update korvel.podezd set korpus = :k where id_podezd = "
                           "(select id_podezd from korvel.zayavka where id_zayavki = :id)"),
            {{QStringLiteral("k"), stored.isNull() ? QVariant(QMetaType::fromType<QString>()) : stored},
             {QStringLiteral("id"), m_ids[2]}});
        int pages = 0;
        const QString order = render({m_ids[2]}, false, &pages);
        const QString table = render({m_ids[2]}, true, &pages);
        // Restored before any check, so a failing row still leaves every entrance with korpus '2',
        // which later rows and the table test expect as "корп. 2".
        m_session->exec(QStringLiteral("update korvel.podezd set korpus = '2'"));
        QVERIFY2(
            order.contains(QStringLiteral("г. ТВЕРЬ, ул. САДОВАЯ, ") + house + QStringLiteral(" подъезд 3")),
            qPrintable(order));
        // The table's cells wrap within their column.
        QVERIFY2(table.contains(tableRow), qPrintable(table));
        // Only the "А" row may print "корп"; stored.toString() is empty for the NULL row, so that
        // row is checked here too.
        if (!stored.toString().contains(QStringLiteral("А"))) {
            QVERIFY2(!order.contains(QStringLiteral("корп")), qPrintable(order));
            QVERIFY2(!table.contains(QStringLiteral("корп")), qPrintable(table));
        }
    }

    void table_data() {
        QTest::addColumn<QList<int>>("chosen"); // indexes in grid order
        QTest::newRow("one") << QList<int>{2};
        // The list gives the order the texts must appear in the grid: request 3, then 0, then 1.
        QTest::newRow("three") << QList<int>{3, 0, 1};
    }
    void table() {
        QFETCH(QList<int>, chosen);
        // Index-aligned with m_ids: texts[i] is the text request i was registered with.
        const QStringList texts{QStringLiteral("НЕ ОТКРЫВАЕТСЯ ДВЕРЬ ПО КЛЮЧУ"),
                                QStringLiteral("ТРЕСНУЛ КОРПУС ПАНЕЛИ"), QStringLiteral("НЕТ ЗВУКА В ТРУБКЕ"),
                                QStringLiteral("НЕ ГОРИТ ПОДСВЕТКА")};
        QList<int> ids;
        for (int i : chosen)
            ids << m_ids[i];
        int pages = 0;
        const QString text = render(ids, true, &pages);
        QCOMPARE(pages, 1);
        QVERIFY2(text.contains(QStringLiteral("НАРЯДЫ НА РАБОТУ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Страница 1 из 1")), qPrintable(text));
        // Exactly the chosen requests, in the grid's order.
        int last = -1;
        // Each of the four texts must be present exactly when its index was chosen, so an unchosen
        // request showing up in the table fails too.
        for (int i = 0; i < texts.size(); ++i) {
            const int at = int(text.indexOf(texts[i]));
            QCOMPARE(at >= 0, chosen.contains(i));
        }
        // Offsets must rise strictly in chosen order; last starts at -1, so the first text passes
        // wherever it is found.
        for (int i : chosen) {
            const int at = int(text.indexOf(texts[i]));
            QVERIFY2(at > last, qPrintable(text));
            last = at;
        }
        // Only request 0 has a completion date and executor, so these words are looked for only
        // when it is in the table.
        if (chosen.contains(0)) {
            // Cells wrap inside their column, so words are looked for one by one.
            for (const QString& s :
                 {QStringLiteral("30.05.2016"), QStringLiteral("г. ТВЕРЬ, ул. САДОВАЯ, д. 12А, корп. 2,"),
                  QStringLiteral("под. 3"), QStringLiteral("45Б"), QStringLiteral("СМИРНОВА"),
                  QStringLiteral("Да"), QStringLiteral("02.06.2016"), QStringLiteral("КУЗНЕЦОВ В.А."),
                  QStringLiteral("ЗАМЕНЁН"), QStringLiteral("СЧИТЫВАТЕЛЬ")})
                QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral("\n---\n") + text));
        }
    }

    // A table longer than a page goes on with its heading on the next.
    void tableOverPages() {
        testsupport::Fixture f(*m_session);
        QList<int> ids;
        // The first id_podezd returned is taken as the entrance for the new requests.
        const int entrance =
            int(m_session->exec(QStringLiteral("select id_podezd from korvel.podezd")).scalar().toLongLong());
        // Fourteen rows are expected to overflow one page: two pages, the heading once per page
        // and the last request on page 2.
        for (int i = 0; i < 14; ++i)
            ids << f.request(entrance, 0, 0, QStringLiteral("ЗАЯВКА %1").arg(i + 1));
        int pages = 0;
        const QString text = render(ids, true, &pages);
        QCOMPARE(pages, 2);
        QCOMPARE(text.count(QStringLiteral("НАРЯДЫ НА РАБОТУ")), 2);
        QVERIFY2(text.contains(QStringLiteral("ЗАЯВКА 14")) &&
                     text.contains(QStringLiteral("Страница 2 из 2")),
                 qPrintable(text));
    }

    // A request text as long as its column makes its row as tall as the text: every word of it is on
    // the page, no word covers another, and the next request's row starts below it.
    void longTextGrowsItsRow() {
        testsupport::Fixture f(*m_session);
        const int entrance =
            int(m_session->exec(QStringLiteral("select id_podezd from korvel.podezd")).scalar().toLongLong());
        QString longText;
        // Appends numbered words until at least 990 characters; each adds at most nine characters,
        // so the loop stops below 1000, left(1000) keeps the text whole and trimmed() drops the
        // trailing space.
        for (int i = 1; longText.size() < 990; ++i)
            longText += QStringLiteral("СЛОВО%1 ").arg(i);
        longText = longText.left(1000).trimmed();
        const QList<int> ids{f.request(entrance, 0, 0, longText),
                             f.request(entrance, 0, 0, QStringLiteral("СЛЕДУЮЩАЯ"))};
        report::Report r;
        WorkOrders(*m_session, QCoreApplication::applicationDirPath()).table(ids, r);
        const QString pdf = m_dir.filePath(QStringLiteral("long.pdf"));
        QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorText()));
        QCOMPARE(pdftools::pageCount(pdf), 1);
        // Words of page 1 with boxes in millimetres; a larger y is lower on the page, which is why
        // the largest bottom() marks the lowest word.
        const QVector<pdftools::Word> words = pdftools::words(pdf, 1);
        // next stays -1 if "СЛЕДУЮЩАЯ" is not found, which fails the final check.
        double lowest = 0, next = -1;
        QSet<QString> found;
        for (const pdftools::Word& w : words) {
            if (w.text.startsWith(QStringLiteral("СЛОВО"))) {
                found.insert(w.text);
                lowest = std::max(lowest, w.boxMm.bottom());
            }
            if (w.text == QStringLiteral("СЛЕДУЮЩАЯ"))
                next = w.boxMm.top();
            // Every pair is compared; shrinking one box by 0.1 mm on each side lets neighbouring
            // words touch without counting as overlap.
            for (const pdftools::Word& other : words)
                QVERIFY2(&w == &other || !w.boxMm.adjusted(0.1, 0.1, -0.1, -0.1).intersects(other.boxMm),
                         qPrintable(w.text + QStringLiteral(" covers ") + other.text));
        }
        // The numbered words are all distinct, so the set size equals the word count only if every
        // word of the text is on the page.
        QCOMPARE(found.size(), int(longText.split(QLatin1Char(' ')).size()));
        // The next row's text must start below the long text's lowest word, showing the row grew
        // to hold it.
        QVERIFY2(next > lowest, qPrintable(QStringLiteral("%1 %2").arg(next).arg(lowest)));
    }

    // A missing template is reported with its file name; nothing is bound.
    void missingTemplate() {
        report::Report r;
        // m_dir holds only exported PDFs, so neither template is found there.
        WorkOrders orders(*m_session, m_dir.path());
        // Returns the TemplateError message, or an empty string when nothing was thrown, which
        // then fails the contains() check.
        auto refusal = [&](bool asTable) {
            try {
                if (asTable)
                    orders.table(m_ids, r);
                else
                    orders.workOrder(m_ids[0], r);
            } catch (const requests::TemplateError& e) {
                return e.message();
            }
            return QString();
        };
        const QString one = refusal(false);
        // The single work order and the table name different template files, each of which must
        // appear in its own message.
        QVERIFY2(one.contains(QStringLiteral("заявка.fr3")), qPrintable(one));
        const QString table = refusal(true);
        QVERIFY2(table.contains(QStringLiteral("zayavka.fr3")), qPrintable(table));
    }
};

QTEST_MAIN(TestRequestTemplates)
#include "test_request_templates.moc"
