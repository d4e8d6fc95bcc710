// The address lists and their navigator: which entrances each way of following a city or street
// lists (a street name shared by two cities among them), going back to the opening statement,
// and a click whose entrance statement fails, which the window's operator is told of.
#include "platform/db/dataset.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs_owner.h"
#include "platform/ui/scripted_dialogs.h"
#include "shell/base/address_navigator.h"
#include "shell/core/address_lists.h"
#include "tests/support/test_database.h"

#include <QSignalSpy>
#include <QtTest>

using shell::AddressListShape;
using shell::EntranceLink;

namespace {

// The houses of the entrance list in its order, as "1,1,3".
QString houses(const db::DataSet& entrances) {
    QStringList out;
    for (int r = 0; r < entrances.rowCount(); ++r)
        out << entrances.value(r, QStringLiteral("n_dom")).toString();
    return out.join(QLatin1Char(','));
}

// A window holding the dialogs its controls report through.
class Host : public QWidget, public ui::DialogsOwner {
public:
    ui::Dialogs& dialogs() const override { return scripted; }
    mutable ui::ScriptedDialogs scripted;
};

void clickRow(ui::DbGrid* grid, int row) {
    const QRect r = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class TestAddressNavigator : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;

private slots:
    void initTestCase() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_session = m_db->connect();
        // ЛЕНИНА in two cities; the houses tell the entrances apart.
        testsupport::Fixture f(*m_session);
        const int a = f.city(QStringLiteral("АРСК")), b = f.city(QStringLiteral("БУЙ"));
        const int leninA = f.street(a, QStringLiteral("ЛЕНИНА")), mira = f.street(a, QStringLiteral("МИРА"));
        const int leninB = f.street(b, QStringLiteral("ЛЕНИНА"));
        f.entrance(leninA, 1, 2);
        f.entrance(leninA, 1, 1);
        f.entrance(mira, 5, 1);
        f.entrance(leninB, 3, 1);
    }
    void cleanupTestCase() {
        m_session.reset();
        m_db.reset();
    }

    // The city АРСК and its street ЛЕНИНА are current; then the entrance list follows as the row
    // says ("open": as the lists open; "restart" after following the city).
    void entrancesFollow_data() {
        QTest::addColumn<int>("opensBy");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("houses");
        const int name = int(EntranceLink::StreetName), id = int(EntranceLink::StreetId);
        QTest::newRow("opened on the street name: both cities' ЛЕНИНА") << name << "open"
                                                                        << "1,1,3";
        QTest::newRow("opened on the street id: this city's ЛЕНИНА") << id << "open"
                                                                     << "1,1";
        QTest::newRow("street clicked, by id") << name << "street id"
                                               << "1,1";
        QTest::newRow("street clicked, by name") << id << "street name"
                                                 << "1,1,3";
        QTest::newRow("city clicked: every street of it") << name << "city"
                                                          << "1,1,5";
        QTest::newRow("back to the opening statement") << name << "restart"
                                                       << "1,1,3";
    }
    void entrancesFollow() {
        QFETCH(int, opensBy);
        QFETCH(QString, action);
        QFETCH(QString, houses);
        AddressListShape shape;
        shape.entrancesFollow = EntranceLink(opensBy);
        shell::AddressLists lists(*m_session, shape);
        lists.open();
        QVERIFY(lists.cities().locate(QStringLiteral("city"), QStringLiteral("АРСК")));
        QVERIFY(lists.streets().locate(QStringLiteral("street"), QStringLiteral("ЛЕНИНА")));
        if (action == QLatin1String("street id"))
            lists.followStreet(EntranceLink::StreetId);
        else if (action == QLatin1String("street name"))
            lists.followStreet(EntranceLink::StreetName);
        else if (action != QLatin1String("open"))
            lists.followCity();
        if (action == QLatin1String("restart")) {
            lists.restart();
            QVERIFY(!lists.entrances().isOpen());
            lists.open();
        }
        QCOMPARE(::houses(lists.entrances()), houses);
        // The entrance list keeps following its master: another street of the city, or the
        // other city.
        if (action == QLatin1String("city")) {
            QVERIFY(lists.cities().locate(QStringLiteral("city"), QStringLiteral("БУЙ")));
            QCOMPARE(::houses(lists.entrances()), QStringLiteral("3"));
        } else {
            QVERIFY(lists.streets().locate(QStringLiteral("street"), QStringLiteral("МИРА")));
            QCOMPARE(::houses(lists.entrances()), QStringLiteral("5"));
        }
    }

    // The apartments follow the current entrance.
    void apartmentsFollowTheEntrance() {
        testsupport::Fixture f(*m_session);
        const testsupport::Fixture::Place p = f.place();
        auto s = testsupport::Fixture::subscriberIn(p);
        s.apartment = 7;
        f.subscriber(s);
        AddressListShape shape;
        shape.entrancesFollow = EntranceLink::StreetId;
        shape.apartments = true;
        shell::AddressLists lists(*m_session, shape);
        lists.open();
        QVERIFY(lists.apartments());
        QVERIFY(lists.cities().locate(QStringLiteral("id_gorod"), p.city));
        QVERIFY(lists.streets().locate(QStringLiteral("id_street"), p.street));
        QVERIFY(lists.entrances().locate(QStringLiteral("id_podezd"), p.entrance));
        QCOMPARE(lists.apartments()->rowCount(), 1);
        QCOMPARE(lists.apartments()->value(0, QStringLiteral("n_kvartiri")).toInt(), 7);
    }

    // A click whose entrance statement fails keeps the entrance rows and is not passed on (the
    // window would narrow its own list by a choice the entrances do not show) but is shown to the
    // operator as the server's failure; a click that follows is passed on.
    void failedFollowingIsReportedNotRelayed() {
        Host host;
        host.resize(400, 600);
        AddressListShape shape;
        shell::AddressControls controls;
        controls.entrancesFollowCity = true;
        shell::AddressNavigator navigator(*m_session, shape, controls, &host);
        for (QWidget* w :
             {static_cast<QWidget*>(navigator.cityGrid()), static_cast<QWidget*>(navigator.streetGrid()),
              static_cast<QWidget*>(navigator.entranceGrid())})
            w->resize(380, 180);
        navigator.streetGrid()->move(0, 200);
        navigator.entranceGrid()->move(0, 400);
        navigator.lists().open();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy chosen(&navigator, &shell::AddressNavigator::cityChosen);
        QSignalSpy failed(&navigator, &shell::AddressNavigator::followFailed);
        const QString before = houses(navigator.lists().entrances());

        m_session->exec(QStringLiteral("alter view korvel.d_podezda rename to d_podezda_gone"));
        clickRow(navigator.cityGrid(), 0);
        m_session->exec(QStringLiteral("alter view korvel.d_podezda_gone rename to d_podezda"));
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(houses(navigator.lists().entrances()), before);
        const ui::ScriptedDialogs::Message shown = host.scripted.takeMessage();
        QCOMPARE(shown.caption, QStringLiteral("Ошибка"));
        QVERIFY2(shown.text.contains(QLatin1String("d_podezda")), qPrintable(shown.text));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), shown.text);

        clickRow(navigator.cityGrid(), 0);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(houses(navigator.lists().entrances()), QStringLiteral("1,1,5")); // АРСК's entrances
    }
};

QTEST_MAIN(TestAddressNavigator)
#include "test_address_navigator.moc"
