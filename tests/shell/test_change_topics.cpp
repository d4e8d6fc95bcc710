// Every change reaches the workstation's shared lists through the session: for each topic, a write
// by a core and a write through a data set, committed or rolled back.
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "shell/core/workstation.h"
#include "subscribers/core/charge_dates.h"
#include "subscribers/core/subscriber_deletion.h"
#include "tariffs/core/tariff_change.h"
#include "tests/support/test_database.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using db::Topic;
using testsupport::Fixture;

// Registering Topic as a metatype lets QTest::addColumn<Topic> and QFETCH carry it through the
// data table.
Q_DECLARE_METATYPE(db::Topic)

namespace {

// Where the register is, for the writes below.
struct Register {
    // Ids of the city, street, entrance and tariff that Fixture::place() made; the writes below
    // use street, entrance and tariff.
    Fixture::Place place;
    // Filled in each pass with the id that Fixture::subscriber returns for the one subscriber the
    // fixture creates.
    qint64 account = 0;
    // Id of the korvel.dann row inserted for this pass, taken from its returning clause.
    int requisites = 0;
};

// A write as a window or a command makes it: by a core, or through a data set with its attached
// statement and the topic it declares.
using Write = std::function<void(db::Session&, const Register&)>;
// What the topic's list shows of the register, read from the list.
using Shown = std::function<QString(shell::Workstation&, const Register&)>;

// A data set of one row with a modify statement, edited and posted.
void postThroughDataSet(db::Session& session, const QString& select, const QString& modify,
                        const QString& key, Topic topic, const QString& field, const QVariant& value,
                        const db::Params& params) {
    // The data set runs on the caller's session, so its post joins the transaction the test has
    // open and is committed or rolled back with it.
    db::DataSet d(session, select);
    d.setKeyField(key);
    d.setModifySql(modify);
    // Declares the topic the post announces; the test expects that topic's shared list and signal
    // to react after the commit.
    d.setWriteTopic(topic, key);
    // Parameters are bound before open() because the select filters on them, for example :a for
    // the account.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        d.setParam(it.key(), it.value());
    d.open();
    // A failing QCOMPARE here returns only from this helper, which is why the caller checks
    // QTest::currentTestFailed() after the write.
    QCOMPARE(d.rowCount(), 1);
    // The modify statement names its parameters after the columns (:fio, :id_abonenta), so the
    // edited field and the key field supply them when posting.
    d.edit();
    d.setValue(field, value);
    d.post();
}

} // namespace

// Write and Shown are std::function types, and they need metatypes too before they can be data
// columns.
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(Shown)

class TestChangeTopics : public QObject {
    Q_OBJECT

