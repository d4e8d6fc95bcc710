// Every place that shows a subscriber's debt, amount due or charges agrees with every other, on
// a generated register with payments, disconnections (earlier days of the period among them) and
// benefits, in both charging modes and for every number of months per notice.
#include "accountbook/core/account_statement.h"
#include "accountbook/core/overview_figures.h"
#include "bankexport/core/register_export.h"
#include "billing/charge_statements.h"
#include "debts/core/debt_statements.h"
#include "debts/core/paid_up_to.h"
#include "notices/core/notice_statements.h"
#include "platform/db/dataset.h"
#include "platform/db/session.h"
#include "platform/money/money.h"
#include "platform/settings/workstation_settings.h"
#include "shell/core/workstation.h"
#include "subscribers/core/subscriber_lookup.h"
#include "tariffs/core/tariff_change.h"
#include "tests/support/test_database.h"
#include "tools/sample_register/synthetic_register.h"

#include <QHash>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

using billing::ChargeStatements;
using billing::ChargingMode;
using money::Money;

Q_DECLARE_METATYPE(billing::ChargingMode)

namespace {

// An amount as a statement delivers it, to the kopeck. NULL or a fraction of a kopeck equals no
// amount a subscriber owes.
Money amountOf(const QVariant& v) {
    return db::exactMoney(v).value_or(Money::fromKopecks(std::numeric_limits<qint64>::min()));
}

// What every place must show for one subscriber.
struct Expected {
    Money debt;          // owed today: the debtors list
    Money priorDebt;     // xxx of the notice quantities
    Money amountDue;     // kopl
    Money periodCharges; // the charges of the current period: debt − dolg + summa
    Money monthlyCharge; // the charge of one month's notice
};

} // namespace

class TestChargeConsistency : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_s;
    QList<int> m_entrances;

    QHash<qint64, Expected> expected(ChargingMode mode, int months) {
        const db::Result r = m_s->read(
            QStringLiteral(
                "select id_abonenta, c.debt, c.prior_debt, c.amount_due, c.debt - d_abonenta.dolg + "
                "d_abonenta.summa, (select o.period_charge from korvel.charge(d_abonenta, 1, false) o)") +
            ChargeStatements::from(mode, months));
        QHash<qint64, Expected> e;
        for (int i = 0; i < r.rowCount(); ++i)
            e.insert(r.value(i, 0).toLongLong(),
                     {amountOf(r.value(i, 1)), amountOf(r.value(i, 2)), amountOf(r.value(i, 3)),
                      amountOf(r.value(i, 4)), amountOf(r.value(i, 5))});
        return e;
    }

    // Rows of a notice-quantity statement: xxx is the prior debt, kopl the amount due, koplsh
    // the amount due with the barcode's offset. Gives the number of rows that agree, -1 at the
    // first that does not.
    template <typename Rows>
    static int compareNoticeRows(const Rows& rows, int count, const QHash<qint64, Expected>& e,
                                 const char* where, bool withBarcode = true) {
        const Money offset = Money::fromKopecks(100000000000);
        for (int i = 0; i < count; ++i) {
            const qint64 account = rows.value(i, QStringLiteral("id_abonenta")).toLongLong();
            const Expected x = e.value(account);
            const QVariant xxx = rows.value(i, QStringLiteral("xxx")),
                           kopl = rows.value(i, QStringLiteral("kopl"));
            if (!e.contains(account) || amountOf(xxx) != x.priorDebt || amountOf(kopl) != x.amountDue ||
                (withBarcode && amountOf(rows.value(i, QStringLiteral("koplsh"))) != x.amountDue + offset)) {
                qWarning() << where << account << xxx << kopl << x.priorDebt.toString()
                           << x.amountDue.toString();
                return -1;
            }
        }
        return count;
    }

