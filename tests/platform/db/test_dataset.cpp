// The data set: states, attached statements, master-detail, sorting, locating, refusals.
#include "platform/db/dataset.h"
#include "platform/db/dataset_model.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "tests/support/test_database.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>

using db::DataSet;
using db::DataSetState;

namespace {

// The tables this test makes are its own, in the schema public: its sessions look there (a
// program's session looks in the catalog only and names the register's objects in full).
std::unique_ptr<db::Session> scratchSession(const testsupport::TestDatabase& db) {
    auto s = db.connect();
    s->setParameter(QStringLiteral("search_path"), QStringLiteral("public"));
    return s;
}

} // namespace

class TestDataSet : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_s;

    // Cities and streets as small as they can be: the master-detail chain of the main window.
    void makeTables() {
        m_s->exec("create table city (id_gorod serial primary key, city varchar(20) unique not null)");
        m_s->exec("create table street (id_street serial primary key,"
                  " id_gorod int references city, street varchar(30), unique (id_gorod, street))");
        m_s->exec("insert into city(city) values ('ОМСК'), ('АБАКАН'), ('ЯЛТА')");
        m_s->exec("insert into street(id_gorod, street) values (1, 'ЛЕНИНА'), (1, 'МИРА'), (2, 'ДРУЖБЫ')");
    }

    std::unique_ptr<DataSet> cities() {
        auto d = std::make_unique<DataSet>(*m_s, "select * from city order by id_gorod");
        d->setInsertSql("insert into city(city) values (:city)");
        d->setModifySql("update city set city = :city where id_gorod = :old_id_gorod");
        d->setDeleteSql("delete from city where id_gorod = :id_gorod");
        d->setWriteTopic(db::Topic::Directories, "id_gorod");
        d->setKeyField("id_gorod");
        return d;
    }

    QStringList column(const DataSet& d, const QString& field) {
        QStringList out;
        for (int i = 0; i < d.rowCount(); ++i)
            out << d.value(i, field).toString();
        return out;
    }