    // The shared list of the topic.
    static db::DataSet& listOf(shell::Workstation& ws, Topic topic) {
        // Requisites and None both break out to the requisites list below, so every enumerator
        // yields a list and None gets the requisites.
        switch (topic) {
        case Topic::Subscribers:
            return ws.subscribers();
        case Topic::Entrances:
            return ws.entrances();
        case Topic::Directories:
            return ws.streets();
        case Topic::Requisites:
        case Topic::None:
            break;
        }
        return ws.requisites();
    }

private slots:
    // Each row gives a topic, a write that should announce it, a reader of what that topic's list
    // shows, and the value expected after the commit.
    void committedWriteRefreshesOnce_data() {
        QTest::addColumn<Topic>("topic");
        QTest::addColumn<Write>("write");
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QString>("expected");

        // Finds the subscriber by account. Once the core has deleted it, locate fails and the
        // reader gives "(нет)".
        const auto fio = [](shell::Workstation& ws, const Register& r) {
            db::DataSet& list = ws.subscribers();
            return list.locate(QStringLiteral("id_abonenta"), r.account)
                       ? list.fieldValue(QStringLiteral("fio")).toString()
                       : QStringLiteral("(нет)");
        };
        // Reads whichever entrance row is current. The core write sets every entrance, so that row
        // shows the date whatever it is, as 2026-03-01.
        const auto chargeDate = [](shell::Workstation& ws, const Register&) {
            return ws.entrances().fieldValue(QStringLiteral("data_nachis")).toDate().toString(Qt::ISODate);
        };
        const auto street = [](shell::Workstation& ws, const Register&) {
            return ws.streets().fieldValue(QStringLiteral("street")).toString();
        };
        const auto company = [](shell::Workstation& ws, const Register&) {
            return ws.requisites().fieldValue(QStringLiteral("nazvanie")).toString();
        };

        // Deletion through the core. remove returns whether it deleted, and that is checked inside
        // the lambda.
        QTest::newRow("subscribers, core")
            << Topic::Subscribers << Write([](db::Session& s, const Register& r) {
                   QVERIFY(subscribers::SubscriberDeletion::remove(s, r.account));
               })
            << Shown(fio) << "(нет)";
        QTest::newRow("subscribers, data set")
            << Topic::Subscribers << Write([](db::Session& s, const Register& r) {
                   postThroughDataSet(
                       s, "select id_abonenta, fio from korvel.abonenti where id_abonenta = :a",
                       "update korvel.abonenti set fio = :fio where id_abonenta = :id_abonenta",
                       "id_abonenta", Topic::Subscribers, "fio", "СЕМЁНОВ", {{"a", r.account}});
               })
            << Shown(fio) << "СЕМЁНОВ";
        // One date for all entrances at once, with no Register field needed.
        QTest::newRow("entrances, core") << Topic::Entrances << Write([](db::Session& s, const Register&) {
            subscribers::ChargeDates::setForAllEntrances(s, QDate(2026, 3, 1));
        }) << Shown(chargeDate) << "2026-03-01";
        QTest::newRow("entrances, data set")
            << Topic::Entrances << Write([](db::Session& s, const Register& r) {
                   postThroughDataSet(
                       s, "select id_podezd, data_nachis from korvel.podezd where id_podezd = :p",
                       "update korvel.podezd set data_nachis = :data_nachis where id_podezd = :id_podezd",
                       "id_podezd", Topic::Entrances, "data_nachis", QDate(2026, 4, 1),
                       {{"p", r.place.entrance}});
               })
            << Shown(chargeDate) << "2026-04-01";
        // The tariff change announces Directories but leaves street names alone, so the list still
        // shows the ЛЕНИНА set at setup. Only the single refresh and signal are checked.
        QTest::newRow("directories, core")
            << Topic::Directories << Write([](db::Session& s, const Register& r) {
                   tariffs::TariffChangeRequest request;
                   request.tariff = r.place.tariff;
                   request.value = QStringLiteral("350");
                   tariffs::TariffChange(s).run(request);
               })
            << Shown(street) << "ЛЕНИНА";
        QTest::newRow("directories, data set")
            << Topic::Directories << Write([](db::Session& s, const Register& r) {
                   postThroughDataSet(
                       s, "select id_street, street from korvel.street where id_street = :st",
                       "update korvel.street set street = :street where id_street = :id_street", "id_street",
                       Topic::Directories, "street", "МИРА", {{"st", r.place.street}});
               })
            << Shown(street) << "МИРА";
        // Requisites have no core write here, only the data-set row.
        QTest::newRow("requisites, data set")
            << Topic::Requisites << Write([](db::Session& s, const Register& r) {
                   postThroughDataSet(s, "select id, nazvanie from korvel.dann where id = :id_dann",
                                      "update korvel.dann set nazvanie = :nazvanie where id = :id", "id",
                                      Topic::Requisites, "nazvanie", "ООО ПОДЪЕЗД",
                                      {{"id_dann", r.requisites}});
               })
            << Shown(company) << "ООО ПОДЪЕЗД";
    }
    // The topic's list is re-read once and its signal comes once, after the commit; the same
    // write rolled back leaves the list and the signals alone.
    void committedWriteRefreshesOnce() {
        QFETCH(Topic, topic);
        QFETCH(Write, write);
        QFETCH(Shown, shown);
        QFETCH(QString, expected);
        // The rolled-back pass runs first, then the committed one. Each pass builds its own
        // database and workstation, so nothing from the first can count in the second.
        for (const bool commit : {false, true}) {
            QTemporaryDir dir;
            testsupport::TestDatabase db;
            shell::Workstation ws(db.connect(), dir.filePath(QStringLiteral("dat.ini")), dir.path());
            Register r;
            {
                Fixture f(ws.session());
                r.place = f.place();
                // Gives the fixture's street a known name, which is the expected value of the
                // directories core row.
                ws.session().exec("update korvel.street set street = 'ЛЕНИНА' where id_street = :st",
                                  {{"st", r.place.street}});
                Fixture::Subscriber s = Fixture::subscriberIn(r.place);
                s.fio = QStringLiteral("ПЕТРОВ");
                r.account = f.subscriber(s);
                r.requisites =
                    ws.session()
                        .exec(
                            "insert into korvel.dann(nazvanie, r_shet, k_shet, bank, bik, inn, tel) values "
                            "('ООО ДОМОФОН', '40702810900000000001', '30101810400000000225', 'ПАО СБЕРБАНК', "
                            "'044525225', '5050505050', '123-45-67') returning id")
                        .scalar()
                        .toInt();
            }
            // The lists are opened after the fixture rows exist and before the spies are made, so
            // signals from opening are never counted.
            ws.openLists();
            const QString before = shown(ws, r);
            db::DataSet& list = listOf(ws, topic);
            // Either a whole re-read (rowsReset) or a one-row refresh (rowChanged) counts as the
            // refresh. On commit their sum must be exactly 1.
            QSignalSpy reset(&list, &db::DataSet::rowsReset), rowChanged(&list, &db::DataSet::rowChanged);
            QSignalSpy subscribers(&ws, &shell::Workstation::subscribersChanged),
                entrances(&ws, &shell::Workstation::entrancesChanged),
                directories(&ws, &shell::Workstation::directoriesChanged),
                requisites(&ws, &shell::Workstation::requisitesChanged),
                failed(&ws, &shell::Workstation::failed);
            // Only the four announced topics have spies. signalOf.value(Topic::None) would give a
            // null pointer, and no row uses None.
            const QMap<Topic, QSignalSpy*> signalOf{{Topic::Subscribers, &subscribers},
                                                    {Topic::Entrances, &entrances},
                                                    {Topic::Directories, &directories},
                                                    {Topic::Requisites, &requisites}};
            {
                // Leaving this block without commit() is the rolled-back pass.
                db::Transaction unit(ws.session());
                write(ws.session(), r);
                // Checks that fail inside the Write lambdas return only from the lambda, so the
                // test stops here rather than go on with a half-done write.
                if (QTest::currentTestFailed())
                    return;
                // Nothing is announced before the commit.
                for (QSignalSpy* spy : signalOf)
                    QCOMPARE(spy->count(), 0);
                QCOMPARE(reset.count() + rowChanged.count(), 0);
                if (commit)
                    unit.commit();
            }
            // A failure signal would mean a refresh hit an error, which neither pass should
            // produce.
            QCOMPARE(failed.count(), 0);
            const QString tag = commit ? QStringLiteral("committed") : QStringLiteral("rolled back");
            QVERIFY2(reset.count() + rowChanged.count() == (commit ? 1 : 0),
                     qPrintable(QStringLiteral("%1: %2 resets, %3 rows")
                                    .arg(tag)
                                    .arg(reset.count())
                                    .arg(rowChanged.count())));
            // The topic's own signal must fire once on commit and never on rollback. The rollback
            // branch below also checks that no other topic's signal fired.
            QVERIFY2(signalOf.value(topic)->count() == (commit ? 1 : 0), qPrintable(tag));
            if (!commit) {
                for (QSignalSpy* spy : signalOf)
                    QCOMPARE(spy->count(), 0);
                // After the rollback the list still shows what it read before the write, for
                // example ПЕТРОВ for the subscriber rows.
                QCOMPARE(shown(ws, r), before);
            } else {
                QCOMPARE(shown(ws, r), expected);
            }
        }
    }
};

QTEST_MAIN(TestChangeTopics)
#include "test_change_topics.moc"
