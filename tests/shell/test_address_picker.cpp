// The address picker driven by keys: each choice narrows the boxes after it and empties them,
// a house without buildings offers its entrances at once, Tab runs from the city to the
// entrance, and a choice whose lists cannot be read is reported instead of announced.
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/db_lookup_combo.h"
#include "shell/base/address_picker.h"
#include "tests/support/test_database.h"

#include <QApplication>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using shell::AddressPart;

Q_DECLARE_METATYPE(shell::AddressPart)

namespace {

QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Chooses the item with the arrow keys, as the operator does without the mouse.
void chooseByKeys(QComboBox* box, const QString& text) {
    const int target = box->findText(text);
    QVERIFY2(target >= 0, qPrintable(text + QStringLiteral(" not in ") + box->objectName()));
    box->setFocus();
    while (box->currentIndex() < target)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target)
        QTest::keyClick(box, Qt::Key_Up);
}

} // namespace

class TestAddressPicker : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<QWidget> m_window;
    shell::AddressPicker* m_picker = nullptr;
    int m_building = 0; // the entrance of house 1, building А

    ui::DbLookupCombo* box(AddressPart part) const { return m_picker->box(part); }

private slots:
    void initTestCase() {
        qRegisterMetaType<shell::AddressPart>();
        qRegisterMetaType<db::Error>();
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_session = m_db->connect();
        testsupport::Fixture f(*m_session);
        const int buy = f.city(QStringLiteral("БУЙ")), arsk = f.city(QStringLiteral("АРСК"));
        const int lenina = f.street(arsk, QStringLiteral("ЛЕНИНА"));
        f.street(arsk, QStringLiteral("МИРА"));
        f.street(buy, QStringLiteral("ЛЕСНАЯ"));
        f.entrance(lenina, 1, 2);
        f.entrance(lenina, 1, 1);
        m_building = f.entrance(lenina, 1, 3, QString(), QStringLiteral("А"));
        f.entrance(lenina, 5, 1, QStringLiteral("Б"));
    }
    void init() {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        shell::AddressPickerShape shape;
        shape.byName = true;
        m_picker = new shell::AddressPicker(*m_session, shape, m_window.get());
        for (int part = 0; part <= int(AddressPart::Entrance); ++part)
            layout->addWidget(box(AddressPart(part)));
        m_picker->restart();
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
    }
    void cleanup() { m_window.reset(); }
    void cleanupTestCase() {
        m_session.reset();
        m_db.reset();
    }

    void keysNarrowEachBoxAfterThem() {
        QCOMPARE(items(box(AddressPart::City)), (QStringList{QStringLiteral("АРСК"), QStringLiteral("БУЙ")}));
        QCOMPARE(box(AddressPart::Street)->count(), 0);

        chooseByKeys(box(AddressPart::City), QStringLiteral("АРСК"));
        QCOMPARE(items(box(AddressPart::Street)),
                 (QStringList{QStringLiteral("ЛЕНИНА"), QStringLiteral("МИРА")}));
        chooseByKeys(box(AddressPart::Street), QStringLiteral("ЛЕНИНА"));
        QCOMPARE(items(box(AddressPart::House)).size(), 2);
        chooseByKeys(box(AddressPart::House), QStringLiteral("1"));
        // "No building" first, in the one form the register keeps it in; chosen, the entrances
        // without one, by number.
        QCOMPARE(items(box(AddressPart::Building)), (QStringList{QStringLiteral("-"), QStringLiteral("А")}));
        QVERIFY(!m_picker->isChosen(AddressPart::Building));
        chooseByKeys(box(AddressPart::Building), QStringLiteral("-"));
        QCOMPARE(items(box(AddressPart::Entrance)), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        chooseByKeys(box(AddressPart::Building), QStringLiteral("А"));
        QCOMPARE(items(box(AddressPart::Entrance)), QStringList{QStringLiteral("3")});
        QCOMPARE(box(AddressPart::Entrance)->currentIndex(), -1);
        QSignalSpy chosen(m_picker, &shell::AddressPicker::chosen);
        chooseByKeys(box(AddressPart::Entrance), QStringLiteral("3"));
        QCOMPARE(m_picker->key(AddressPart::Entrance).toInt(), m_building);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.last().at(0).value<AddressPart>(), AddressPart::Entrance);
        QCOMPARE(chosen.last().at(1).toInt(), m_building);

        // Another city empties every box after it, and their lists.
        chooseByKeys(box(AddressPart::City), QStringLiteral("БУЙ"));
        QCOMPARE(items(box(AddressPart::Street)), QStringList{QStringLiteral("ЛЕСНАЯ")});
        for (AddressPart part :
             {AddressPart::Street, AddressPart::House, AddressPart::Building, AddressPart::Entrance})
            QCOMPARE(box(part)->currentIndex(), -1);
        for (AddressPart part : {AddressPart::House, AddressPart::Building, AddressPart::Entrance})
            QCOMPARE(box(part)->count(), 0);

        // Tab runs through the boxes in the order of the address.
        box(AddressPart::City)->setFocus();
        for (AddressPart part :
             {AddressPart::Street, AddressPart::House, AddressPart::Building, AddressPart::Entrance}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), box(part));
        }
    }

    // A row is chosen by a field's value; a NULL building is the row of the house without one.
    void chosenByValue() {
        QVERIFY(m_picker->chooseWhere(AddressPart::City, QStringLiteral("city"), QStringLiteral("АРСК")));
        QVERIFY(
            m_picker->chooseWhere(AddressPart::Street, QStringLiteral("street"), QStringLiteral("ЛЕНИНА")));
        QVERIFY(m_picker->chooseWhere(AddressPart::House, QStringLiteral("n_dom_s_literoy"),
                                      QStringLiteral("1")));
        QVERIFY(m_picker->chooseWhere(AddressPart::Building, QStringLiteral("korpus"), QStringLiteral("-")));
        QVERIFY(m_picker->isChosen(AddressPart::Building));
        QCOMPARE(m_picker->key(AddressPart::Building).toString(), QStringLiteral("-"));
        QVERIFY(!m_picker->chooseWhere(AddressPart::Entrance, QStringLiteral("n_podezda"), 3));
        QVERIFY(m_picker->chooseWhere(AddressPart::Entrance, QStringLiteral("n_podezda"), 2));
        QCOMPARE(box(AddressPart::Entrance)->currentText(), QStringLiteral("2"));

        m_picker->restart();
        QCOMPARE(box(AddressPart::City)->currentIndex(), -1);
        QCOMPARE(box(AddressPart::Street)->count(), 0);
        QCOMPARE(box(AddressPart::Entrance)->count(), 0);
    }

    // The lists after a choice cannot be read: the failure is reported, the choice not announced.
    void unreadableListIsReported() {
        chooseByKeys(box(AddressPart::City), QStringLiteral("АРСК"));
        QSignalSpy chosen(m_picker, &shell::AddressPicker::chosen);
        QSignalSpy failed(m_picker, &shell::AddressPicker::failed);
        m_session->exec(QStringLiteral("alter view korvel.d_podezda rename to d_podezda_away"));
        chooseByKeys(box(AddressPart::Street), QStringLiteral("ЛЕНИНА"));
        m_session->exec(QStringLiteral("alter view korvel.d_podezda_away rename to d_podezda"));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(chosen.size(), 0);
    }
};

QTEST_MAIN(TestAddressPicker)
#include "test_address_picker.moc"