private slots:
    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_s = scratchSession(*m_db);
        makeTables();
    }
    void cleanup() {
        m_s.reset();
        m_db.reset();
    }

    // The rows of a result read on two threads at once (a report written in the background while
    // a grid shows the same rows): each thread gets the values of the row it asked for.
    void rowsReadOnTwoThreads() {
        const db::Result r =
            m_s->read(QStringLiteral("select n, n * 7 as seven from generate_series(1, 500) n"));
        QCOMPARE(r.rowCount(), 500);
        std::atomic<int> wrong{0}, ready{0};
        const auto reader = [&r, &wrong, &ready](int first) {
            ++ready;
            while (ready.load() < 2) {
            }
            for (int pass = 0; pass < 400; ++pass)
                for (int i = first; i < 500; i += 2)
                    if (r.text(i, 1).toInt() != 7 * r.text(i, 0).toInt() || r.text(i, 0).toInt() != i + 1)
                        ++wrong;
        };
        std::thread other(reader, 1);
        reader(0);
        other.join();
        QCOMPARE(wrong.load(), 0);
    }

    void statesThroughEditInsertAndDelete() {
        auto d = cities();
        QSignalSpy states(d.get(), &DataSet::stateChanged);
        QCOMPARE(d->state(), DataSetState::Inactive);
        d->open();
        QCOMPARE(d->state(), DataSetState::Browse);
        QCOMPARE(d->rowCount(), 3);

        d->setCurrentRow(1);
        d->setValue("city", "АБАЗА"); // typing starts Edit
        QCOMPARE(d->state(), DataSetState::Edit);
        QCOMPARE(d->fieldValue("city").toString(), QStringLiteral("АБАЗА"));
        d->post();
        QCOMPARE(d->state(), DataSetState::Browse);
        QCOMPARE(d->fieldValue("city").toString(), QStringLiteral("АБАЗА"));

        d->append();
        QCOMPARE(d->state(), DataSetState::Insert);
        d->setValue("city", "ТОМСК");
        d->post();
        QCOMPARE(d->rowCount(), 4);
        QCOMPARE(d->fieldValue("city").toString(), QStringLiteral("ТОМСК")); // current follows the new key
        QCOMPARE(d->fieldValue("id_gorod").toLongLong(), 4);

        d->locate("city", "ЯЛТА");
        d->remove();
        QCOMPARE(column(*d, "city"), (QStringList{"ОМСК", "АБАЗА", "ТОМСК"}));

        d->edit();
        d->setValue("city", "НИКУДА");
        d->cancel();
        QCOMPARE(d->state(), DataSetState::Browse);
        QCOMPARE(m_s->exec("select count(*) from city where city='НИКУДА'").scalar().toLongLong(), 0);

        d->close();
        QCOMPARE(d->state(), DataSetState::Inactive);
        QCOMPARE(d->rowCount(), 0);
        QVERIFY(states.count() >= 8);
    }

    void refusedStatementLeavesDataSetAsItWas() {
        auto d = cities();
        d->open();
        d->setCurrentRow(0);
        d->setValue("city", "ЯЛТА"); // taken by another row
        QVERIFY_THROWS_EXCEPTION(db::Error, d->post());
        QCOMPARE(d->state(), DataSetState::Edit); // the operator's typing is not lost
        QCOMPARE(d->fieldValue("city").toString(), QStringLiteral("ЯЛТА"));
        d->cancel();
        QCOMPARE(column(*d, "city"), (QStringList{"ОМСК", "АБАКАН", "ЯЛТА"}));

        d->locate("city", "ОМСК");
        QVERIFY_THROWS_EXCEPTION(db::Error, d->remove()); // a city with streets
        QCOMPARE(d->rowCount(), 3);
        QCOMPARE(d->fieldValue("city").toString(), QStringLiteral("ОМСК"));

        // A select the server refuses keeps the rows that were there.
        d->setSelectSql("select * from no_such_table");
        QVERIFY_THROWS_EXCEPTION(db::Error, d->refresh());
        QCOMPARE(d->rowCount(), 3);
        QCOMPARE(d->state(), DataSetState::Browse);
    }

    void detailFollowsMaster() {
        auto c = cities();
        DataSet s(*m_s, "select * from street where id_gorod=:id_gorod ORDER BY street ASC");
        s.setMaster(c.get(), {"id_gorod"});
        c->open();
        s.open();
        QCOMPARE(column(s, "street"), (QStringList{"ЛЕНИНА", "МИРА"}));
        QSignalSpy reset(&s, &DataSet::rowsReset);
        c->setCurrentRow(1);
        QCOMPARE(column(s, "street"), (QStringList{"ДРУЖБЫ"}));
        c->setCurrentRow(2);
        QCOMPARE(s.rowCount(), 0);
        QCOMPARE(s.currentRow(), -1);
        QVERIFY(reset.count() >= 2);

        // A new detail row starts with the master's key.
        c->setCurrentRow(1);
        s.setInsertSql("insert into street(id_gorod, street) values (:id_gorod, :street)");
        s.setWriteTopic(db::Topic::None);
        s.append();
        s.setValue("street", "НОВАЯ");
        s.post();
        QCOMPARE(column(s, "street"), (QStringList{"ДРУЖБЫ", "НОВАЯ"}));
    }

    // Following the master is driven by a signal: a failure leaves the detail's rows, comes out
    // of failed() once and throws nothing; the detail reads its rows once it can.
    void failedDetailKeepsRowsAndReports() {
        auto c = cities();
        DataSet s(*m_s, "select * from street where id_gorod=:id_gorod ORDER BY street ASC");
        s.setMaster(c.get(), {"id_gorod"});
        c->open();
        s.open();
        QSignalSpy failed(&s, &DataSet::failed);
        QSignalSpy reset(&s, &DataSet::rowsReset);
        auto other = scratchSession(*m_db);
        other->exec("alter table street rename to street_away");

        c->setCurrentRow(1); // no exception travels out of the signal
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.at(0).at(0).value<db::Error>().message().contains("street"));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(column(s, "street"), (QStringList{"ЛЕНИНА", "МИРА"}));
        QVERIFY(s.isStale());

        other->exec("alter table street_away rename to street");
        s.refresh(); // the rows of the master's current row now
        QCOMPARE(column(s, "street"), (QStringList{"ДРУЖБЫ"}));
        QVERIFY(!s.isStale());
    }

    // Moving the current row posts a pending edit; a refused post keeps the row and the edit.
    void refusedPostOnRowChangeKeepsEdit() {
        auto d = cities();
        d->open();
        QSignalSpy failed(d.get(), &DataSet::failed);
        d->setValue("city", "ЯЛТА"); // taken by another row
        QSignalSpy moved(d.get(), &DataSet::currentRowChanged);
        QVERIFY(!d->setCurrentRow(2));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(moved.count(), 1); // the unchanged row, for views that moved ahead
        QCOMPARE(moved.at(0).at(0).toInt(), 0);
        QVERIFY(failed.at(0).at(0).value<db::Error>().isUniqueViolation());
        QCOMPARE(d->currentRow(), 0);
        QCOMPARE(d->state(), DataSetState::Edit);
        QCOMPARE(d->fieldValue("city").toString(), QStringLiteral("ЯЛТА"));
    }

    // A write notes its topic with the written row's key, delivered once it is committed (at
    // once outside a transaction, with the transaction's commit inside one, never after a
    // rollback); a data set never told its topic refuses to write before anything is sent.
    void writesNoteTheirTopic() {
        QList<QList<qint64>> noted;
        m_s->setChangeListener([&noted](const db::Changes& c) {
            QCOMPARE(c.topics(), QList<db::Topic>{db::Topic::Directories});
            noted << c.keys(db::Topic::Directories);
        });
        auto d = cities();
        d->open();
        d->append();
        d->setValue("city", "ТОМСК");
        d->post();
        const qint64 tomsk =
            m_s->exec("select id_gorod from city where city = 'ТОМСК'").scalar().toLongLong();
        QCOMPARE(noted, (QList<QList<qint64>>{{tomsk}}));
        QVERIFY(d->locate("city", "ОМСК"));
        d->setValue("city", "ОМСК-2");
        d->post();
        QCOMPARE(noted.last(), QList<qint64>{1});
        QVERIFY(d->locate("city", "ТОМСК"));
        d->remove();
        QCOMPARE(noted.last(), QList<qint64>{tomsk});
        QCOMPARE(noted.size(), 3);

        noted.clear();
        {
            db::Transaction undone(*m_s);
            QVERIFY(d->locate("city", "ЯЛТА"));
            d->remove();
        }
        QVERIFY(noted.isEmpty());
        d->refresh();
        {
            db::Transaction kept(*m_s);
            QVERIFY(d->locate("city", "ЯЛТА"));
            d->remove();
            QVERIFY(noted.isEmpty());
            kept.commit();
        }
        QCOMPARE(noted, (QList<QList<qint64>>{{3}}));

        noted.clear();
        DataSet undecided(*m_s, "select * from city order by id_gorod");
        undecided.setKeyField("id_gorod");
        undecided.setInsertSql("insert into city(city) values (:city)");
        undecided.setDeleteSql("delete from city where id_gorod = :id_gorod");
        undecided.open();
        undecided.append();
        undecided.setValue("city", "ТВЕРЬ");
        QVERIFY_THROWS_EXCEPTION(std::logic_error, undecided.post());
        undecided.cancel();
        QVERIFY(undecided.locate("city", "АБАКАН"));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, undecided.remove());
        QCOMPARE(m_s->exec("select string_agg(city, ',' order by id_gorod) from city").scalar().toString(),
                 QStringLiteral("ОМСК-2,АБАКАН"));
        QVERIFY(noted.isEmpty());
        m_s->setChangeListener({});
    }

    // Every name of an attached statement needs a value or a declaration; a field set that no
    // statement and no column knows is refused too.
    void postBindsStrictly() {
        m_s->exec("alter table city add column note varchar(20)");
        auto d = cities();
        d->setInsertSql("insert into city(city, note) values (:city, :note)");
        d->open();
        d->append();
        d->setValue("city", "ТОМСК");
        try {
            d->post();
            QFAIL("a field nobody set was bound");
        } catch (const db::Error& e) {
            QVERIFY2(e.message().contains(":note"), qPrintable(e.message()));
        }
        QCOMPARE(d->state(), DataSetState::Insert);
        d->setOptionalFields({"note"});
        d->post();
        QCOMPARE(m_s->exec("select count(*) from city where city = 'ТОМСК' and note is null")
                     .scalar()
                     .toLongLong(),
                 1);

        d->locate("city", "ТОМСК");
        d->setValue("cty", "ТВЕРЬ"); // misspelt
        QVERIFY_THROWS_EXCEPTION(db::Error, d->post());
        d->cancel();
        QCOMPARE(d->fieldValue("city").toString(), QStringLiteral("ТОМСК"));
    }

    // A change the server made stays made when only the re-reading after it fails.
    void changeMadeThoughRereadFails() {
        m_s->exec("create view city_v as select * from city");
        DataSet d(*m_s, "select * from city_v order by id_gorod");
        d.setModifySql("update city set city = :city where id_gorod = :old_id_gorod");
        d.setWriteTopic(db::Topic::None);
        d.setKeyField("id_gorod");
        d.open();
        QSignalSpy failed(&d, &DataSet::failed);
        d.setValue("city", "ОМСК-2");
        scratchSession(*m_db)->exec("drop view city_v");
        d.post(); // no exception: the update was carried out
        QCOMPARE(failed.count(), 1);
        QCOMPARE(d.state(), DataSetState::Browse);
        QCOMPARE(m_s->exec("select city from city where id_gorod = 1").scalar().toString(),
                 QStringLiteral("ОМСК-2"));
    }

    // Switching a list to another statement keeps what it showed when the new one fails.
    void reopenKeepsListOnFailure() {
        auto c = cities();
        DataSet s(*m_s, "select * from street where id_gorod=:id_gorod ORDER BY street ASC");
        s.setMaster(c.get(), {"id_gorod"});
        c->open();
        s.open();
        QVERIFY_THROWS_EXCEPTION(db::Error, s.reopen("select * from no_such_table where id_gorod=:id_gorod",
                                                     c.get(), {"id_gorod"}));
        QCOMPARE(column(s, "street"), (QStringList{"ЛЕНИНА", "МИРА"}));
        c->setCurrentRow(1); // still follows with its old statement
        QCOMPARE(column(s, "street"), (QStringList{"ДРУЖБЫ"}));
        s.reopen("select * from street order by id_street", nullptr, {});
        QCOMPARE(s.rowCount(), 3);
        c->setCurrentRow(0); // no master any more
        QCOMPARE(s.rowCount(), 3);
    }

    void sortToggleAndLocate() {
        m_s->exec("insert into street(id_gorod, street) values (1, 'ЛЕНИНА 2'), (1, 'АРБАТ')");
        DataSet s(*m_s, "select * from street where id_gorod = 1 order by id_street");
        s.setKeyField("id_street");
        s.toggleSort("street"); // closed: nothing happens
        QVERIFY(s.sortText().isEmpty());
        s.open();
        QVERIFY(s.locate("street", "МИРА"));
        s.toggleSort("street");
        QCOMPARE(s.sortText(), QStringLiteral("street ASC"));
        QCOMPARE(column(s, "street"), (QStringList{"АРБАТ", "ЛЕНИНА", "ЛЕНИНА 2", "МИРА"}));
        QCOMPARE(s.fieldValue("street").toString(), QStringLiteral("МИРА")); // current row kept
        s.toggleSort("street");
        QCOMPARE(s.sortText(), QStringLiteral("street DESC"));
        QCOMPARE(column(s, "street").first(), QStringLiteral("МИРА"));
        s.toggleSort("street");
        QCOMPARE(s.sortText(), QStringLiteral("street ASC"));
        // Another field starts ascending, also when the old sort field's name contains it.
        s.toggleSort("id_street");
        s.toggleSort("id_gorod");
        QCOMPARE(s.sortText(), QStringLiteral("id_gorod ASC"));
        s.setSortText("id_street DESC");
        QCOMPARE(column(s, "id_street"), (QStringList{"5", "4", "2", "1"})); // numeric, not text order
        QVERIFY(!s.locate("street", "НЕТ ТАКОЙ"));
        QCOMPARE(s.fieldValue("street").toString(), QStringLiteral("МИРА"));
        QVERIFY(s.locate("id_street", 4));
        QCOMPARE(s.currentRow(), 1);
    }

    // A search compares values as values whatever form the value sought has: a whole number as
    // an int, a qint64, a double or its text; a text exactly (its case too), the empty text not
    // as NULL; an invalid value finds NULL.
    void locateComparesValues_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("id"); // of the row found, 0: none
        QTest::newRow("int") << "n" << QVariant(-42) << 2;
        QTest::newRow("qint64") << "n" << QVariant(qint64(5000000000)) << 3;
        QTest::newRow("double") << "n" << QVariant(-42.0) << 2;
        QTest::newRow("number's text") << "n" << QVariant(QStringLiteral("5000000000")) << 3;
        QTest::newRow("number's text, leading zero") << "n" << QVariant(QStringLiteral("07")) << 0;
        QTest::newRow("number, NULL") << "n" << QVariant() << 4;
        QTest::newRow("number absent") << "n" << QVariant(8) << 0;
        QTest::newRow("text") << "t" << QVariant(QStringLiteral("ёЖ")) << 2;
        QTest::newRow("text in another case") << "t" << QVariant(QStringLiteral("ЁЖ")) << 0;
        QTest::newRow("empty text") << "t" << QVariant(QString()) << 3;
        QTest::newRow("text, NULL") << "t" << QVariant() << 1;
        QTest::newRow("text's prefix") << "t" << QVariant(QStringLiteral("ё")) << 0;
    }
    void locateComparesValues() {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, id);
        m_s->exec("create table v (id int primary key, n bigint, t text)");
        m_s->exec("insert into v values (1, 7, null), (2, -42, 'ёЖ'), (3, 5000000000, ''), (4, null, 'ж')");
        DataSet d(*m_s, "select * from v order by id desc");
        d.setKeyField("id");
        d.open();
        d.setCurrentRow(1);
        QCOMPARE(d.locate(field, value), id != 0);
        QCOMPARE(d.fieldValue("id").toInt(), id != 0 ? id : 3);
    }

    void refreshSeesOtherSessionAndKeepsCurrentRow() {
        auto d = cities();
        d->open();
        d->locate("city", "ЯЛТА");
        auto other = scratchSession(*m_db);
        other->exec("insert into city(city) values ('ВОЛОГДА')");
        other->exec("delete from street where id_gorod = 1");
        other->exec("delete from city where city = 'ОМСК'");
        d->refresh();
        QCOMPARE(d->rowCount(), 3);
        QCOMPARE(d->currentRow(), 1); // moved up with its row
        QCOMPARE(d->fieldValue("city").toString(), QStringLiteral("ЯЛТА"));
    }

    // Rows re-read by key change in place: another session's change of the row named shows, a
    // change of a row not named does not (nothing else was read), and the list is not reset. A
    // key that left the statement, or one new to it, re-reads the whole list.
    void refreshRowsInPlace() {
        auto d = cities();
        d->open();
        d->locate("city", "ЯЛТА");
        QSignalSpy resets(d.get(), &DataSet::rowsReset);
        QSignalSpy changed(d.get(), &DataSet::rowChanged);
        auto other = scratchSession(*m_db);
        other->exec("update city set city = 'ОРЁЛ' where id_gorod = 1");
        other->exec("update city set city = 'АНАПА' where id_gorod = 2");
        d->refreshRows({1});
        QCOMPARE(column(*d, "city"), (QStringList{"ОРЁЛ", "АБАКАН", "ЯЛТА"}));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toInt(), 0);
        QCOMPARE(d->fieldValue("city").toString(), QStringLiteral("ЯЛТА")); // still the current row

        other->exec("delete from city where id_gorod = 3");
        d->refreshRows({3});
        QCOMPARE(column(*d, "city"), (QStringList{"ОРЁЛ", "АНАПА"}));
        QCOMPARE(resets.count(), 1);
        other->exec("insert into city(id_gorod, city) values (7, 'ТУЛА')");
        d->refreshRows({7});
        QCOMPARE(column(*d, "city"), (QStringList{"ОРЁЛ", "АНАПА", "ТУЛА"}));
        QCOMPARE(resets.count(), 2);
    }

    // Amounts sort by their exact value (two of them one kopeck apart where a double cannot tell
    // them apart), are found and edited as Money, and are stored to the kopeck.
    void amountsSortAndPostExactly() {
        using money::Money;
        m_s->exec("create table a (id int primary key, amount numeric)");
        m_s->exec("insert into a values (1, 90071992547409.93), (2, 90071992547409.92), (3, -0.5),"
                  " (4, 10), (5, 9.5), (6, 0.005), (7, 0.0049), (8, null), (9, -0.0)");
        DataSet d(*m_s, "select * from a order by id");
        d.setKeyField("id");
        d.setModifySql("update a set amount = :amount where id = :old_id");
        d.setWriteTopic(db::Topic::None);
        d.open();
        d.setSortText("amount ASC");
        QCOMPARE(column(d, "id"), (QStringList{"8", "3", "9", "7", "6", "5", "4", "2", "1"}));
        QVERIFY(d.locate("amount", QVariant::fromValue(Money::fromKopecks(9007199254740993))));
        QCOMPARE(d.fieldValue("id").toLongLong(), qint64(1));
        QCOMPARE(d.fieldMoney("amount"), Money::fromKopecks(9007199254740993));
        QCOMPARE(d.money(d.currentRow(), "amount"), Money::fromKopecks(9007199254740993));
        QVERIFY(!d.money(0, "amount")); // NULL
        d.edit();
        d.setValue("amount", QVariant::fromValue(Money::fromKopecks(9007199254740994)));
        QCOMPARE(d.fieldMoney("amount"), Money::fromKopecks(9007199254740994));
        d.post();
        QCOMPARE(m_s->exec("select amount::text from a where id = 1").scalar().toString(),
                 QStringLiteral("90071992547409.94"));
        QCOMPARE(d.fieldMoney("amount"), Money::fromKopecks(9007199254740994));
    }

    void modelFormatsValues() {
        m_s->exec("create table m (amount numeric(12,2), d date, flag boolean, n int)");
        m_s->exec("insert into m values (1234.5, '2016-05-31', true, 7), (null, null, false, null)");
        DataSet d(*m_s, "select * from m order by n nulls last");
        db::DataSetModel model(&d);
        d.open();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 4);
        const QString amount = model.index(0, 0).data().toString();
        QCOMPARE(amount, QLocale().toString(1234.5, 'f', 2));
        QCOMPARE(model.index(0, 1).data().toString(),
                 QLocale().toString(QDate(2016, 5, 31), QLocale::ShortFormat));
        QCOMPARE(model.index(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.index(1, 0).data().toString(), QString());
        model.setFields({"n", "missing"});
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("7"));
        QVERIFY(!model.index(0, 1).data().isValid());
    }
};

QTEST_GUILESS_MAIN(TestDataSet)
#include "test_dataset.moc"
