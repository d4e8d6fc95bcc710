// Sort texts: reading them, writing them back, and the title-click toggle.
#include "platform/db/sort_order.h"

#include <QtTest>

using db::SortOrder;

// Checks that a sort text is read into ordered keys and written back in one fixed form, and that a
// click on a column title gives the next order. parseAndWrite compares the written text, the first
// key, and a second parse of that text; toggled parses a current text, toggles one field and
// compares the text of the result.
class TestSortOrder : public QObject {
    Q_OBJECT

private slots:
    void parseAndWrite_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("firstField");
        QTest::addColumn<bool>("firstDescending");
        // An empty text still has a first key, with an empty field and ascending, which
        // parseAndWrite reads without a check.
        QTest::newRow("empty") << ""
                               << ""
                               << "" << false;
        QTest::newRow("one key") << "street ASC"
                                 << "street ASC"
                                 << "street" << false;
        QTest::newRow("any case, extra blanks") << "  n_dom   desc "
                                                << "n_dom DESC"
                                                << "n_dom" << true;
        // A key without a direction is written ASC, keys are joined by a comma and one blank, and
        // the keys keep their order, so n_dom stays first.
        QTest::newRow("several keys") << "n_dom DESC,korpus ASC, n_podezda"
                                      << "n_dom DESC, korpus ASC, n_podezda ASC"
                                      << "n_dom" << true;
        // Blank parts between commas make no key, so the first key is the first part with a field.
        QTest::newRow("empty parts skipped") << ", street DESC,,"
                                             << "street DESC"
                                             << "street" << true;
    }
    void parseAndWrite() {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QFETCH(QString, firstField);
        QFETCH(bool, firstDescending);
        const SortOrder order = SortOrder::parse(text);
        QCOMPARE(order.text(), written);
        QCOMPARE(order.first().field, firstField);
        QCOMPARE(order.first().descending, firstDescending);
        // The written text must parse back to an equal order, so writing loses nothing that parse
        // reads.
        QCOMPARE(SortOrder::parse(order.text()), order);
    }

    // Three clicks: ascending, descending, ascending; another field, or a field that merely
    // begins like the sorted one, starts ascending.
    void toggled_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("next");
        QTest::newRow("unsorted") << ""
                                  << "fio"
                                  << "fio ASC";
        QTest::newRow("ascending") << "fio ASC"
                                   << "fio"
                                   << "fio DESC";
        QTest::newRow("descending") << "fio DESC"
                                    << "fio"
                                    << "fio ASC";
        QTest::newRow("other field") << "street ASC"
                                     << "fio"
                                     << "fio ASC";
        // A field is sorted only when its whole name matches, so a prefix of the sorted field
        // starts ascending.
        QTest::newRow("longer name sorted") << "n_kvartiri_liter ASC"
                                            << "n_kvartiri"
                                            << "n_kvartiri ASC";
        // Only the first key's field counts as sorted; the result here holds just the clicked
        // field, and street is dropped.
        QTest::newRow("field of a later key") << "street ASC, fio ASC"
                                              << "fio"
                                              << "fio ASC";
    }
    void toggled() {
        QFETCH(QString, current);
        QFETCH(QString, field);
        QFETCH(QString, next);
        QCOMPARE(SortOrder::parse(current).toggled(field).text(), next);
    }
};

QTEST_MAIN(TestSortOrder)
#include "test_sort_order.moc"