private slots:
    void initTestCase() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_s = m_db->connect();
        sample::SyntheticRegister::Options o;
        o.subscribers = 2000;
        sample::SyntheticRegister(*m_s).fill(o);
        // More apartments disconnected part of a month ago, and more paid ahead.
        m_s->exec("update korvel.abonenti set otkl = true, data_otkl = korvel.today() - 17 "
                  "where id_abonenta in (select id_abonenta from korvel.abonenti where not otkl "
                  "order by id_abonenta limit 40)");
        m_s->exec("update korvel.abonenti set summa = summa + 10000 where id_abonenta in "
                  "(select id_abonenta from korvel.abonenti order by id_abonenta desc limit 40)");
        // Days of earlier disconnections in the current period, some with a disconnection now.
        m_s->exec("update korvel.abonenti set d_otkl = 3 + id_abonenta % 40 where id_abonenta % 5 = 0");
        const db::Result r = m_s->read("select id_podezd from korvel.podezd order by id_podezd");
        for (int i = 0; i < r.rowCount(); ++i)
            m_entrances << r.value(i, 0).toInt();
        const auto count = [this](const char* sql) { return m_s->read(sql).scalar().toLongLong(); };
        QVERIFY(count("select count(*) from korvel.oplata") > 0);
        QVERIFY(count("select count(*) from korvel.abonenti where otkl") > 0);
        QVERIFY(count("select count(*) from korvel.abonenti where d_otkl > 0 and otkl") > 0);
        QVERIFY(count("select count(*) from korvel.abonenti where d_otkl > 0 and not otkl") > 0);
        QVERIFY(count("select count(*) from korvel.d_abonenta where znachl > 0") > 0);
        QVERIFY(count("select count(*) from korvel.d_abonenta where mesrab <> trunc(mesrab)") > 0);
    }
    void cleanupTestCase() {
        m_s.reset();
        m_db.reset();
    }

    void everyPlaceAgrees_data() {
        QTest::addColumn<ChargingMode>("mode");
        QTest::addColumn<int>("monthsIndex");
        for (ChargingMode mode : {ChargingMode::InAdvance, ChargingMode::InArrears})
            for (int index = 0; index < 4; ++index)
                QTest::addRow("%s, %d months", mode == ChargingMode::InAdvance ? "in advance" : "in arrears",
                              settings::WorkstationSettings::monthsForIndex(index))
                    << mode << index;
    }
    void everyPlaceAgrees() {
        QFETCH(ChargingMode, mode);
        QFETCH(int, monthsIndex);
        const int months = settings::WorkstationSettings::monthsForIndex(monthsIndex);
        const bool arrears = mode == ChargingMode::InArrears;
        const QHash<qint64, Expected> e = expected(mode, months);
        QCOMPARE(e.size(), 2000);

        // The quantities fit together: the notice's debt and charge make the amount due, and the
        // debt owed today is the notice's debt with, in arrears, the charge just made.
        for (auto it = e.begin(); it != e.end(); ++it)
            QVERIFY(arrears ? it->amountDue == it->debt : it->priorDebt == it->debt);

        // The main window, as its settings say: each entrance's list, and all subscribers.
        QTemporaryDir dir;
        shell::Workstation ws(m_db->connect(), dir.filePath("dat.ini"), dir.path());
        ws.settings().setMonthsIndex(monthsIndex);
        ws.settings().setCheckBox(64, arrears);
        ws.openLists();
        // Every seventh entrance's list, as the grid reads it.
        for (int i = 0; i < m_entrances.size(); i += 7) {
            const db::Result rows = m_s->read(ChargeStatements::subscriberList(ws.chargingMode(), months),
                                              {{QStringLiteral("id_podezd"), m_entrances.at(i)}});
            QCOMPARE(compareNoticeRows(rows, rows.rowCount(), e, "entrance list"), rows.rowCount());
        }
        // The grid itself, on the entrance of a subscriber chosen through the lists.
        const db::Result place = m_s->read(
            "select id_gorod, id_street, id_podezd from korvel.d_abonenta order by id_abonenta limit 1");
        QVERIFY(ws.cities().locate("id_gorod", place.value(0, 0)));
        QVERIFY(ws.streets().locate("id_street", place.value(0, 1)));
        QVERIFY(ws.entrances().locate("id_podezd", place.value(0, 2)));
        QVERIFY(ws.subscribers().rowCount() > 0);
        QCOMPARE(compareNoticeRows(ws.subscribers(), ws.subscribers().rowCount(), e, "main grid", false),
                 ws.subscribers().rowCount());
        // The list of every subscriber of the register, under the same settings.
        const db::Result all = m_s->read(ChargeStatements::allSubscribers(ws.chargingMode(), months));
        QCOMPARE(compareNoticeRows(all, all.rowCount(), e, "all subscribers", false), 2000);

        // The debtors list: everybody who owes today, with that debt.
        const db::Result debtors = m_s->read(debts::DebtorStatements::owing());
        int owing = 0;
        for (auto it = e.begin(); it != e.end(); ++it)
            owing += it->debt.kopecks() > 0 ? 1 : 0;
        QCOMPARE(debtors.rowCount(), owing);
        for (int i = 0; i < debtors.rowCount(); ++i)
            QCOMPARE(amountOf(debtors.value(i, "xxx")),
                     e.value(debtors.value(i, "id_abonenta").toLongLong()).debt);

        // The notices of the register (korvelctl notices), and the year notice's amount due.
        const db::Result notices = m_s->read(notices::NoticeStatements::wholeRegister(mode, months));
        QCOMPARE(compareNoticeRows(notices, notices.rowCount(), e, "notices"), 2000);
        const db::Result year = m_s->read(notices::NoticeStatements::year(mode, months));
        QCOMPARE(compareNoticeRows(year, year.rowCount(), e, "year notices", false), 2000);

        // The export for banks (korvelctl export).
        const auto exported = bankexport::RegisterExport::readSubscribers(*m_s, mode, months, std::nullopt);
        QCOMPARE(int(exported.size()), 2000);
        for (const bankexport::SubscriberRow& row : exported) {
            const Expected x = e.value(row.account);
            QVERIFY(row.amount && row.debt);
            QCOMPARE(*row.amount, x.amountDue);
            QCOMPARE(*row.debt, x.priorDebt);
        }

        // Paid-up-to (korvelctl paid-up-to) and the card, for every fiftieth subscriber.
        int sampled = 0;
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (it.key() % 50 != 0)
                continue;
            ++sampled;
            const auto status = debts::readDebtStatus(*m_s, it.key(), mode, months);
            QVERIFY(status);
            QCOMPARE(status->debt, it->priorDebt);
            const db::Result card =
                subscribers::SubscriberLookup::find(*m_s, QString::number(it.key()), arrears, months);
            QCOMPARE(card.rowCount(), 1);
            QCOMPARE(compareNoticeRows(card, 1, e, "card"), 1);

            // The account statement: its debt, its closing balance and its status figures, the
            // charges of its lines, and the months charged at a notice's charge for that many.
            const auto statement = accountbook::readAccountStatement(*m_s, it.key(), mode, months);
            QVERIFY(statement);
            QCOMPARE(statement->debt, it->debt);
            QCOMPARE(statement->lines.last().balance, it->debt);
            QCOMPARE(statement->status.debt, it->priorDebt);
            QCOMPARE(statement->monthlyCharge, it->monthlyCharge);
            Money charged, monthsCharged;
            int monthLines = 0;
            for (const accountbook::StatementLine& line : statement->lines) {
                charged += line.charged.value_or(Money());
                if (line.kind == accountbook::StatementLine::Kind::Charge) {
                    monthsCharged += *line.charged;
                    ++monthLines;
                }
            }
            QCOMPARE(charged, it->periodCharges);
            const db::Result whole = m_s->read(
                QStringLiteral(
                    "select c.period_charge, greatest(korvel.whole_months(d.data_zakld, korvel.today()), 0) "
                    "from "
                    "korvel.d_abonenta d cross join lateral korvel.charge(d, greatest(:n, 1), false) "
                    "c where d.id_abonenta = :id"),
                {{QStringLiteral("n"), monthLines}, {QStringLiteral("id"), it.key()}});
            // A month that charges nothing is no line.
            QCOMPARE(monthLines, it->monthlyCharge.isZero() ? 0 : whole.value(0, 1).toInt());
            QCOMPARE(monthsCharged, monthLines == 0 ? Money() : amountOf(whole.value(0, 0)));
        }
        QVERIFY(sampled >= 30);
    }

    // The overview's figures over months reaching back to the earliest period: what was charged
    // adds up to the charges of every current period, what was collected to the payments of those
    // months, and the debt by city and by street to the debt of everyone who owes.
    void overviewAgrees() {
        const QHash<qint64, Expected> e = expected(ChargingMode::InAdvance, 1);
        const int monthCount =
            m_s->read(
                   "select ((extract(year from korvel.today()) - extract(year from min(data_zakld))) * 12 + "
                   "extract(month from korvel.today()) - extract(month from min(data_zakld)))::integer + 1 "
                   "from korvel.abonenti")
                .scalar()
                .toInt();
        QVERIFY(monthCount > 1);
        const accountbook::OverviewFigures f = accountbook::readOverview(*m_s, std::nullopt, monthCount);

        Money periods, owed;
        qint64 debtors = 0;
        for (auto it = e.begin(); it != e.end(); ++it) {
            periods += it->periodCharges;
            if (it->debt.kopecks() > 0) {
                owed += it->debt;
                ++debtors;
            }
        }
        Money charged, collected;
        for (int m = 0; m < monthCount; ++m) {
            charged += f.chargedByMonth[m];
            collected += f.paidByMonth[m];
        }
        QVERIFY(!periods.isZero());
        QCOMPARE(charged, periods);
        QCOMPARE(collected, amountOf(m_s->read("select coalesce(sum(summa_platega), 0) from korvel.oplata "
                                               "where data_platega >= :since and data_platega < :until",
                                               {{QStringLiteral("since"), f.months.first()},
                                                {QStringLiteral("until"), f.months.last().addMonths(1)}})
                                         .scalar()));
        Money byCity, byStreet;
        qint64 cityDebtors = 0;
        for (const accountbook::DebtArea& a : f.debtByCity) {
            byCity += a.debt;
            cityDebtors += a.debtors;
        }
        for (const accountbook::DebtArea& a : f.debtByStreet)
            byStreet += a.debt;
        QCOMPARE(byCity, owed);
        QCOMPARE(byStreet, owed);
        QCOMPARE(cityDebtors, debtors);
    }

    // Last, as it changes the register: a change of the most common tariff closes its periods.
    // What they charged stays in the overview's months, every debt stays what it was, and each
    // closed subscriber's statement tells the closed period ending on the debt the current one
    // opens with.
    void historyKeepsWhatATariffChangeCloses() {
        const int tariff =
            m_s->read("select id_tarifa from korvel.abonenti group by 1 order by count(*) desc limit 1")
                .scalar()
                .toInt();
        const QHash<qint64, Expected> before = expected(ChargingMode::InAdvance, 1);
        const accountbook::OverviewFigures overviewBefore = accountbook::readOverview(*m_s, std::nullopt, 36);
        tariffs::TariffChangeRequest request;
        request.tariff = tariff;
        request.value = QStringLiteral("1000");
        const int closed = tariffs::TariffChange(*m_s).run(request).closed;
        QVERIFY(closed > 100);
        const accountbook::OverviewFigures overviewAfter = accountbook::readOverview(*m_s, std::nullopt, 36);
        QCOMPARE(overviewAfter.chargedByMonth, overviewBefore.chargedByMonth);
        QCOMPARE(overviewAfter.paidByMonth, overviewBefore.paidByMonth);

        const db::Result accounts = m_s->read(
            QStringLiteral("select id_abonenta from korvel.charge_history order by id_abonenta limit 40"));
        QCOMPARE(accounts.rowCount(), 40);
        const QHash<qint64, Expected> after = expected(ChargingMode::InAdvance, 1);
        for (int r = 0; r < accounts.rowCount(); ++r) {
            const qint64 account = accounts.value(r, 0).toLongLong();
            QCOMPARE(after[account].debt, before[account].debt);
            const auto s = accountbook::readAccountStatement(*m_s, account, ChargingMode::InAdvance, 1);
            QVERIFY(s);
            QCOMPARE(s->closed.size(), 1);
            const accountbook::ClosedPeriod& p = s->closed.first();
            Money balance = p.lines.first().balance;
            for (int i = 1; i + 1 < p.lines.size(); ++i)
                balance += p.lines[i].charged.value_or(Money()) - p.lines[i].paid.value_or(Money());
            QCOMPARE(p.lines.last().balance, balance);
            QCOMPARE(p.lines.last().balance, s->lines.first().balance);
            QCOMPARE(s->lines.last().balance, before[account].debt);
        }
    }
};

QTEST_GUILESS_MAIN(TestChargeConsistency)
#include "test_charge_consistency.moc"
