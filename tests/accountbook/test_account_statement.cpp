// The account statement against the one charge definition: payments in the register and in
// archives, disconnections, a benefit, a period closed by a tariff change, both charging modes;
// and korvelctl statement.
#include "accountbook/core/account_statement.h"
#include "accountbook/core/overview_figures.h"
#include "billing/clock.h"
#include "payments/core/payment_archiver.h"
#include "payments/core/payment_recorder.h"
#include "platform/db/session.h"
#include "subscribers/core/subscriber_store.h"
#include "tariffs/core/tariff_change.h"
#include "tests/platform/report/pdf_tools.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using accountbook::StatementLine;
using billing::ChargingMode;
using money::Money;
using namespace testsupport::literals;

Q_DECLARE_METATYPE(ChargingMode)

namespace {

const QDate kToday(2026, 3, 15);

struct Paid {
    QDate date;
    Money amount;
};

// "2025-07-01=200;2025-09-15=400,50"
QList<Paid> paymentList(const QString& text) {
    QList<Paid> out;
    for (const QString& item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('='));
        out.append({QDate::fromString(parts[0], Qt::ISODate), *Money::parse(parts[1])});
    }
    return out;
}

} // namespace

class TestAccountStatement : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<billing::Clock::Pin> m_pin;

    Money chargedDebt(qint64 account) {
        const db::Result r = m_session->exec(
            QStringLiteral(
                "select c.debt from korvel.d_abonenta d cross join lateral korvel.charge(d, 1, false) c "
                "where d.id_abonenta = :id"),
            {{QStringLiteral("id"), account}});
        return *r.money(0, 0);
    }

    // Every payment row of the account in the register and in every archive.
    qint64 paymentRows(qint64 account) {
        QStringList parts{QStringLiteral("select 1 from korvel.oplata where id_abonenta = :id")};
        const db::Result archives = m_session->exec(QStringLiteral("select imy from korvel.spisarh"));
        for (int r = 0; r < archives.rowCount(); ++r)
            parts << QStringLiteral("select 1 from korvel.oplata%1 where id_abonenta = :id")
                         .arg(archives.text(r, 0));
        return m_session
            ->exec(
                QStringLiteral("select count(*) from (%1) p").arg(parts.join(QStringLiteral(" union all "))),
                {{QStringLiteral("id"), account}})
            .scalar()
            .toLongLong();
    }

    // A change of the subscriber saved as the card saves it, on the server's date `day` (the
    // session's date is as it was afterwards).
    void saveCard(qint64 account, const QDate& day, const subscribers::SubscriberValues& changes) {
        const QDate was = billing::Clock::serverToday(*m_session);
        billing::Clock::pinServerDate(*m_session, day);
        billing::Clock::Pin pin(day);
        const db::Result r =
            m_session->exec(QStringLiteral("select * from korvel.abonenti where id_abonenta = :id"),
                            {{QStringLiteral("id"), account}});
        subscribers::SubscriberValues read;
        for (int c = 0; c < r.columnCount(); ++c)
            read.insert(r.columnName(c), r.value(0, c));
        subscribers::SubscriberValues values = read;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            values.insert(it.key(), it.value());
        QCOMPARE(subscribers::SubscriberStore(*m_session).modify(account, values, read),
                 subscribers::SubscriberStore::Outcome::Stored);
        billing::Clock::pinServerDate(*m_session, was);
    }

    // The lines as "date|text|charged|paid|balance".
    static QStringList printed(const QVector<StatementLine>& lines) {
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        const auto amount = [&](const std::optional<Money>& m) {
            return m ? m->toLocaleString(russian) : QString();
        };
        QStringList out;
        for (const StatementLine& line : lines)
            out << QStringList{line.date.toString(QStringLiteral("dd.MM.yyyy")), line.text,
                               amount(line.charged), amount(line.paid), accountbook::balanceText(line)}
                       .join(QLatin1Char('|'));
        return out;
    }

private slots:
    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_session = m_db->connect();
        billing::Clock::pinServerDate(*m_session, kToday);
        m_pin = std::make_unique<billing::Clock::Pin>(kToday);
    }
    void cleanup() {
        m_pin.reset();
        m_session.reset();
        m_db.reset();
    }

    void closingBalanceIsTheChargedDebt_data() {
        QTest::addColumn<Money>("tariff");
        QTest::addColumn<int>("benefit");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<Money>("dolg");
        QTest::addColumn<QDate>("disconnectedOn"); // invalid: connected
        QTest::addColumn<int>("earlierOffDays");
        QTest::addColumn<QString>("archived"); // archived on the first of November 2025
        QTest::addColumn<QString>("inRegister");
        QTest::addColumn<Money>("summaBeyondPayments"); // entered by hand: a write-off
        QTest::addColumn<bool>("tariffChange");         // the period is closed today, then:
        QTest::addColumn<QString>("afterClose");
        QTest::addColumn<ChargingMode>("mode");
        QTest::addColumn<int>("months");  // charge lines
        QTest::addColumn<int>("earlier"); // payments of earlier periods

        QTest::newRow("register payments, in advance")
            << 300.0_rub << 0 << QDate(2025, 12, 10) << 150.0_rub << QDate() << 0 << QString()
            << "2026-01-05=300;2026-02-20=250" << 0.0_rub << false << QString() << ChargingMode::InAdvance
            << 3 << 0;
        QTest::newRow("archive and register, a payment before the period, in arrears")
            << 250.0_rub << 20 << QDate(2025, 6, 1) << 0.0_rub << QDate() << 0
            << "2025-05-20=100;2025-07-01=200;2025-09-15=400"
            << "2026-01-10=200" << 0.0_rub << false << QString() << ChargingMode::InArrears << 9 << 1;
        QTest::newRow("disconnected now after earlier days, benefit on an uneven fee")
            << 333.33_rub << 15 << QDate(2025, 10, 20) << 0.0_rub << QDate(2026, 2, 1) << 10 << QString()
            << "2025-11-20=500" << 0.0_rub << false << QString() << ChargingMode::InAdvance << 4 << 0;
        QTest::newRow("disconnected before the period began")
            << 300.0_rub << 0 << QDate(2026, 1, 15) << 40.0_rub << QDate(2025, 12, 1) << 0 << QString()
            << QString() << 0.0_rub << false << QString() << ChargingMode::InArrears << 2 << 0;
        QTest::newRow("two years with a credit brought forward")
            << 199.99_rub << 33 << QDate(2024, 3, 15) << -100.0_rub << QDate() << 0 << "2024-04-01=1000"
            << "2026-03-15=99.99" << 0.0_rub << false << QString() << ChargingMode::InAdvance << 24 << 0;
        QTest::newRow("sum of payments raised by hand")
            << 300.0_rub << 0 << QDate(2026, 1, 15) << 0.0_rub << QDate() << 0 << QString()
            << "2026-02-01=300" << 200.0_rub << false << QString() << ChargingMode::InAdvance << 2 << 0;
        QTest::newRow("payment deleted without lowering the sum is not counted twice")
            << 300.0_rub << 0 << QDate(2026, 1, 15) << 0.0_rub << QDate() << 0 << QString()
            << "2026-02-01=300" << -300.0_rub << false << QString() << ChargingMode::InArrears << 2 << 0;
        QTest::newRow("period closed by a tariff change")
            << 300.0_rub << 10 << QDate(2025, 9, 1) << 50.0_rub << QDate() << 0 << "2025-10-01=270"
            << "2026-02-01=270;2026-03-01=100" << 0.0_rub << true << "2026-03-15=120"
            << ChargingMode::InArrears << 0 << 0;
    }

    void closingBalanceIsTheChargedDebt() {
        QFETCH(Money, tariff);
        QFETCH(int, benefit);
        QFETCH(QDate, start);
        QFETCH(Money, dolg);
        QFETCH(QDate, disconnectedOn);
        QFETCH(int, earlierOffDays);
        QFETCH(QString, archived);
        QFETCH(QString, inRegister);
        QFETCH(Money, summaBeyondPayments);
        QFETCH(bool, tariffChange);
        QFETCH(QString, afterClose);
        QFETCH(ChargingMode, mode);
        QFETCH(int, months);
        QFETCH(int, earlier);

        testsupport::Fixture fx(*m_session);
        testsupport::Fixture::Place place = fx.place(tariff);
        place.benefit = fx.benefit(benefit);
        testsupport::Fixture::Subscriber s = testsupport::Fixture::subscriberIn(place);
        s.chargeStart = start;
        s.dolg = dolg;
        s.disconnected = disconnectedOn.isValid();
        s.disconnectedOn = disconnectedOn;
        s.earlierDisconnectedDays = earlierOffDays;
        // summa holds the payments of the period (the register's rows since the start)
        Money inPeriod;
        for (const Paid& p : paymentList(archived) + paymentList(inRegister))
            if (p.date >= start)
                inPeriod += p.amount;
        s.summa = inPeriod + summaBeyondPayments;
        const qint64 account = fx.subscriber(s);
        // An account of its own next door: its payments must stay out of this statement.
        testsupport::Fixture::Subscriber other = testsupport::Fixture::subscriberIn(place);
        other.apartment = 2;
        other.chargeStart = start;
        const qint64 neighbour = fx.subscriber(other);
        fx.payment(neighbour, QDate(2025, 12, 1), 777_rub);

        for (const Paid& p : paymentList(archived))
            fx.payment(account, p.date, p.amount, QStringLiteral("Банк"));
        if (!archived.isEmpty()) {
            payments::PaymentArchiver(*m_session).archive(QDate(2025, 11, 1));
            // As an archive an older workstation made: without the time of recording.
            m_session->exec(QStringLiteral("alter table korvel.oplata11_2025 drop column recorded_at"));
        }
        for (const Paid& p : paymentList(inRegister))
            fx.payment(account, p.date, p.amount);
        if (tariffChange) {
            tariffs::TariffChangeRequest request;
            request.tariff = place.tariff;
            request.value = QStringLiteral("320");
            QCOMPARE(tariffs::TariffChange(*m_session).run(request).closed, 2);
            for (const Paid& p : paymentList(afterClose)) {
                fx.payment(account, p.date, p.amount);
                m_session->exec(
                    QStringLiteral("update korvel.abonenti set summa = summa + :a where id_abonenta = :id"),
                    db::Params{{QStringLiteral("a"), QVariant::fromValue(p.amount)},
                               {QStringLiteral("id"), account}});
            }
        }

        const auto statement = accountbook::readAccountStatement(*m_session, account, mode, 3);
        QVERIFY(statement);
        const QVector<StatementLine>& lines = statement->lines;
        QCOMPARE(lines.first().kind, StatementLine::Kind::Opening);
        QCOMPARE(lines.last().kind, StatementLine::Kind::Closing);
        QCOMPARE(lines.last().balance, chargedDebt(account));

        // Every line moves the balance by what it shows.
        Money balance = lines.first().balance;
        int charges = 0, inPeriodRows = 0;
        Money writeOff;
        for (int i = 1; i + 1 < lines.size(); ++i) {
            balance += lines[i].charged.value_or(Money()) - lines[i].paid.value_or(Money());
            QCOMPARE(lines[i].balance, balance);
            if (i > 1 && lines[i].date.isValid() && lines[i - 1].date.isValid())
                QVERIFY2(lines[i - 1].date <= lines[i].date, qPrintable(lines[i].text));
            charges += lines[i].kind == StatementLine::Kind::Charge;
            inPeriodRows += lines[i].kind == StatementLine::Kind::Payment;
            if (lines[i].kind == StatementLine::Kind::WriteOff)
                writeOff = *lines[i].paid;
        }
        QCOMPARE(lines.last().balance, balance);
        QCOMPARE(charges, months);
        // The days of a disconnection running in the period come off the months they fall in, each
        // line dated at the end of its days, not all at once today.
        if (disconnectedOn.isValid() && disconnectedOn > start) {
            int dated = 0;
            for (const StatementLine& line : lines)
                if (line.kind == StatementLine::Kind::Disconnection &&
                    line.text.startsWith(QStringLiteral("Отключение с"))) {
                    ++dated;
                    QVERIFY2(line.date > disconnectedOn && line.date <= kToday, qPrintable(line.text));
                    QVERIFY(line.charged->isNegative());
                }
            QCOMPARE(dated, 2); // February and the first half of March
        }
        QCOMPARE(writeOff, summaBeyondPayments);
        QCOMPARE(int(statement->earlier.size()), earlier);
        // A closed period is told from the charge history, each month charged, ending on the
        // debt it carried forward, which opens the current period.
        QCOMPARE(statement->closed.size(), tariffChange ? 1 : 0);
        int closedPayments = 0;
        for (const accountbook::ClosedPeriod& period : statement->closed) {
            Money b = period.lines.first().balance;
            int closedCharges = 0;
            for (int i = 1; i + 1 < period.lines.size(); ++i) {
                b += period.lines[i].charged.value_or(Money()) - period.lines[i].paid.value_or(Money());
                QCOMPARE(period.lines[i].balance, b);
                closedCharges += period.lines[i].kind == StatementLine::Kind::Charge;
                closedPayments += period.lines[i].kind == StatementLine::Kind::Payment;
                QVERIFY2(period.lines[i].kind != StatementLine::Kind::WriteOff,
                         qPrintable(period.lines[i].text));
            }
            QCOMPARE(period.lines.last().balance, b);
            QCOMPARE(period.lines.last().balance, lines.first().balance);
            QCOMPARE(closedCharges, 6); // September 2025 to February 2026
        }
        // Each payment of the account is shown once: in the period, in a closed one or before.
        QCOMPARE(qint64(inPeriodRows + closedPayments + earlier), paymentRows(account));
        // The status figures are those of the debt status window.
        const auto status = debts::readDebtStatus(*m_session, account, mode, 3);
        QCOMPARE(statement->status.debt, status->debt);
        QCOMPARE(statement->paidUpTo.date, status->paidUpTo(kToday).date);
    }

    // Every figure of the head is named, what is owed today comes first, and what the notice asks
    // for is there; a figure that would take off charges never made is left out.
    void figuresAreNamed_data() {
        QTest::addColumn<ChargingMode>("mode");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<Money>("summa");

        const struct {
            const char* name;
            QDate start;
            Money summa;
        } accounts[] = {{"new", kToday, 0_rub},
                        {"owes", QDate(2025, 11, 15), 300_rub},
                        {"in credit", QDate(2026, 1, 15), 650_rub},
                        {"paid ahead", QDate(2026, 6, 15), 0_rub}};
        for (const auto& a : accounts) {
            QTest::addRow("in advance 1, %s", a.name) << ChargingMode::InAdvance << 1 << a.start << a.summa;
            QTest::addRow("in arrears 3, %s", a.name) << ChargingMode::InArrears << 3 << a.start << a.summa;
        }
    }
    void figuresAreNamed() {
        QFETCH(ChargingMode, mode);
        QFETCH(int, months);
        QFETCH(QDate, start);
        QFETCH(Money, summa);
        testsupport::Fixture fx(*m_session);
        const testsupport::Fixture::Place place = fx.place(300_rub);
        testsupport::Fixture::Subscriber sub = testsupport::Fixture::subscriberIn(place);
        sub.chargeStart = start;
        sub.summa = summa;
        const qint64 account = fx.subscriber(sub);

        const auto s = accountbook::readAccountStatement(*m_session, account, mode, months);
        QVERIFY(s);
        QVERIFY(s->figures.size() >= 3);
        QCOMPARE(s->figures.first().label, QStringLiteral("Долг на 15.03.2026"));
        QCOMPARE(s->figures.first().amount, std::optional<Money>(chargedDebt(account)));
        for (const accountbook::StatementFigure& f : s->figures) {
            // A name that says what it is, never a bare "Долг".
            QVERIFY2(f.label.size() > 5 && f.label != QStringLiteral("Долг"), qPrintable(f.label));
            QVERIFY2(!f.text.isEmpty(), qPrintable(f.label));
        }
        const db::Result due =
            m_session->exec(QStringLiteral("select c.amount_due from korvel.d_abonenta d cross join lateral "
                                           "korvel.charge(d, :n, :arrears) c where d.id_abonenta = :id"),
                            {{QStringLiteral("n"), months},
                             {QStringLiteral("arrears"), mode == ChargingMode::InArrears},
                             {QStringLiteral("id"), account}});
        const Money amountDue = *due.money(0, 0);
        QVERIFY(s->figures[1].label.startsWith(QStringLiteral("К оплате по квитанции")));
        QCOMPARE(*s->figures[1].amount, amountDue.isNegative() ? Money() : amountDue);
        // Nothing to pay is "0,00"; only a credit is the months paid ahead.
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        if (amountDue.isZero() || amountDue.isNegative())
            QCOMPARE(
                s->figures[1].text,
                amountDue.isZero()
                    ? QStringLiteral("0,00")
                    : QStringLiteral("0,00 (оплачено вперед %1)").arg((-amountDue).toLocaleString(russian)));
        // A sum to pay names the months' charge it holds, never more than the sum itself.
        if (!amountDue.isZero() && !amountDue.isNegative()) {
            const Money period = 300_rub * months;
            QCOMPARE(s->figures[1].text,
                     QStringLiteral("%1 (в т. ч. за %2 мес. %3 %4)")
                         .arg(amountDue.toLocaleString(russian))
                         .arg(months)
                         .arg(mode == ChargingMode::InArrears ? QStringLiteral("истекшего периода")
                                                              : QStringLiteral("вперед"))
                         .arg(std::min(period, amountDue).toLocaleString(russian)));
        }
        // The paid-up-to date is the debt status window's, by the same function, and none for a
        // subscriber whose months a notice bills in arrears have not been charged yet.
        const auto status = debts::readDebtStatus(*m_session, account, mode, months);
        const debts::PaidUpTo paid = status->paidUpTo(kToday);
        bool paidShown = false;
        for (const accountbook::StatementFigure& f : s->figures)
            if (f.label == QStringLiteral("Оплачено по")) {
                paidShown = true;
                QCOMPARE(f.text, paid.date.toString(QStringLiteral("dd.MM.yyyy")));
            }
        QCOMPARE(paidShown, paid.date.isValid());
        if (mode == ChargingMode::InArrears && start >= kToday)
            QVERIFY(!paid.date.isValid());
        // In arrears the debt status figure (the debt less the months a notice bills) appears under
        // its own name, and only once that many months have been charged.
        bool statusShown = false;
        for (const accountbook::StatementFigure& f : s->figures)
            if (f.label.startsWith(QStringLiteral("Долг без начислений"))) {
                statusShown = true;
                QCOMPARE(*f.amount, s->status.debt);
            }
        QCOMPARE(statusShown, mode == ChargingMode::InArrears && QDate(2025, 11, 15) == start);
    }

    // A payment counts in the period that was current when it was recorded: one dated before a
    // close but recorded after it is the new period's, one recorded before a close today is the
    // closed period's. Each is listed once and no correction line explains it away.
    void paymentsGoToThePeriodTheyWereRecordedIn_data() {
        QTest::addColumn<bool>("payFirst");
        QTest::addColumn<QDate>("paymentDate");
        QTest::addRow("period closed today, then a payment dated three days earlier")
            << false << kToday.addDays(-3);
        QTest::addRow("a payment today, then the tariff change today") << true << kToday;
    }
    void paymentsGoToThePeriodTheyWereRecordedIn() {
        QFETCH(bool, payFirst);
        QFETCH(QDate, paymentDate);
        testsupport::Fixture fx(*m_session);
        const testsupport::Fixture::Place place = fx.place(450_rub);
        testsupport::Fixture::Subscriber sub = testsupport::Fixture::subscriberIn(place);
        sub.chargeStart = QDate(2025, 12, 15);
        const qint64 account = fx.subscriber(sub);
        const auto pay = [&] {
            payments::PaymentRecorder(*m_session)
                .recordPayment(account, paymentDate, 450_rub, QStringLiteral("Банк"));
        };
        const auto change = [&] {
            tariffs::TariffChangeRequest request;
            request.tariff = place.tariff;
            request.value = QStringLiteral("500");
            QCOMPARE(tariffs::TariffChange(*m_session).run(request).closed, 1);
        };
        if (payFirst) {
            pay();
            change();
        } else {
            change();
            pay();
        }

        const auto s = accountbook::readAccountStatement(*m_session, account, ChargingMode::InAdvance, 1);
        QVERIFY(s);
        QCOMPARE(s->closed.size(), 1);
        QVector<StatementLine> all = s->lines;
        for (const accountbook::ClosedPeriod& p : s->closed)
            all += p.lines;
        int payments = 0;
        for (const StatementLine& line : all) {
            QVERIFY2(line.kind != StatementLine::Kind::WriteOff, qPrintable(line.text));
            payments += line.kind == StatementLine::Kind::Payment;
        }
        QCOMPARE(payments, 1);
        QVERIFY(s->earlier.isEmpty());
        QCOMPARE(s->lines.last().balance, chargedDebt(account));
        // The closed period charged December to February, less the payment recorded in it.
        QCOMPARE(s->closed.first().lines.last().balance, payFirst ? 900_rub : 1350_rub);
    }

    // The current period is its journal laid out: each event once, on its day, typed corrections
    // with their old and new values, the days of a disconnection in the months they fell in, and
    // no line that is not an event (no rounding, no write-off); it ends on the debt.
    void journalIsLaidOut_data() {
        QTest::addColumn<QString>("story");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("payment dated before the charging start")
            << "early payment"
            << QStringList{"10.02.2026|Долг на начало периода начислений|||0,00",
                           "10.02.2026|Оплата (Офис), платеж от 01.02.2026||300,00|-300,00",
                           "10.03.2026|Начисление за февраль 2026|300,00||0,00",
                           "15.03.2026|Долг на 15.03.2026|||0,00"};
        QTest::newRow("debt typed over after a close")
            << "typed debt"
            << QStringList{
                   "15.03.2026|Долг на начало периода начислений|||900,00",
                   "15.03.2026|Исправлен долг на начало периода: было 900,00, стало 700,00|-200,00||700,00",
                   "15.03.2026|Долг на 15.03.2026|||700,00"};
        QTest::newRow("finished disconnection")
            << "reconnected"
            << QStringList{
                   "15.12.2025|Долг на начало периода начислений|||0,00",
                   "15.01.2026|Начисление за декабрь 2025|300,00||300,00",
                   "20.01.2026|Отключение с 20.01.2026|||300,00",
                   "04.02.2026|Отключение с 20.01.2026 по 03.02.2026: 15 дн. не начисляется|-150,00||150,00",
                   "04.02.2026|Подключение 04.02.2026|||150,00",
                   "15.02.2026|Начисление за январь 2026|300,00||450,00",
                   "15.03.2026|Начисление за февраль 2026|300,00||750,00",
                   "15.03.2026|Долг на 15.03.2026|||750,00"};
        QTest::newRow("disconnected longer than the months charged")
            << "long disconnection"
            << QStringList{
                   "10.01.2026|Долг на начало периода начислений|||0,00",
                   "10.02.2026|Начисление за январь 2026|300,00||300,00",
                   "10.02.2026|Отключение с 10.01.2026 по 09.02.2026: 31 дн. не начисляется|-310,00||-10,00",
                   "10.03.2026|Начисление за февраль 2026|300,00||290,00",
                   "10.03.2026|Отключение с 10.02.2026 по 09.03.2026: 28 дн. не начисляется|-280,00||10,00",
                   "15.03.2026|Отключение с 10.03.2026 по 14.03.2026: 5 дн. не начисляется|-10,00||0,00",
                   "15.03.2026|Долг на 15.03.2026|||0,00"};
        QTest::newRow("no tariff") << "no tariff"
                                   << QStringList{"15.01.2026|Долг на начало периода начислений|||0,00",
                                                  "01.02.2026|Оплата (Офис)||100,00|",
                                                  "15.03.2026|Долг на 15.03.2026|||нет тарифа"};
        QTest::newRow("no benefit") << "no benefit"
                                    << QStringList{"15.01.2026|Долг на начало периода начислений|||0,00",
                                                   "01.02.2026|Оплата (Офис)||100,00|",
                                                   "15.03.2026|Долг на 15.03.2026|||нет льготы"};
    }
    void journalIsLaidOut() {
        QFETCH(QString, story);
        QFETCH(QStringList, expected);
        testsupport::Fixture fx(*m_session);
        const testsupport::Fixture::Place place = fx.place(300_rub);
        testsupport::Fixture::Subscriber sub = testsupport::Fixture::subscriberIn(place);
        sub.chargeStart = QDate(2025, 12, 15);
        if (story == QLatin1String("early payment"))
            sub.chargeStart = QDate(2026, 2, 10);
        if (story == QLatin1String("long disconnection")) {
            sub.chargeStart = QDate(2026, 1, 10);
            sub.disconnected = true;
            sub.disconnectedOn = QDate(2026, 1, 5);
        }
        if (story.startsWith(QLatin1String("no ")))
            sub.chargeStart = QDate(2026, 1, 15);
        const qint64 account = fx.subscriber(sub);
        payments::PaymentRecorder recorder(*m_session);
        if (story == QLatin1String("early payment")) {
            recorder.recordPayment(account, QDate(2026, 2, 1), 300_rub, QStringLiteral("Офис"));
        } else if (story == QLatin1String("typed debt")) {
            tariffs::TariffChangeRequest request;
            request.tariff = place.tariff;
            request.value = QStringLiteral("300");
            QCOMPARE(tariffs::TariffChange(*m_session).run(request).closed, 1);
            saveCard(account, kToday, {{QStringLiteral("dolg"), QStringLiteral("700.00")}});
        } else if (story == QLatin1String("reconnected")) {
            saveCard(account, QDate(2026, 1, 20),
                     {{QStringLiteral("otkl"), true}, {QStringLiteral("data_otkl"), QDate(2026, 1, 20)}});
            saveCard(account, QDate(2026, 2, 4), {{QStringLiteral("otkl"), false}});
        } else if (story.startsWith(QLatin1String("no "))) {
            recorder.recordPayment(account, QDate(2026, 2, 1), 100_rub, QStringLiteral("Офис"));
            m_session->exec(QStringLiteral("update korvel.abonenti set %1 = null where id_abonenta = :id")
                                .arg(story == QLatin1String("no tariff") ? QStringLiteral("id_tarifa")
                                                                         : QStringLiteral("id_lgoti")),
                            {{QStringLiteral("id"), account}});
        }
        QCOMPARE(testsupport::journalDifferences(*m_session), QString());

        for (const ChargingMode mode : {ChargingMode::InAdvance, ChargingMode::InArrears}) {
            const auto s = accountbook::readAccountStatement(*m_session, account, mode, 1);
            QVERIFY(s);
            QCOMPARE(printed(s->lines), expected);
            QVERIFY(s->earlier.isEmpty());
            if (s->debt) {
                QCOMPARE(s->lines.last().balance, chargedDebt(account));
                continue;
            }
            // Without a tariff or benefit no figure of the head is a sum, and none says 0,00.
            const QString missing = story == QLatin1String("no tariff") ? QStringLiteral("нет тарифа")
                                                                        : QStringLiteral("нет льготы");
            QCOMPARE(s->figures.first().text, missing);
            QCOMPARE(s->figures[1].text, missing);
            QCOMPARE(s->status.missing, missing);
            QVERIFY(!s->paidUpTo.date.isValid());
        }
    }

    // A subscriber's half year as a table of events, each on its day with "today" pinned there:
    // after every step the journal adds up to the register, every line the statement dated
    // before the step's day is as it was (past lines never move), and so is every month of the
    // overview (of the subscriber's own city) before the last step's month, read anew and as kept
    // alike; at the end the statement and the overview's months are the ones written out by hand
    // below and korvelctl check finds nothing.
    void timeline() {
        enum Kind { Pay, Disconnect, Reconnect, Archive, TariffChange, TypeDebt, Look };
        const struct {
            QDate day;
            Kind kind;
            Money amount;
        } events[] = {
            {QDate(2026, 7, 1), Pay, 300_rub},      {QDate(2026, 7, 20), Disconnect, {}},
            {QDate(2026, 7, 25), Look, {}},         {QDate(2026, 8, 4), Reconnect, {}},
            {QDate(2026, 8, 15), Pay, 500_rub},     {QDate(2026, 9, 1), Archive, {}},
            {QDate(2026, 9, 10), TariffChange, {}}, {QDate(2026, 10, 5), TypeDebt, 0_rub},
            {QDate(2026, 11, 10), Pay, 320_rub},    {QDate(2026, 12, 14), Look, {}},
        };
        const QDate registered(2026, 6, 10);
        billing::Clock::pinServerDate(*m_session, registered);
        testsupport::Fixture fx(*m_session);
        const testsupport::Fixture::Place place = fx.place(300_rub);
        testsupport::Fixture::Subscriber sub = testsupport::Fixture::subscriberIn(place);
        sub.chargeStart = registered;
        const qint64 account = fx.subscriber(sub);

        // The lines dated before the day, as printed (a payment archived since names its archive).
        const auto before = [](const QVector<StatementLine>& lines, const QDate& day) {
            QVector<StatementLine> kept;
            for (StatementLine line : lines)
                if (line.date < day && line.kind != StatementLine::Kind::Closing) {
                    if (!line.archive.isEmpty())
                        line.text.chop(QStringLiteral(", архив ").size() + line.archive.size());
                    kept << line;
                }
            return printed(kept);
        };
        QStringList past; // of the current period, before the last step's day
        QDate lastDay = registered;
        // The overview's months from June to the month of the day, read anew and as kept.
        const auto overview = [&](const QDate& day, accountbook::DebtsTaken taken) {
            const int months = (day.year() - 2026) * 12 + day.month() - 6 + 1;
            return accountbook::readOverview(*m_session, place.city, months, taken);
        };
        QVector<Money> charged; // the overview's months charged after the last step
        for (const auto& e : events) {
            billing::Clock::pinServerDate(*m_session, e.day);
            billing::Clock::Pin pin(e.day);
            switch (e.kind) {
            case Pay:
                payments::PaymentRecorder(*m_session)
                    .recordPayment(account, e.day, e.amount, QStringLiteral("Офис"));
                break;
            case Disconnect:
                saveCard(account, e.day,
                         {{QStringLiteral("otkl"), true}, {QStringLiteral("data_otkl"), e.day}});
                break;
            case Reconnect:
                saveCard(account, e.day, {{QStringLiteral("otkl"), false}});
                break;
            case Archive:
                payments::PaymentArchiver(*m_session).archive(e.day);
                break;
            case TariffChange: {
                tariffs::TariffChangeRequest request;
                request.tariff = place.tariff;
                request.value = QStringLiteral("320");
                QCOMPARE(tariffs::TariffChange(*m_session).run(request).closed, 1);
                break;
            }
            case TypeDebt:
                saveCard(account, e.day, {{QStringLiteral("dolg"), QStringLiteral("0.00")}});
                break;
            case Look:
                break;
            }
            QCOMPARE(testsupport::journalDifferences(*m_session), QString());
            const auto s = accountbook::readAccountStatement(*m_session, account, ChargingMode::InAdvance, 1);
            QVERIFY(s);
            QCOMPARE(s->lines.last().balance, chargedDebt(account));
            // After the close the lines of the period it closed are the closed period's.
            const QVector<StatementLine>& samePeriod =
                e.kind == TariffChange ? s->closed.first().lines : s->lines;
            QCOMPARE(before(samePeriod, lastDay), past);
            past = before(s->lines, e.day);

            // What the overview counted for the months before the last step's month stays.
            const accountbook::OverviewFigures kept = overview(e.day, accountbook::DebtsTaken::Kept);
            const accountbook::OverviewFigures now = overview(e.day, accountbook::DebtsTaken::Now);
            QCOMPARE(now.months.first(), QDate(2026, 6, 1));
            QCOMPARE(kept.chargedByMonth, now.chargedByMonth);
            const int settled = (lastDay.year() - 2026) * 12 + lastDay.month() - 6;
            QCOMPARE(now.chargedByMonth.mid(0, settled), charged.mid(0, settled));
            charged = now.chargedByMonth;
            lastDay = e.day;

            if (e.day != QDate(2026, 12, 14))
                continue;
            QCOMPARE(printed(s->lines),
                     (QStringList{
                         "10.09.2026|Долг на начало периода начислений|||-50,00",
                         "05.10.2026|Исправлен долг на начало периода: было -50,00, стало 0,00|50,00||0,00",
                         "10.10.2026|Начисление за сентябрь 2026|320,00||320,00",
                         "10.11.2026|Начисление за октябрь 2026|320,00||640,00",
                         "10.11.2026|Оплата (Офис)||320,00|320,00",
                         "10.12.2026|Начисление за ноябрь 2026|320,00||640,00",
                         "14.12.2026|Долг на 14.12.2026|||640,00"}));
            QCOMPARE(s->closed.size(), 1);
            QCOMPARE(printed(s->closed.first().lines),
                     (QStringList{"10.06.2026|Долг на начало периода начислений|||0,00",
                                  "01.07.2026|Оплата (Офис), архив 9_2026||300,00|-300,00",
                                  "10.07.2026|Начисление за июнь 2026|300,00||0,00",
                                  "20.07.2026|Отключение с 20.07.2026|||0,00",
                                  "04.08.2026|Отключение с 20.07.2026 по 03.08.2026: 15 дн. не "
                                  "начисляется|-150,00||-150,00",
                                  "04.08.2026|Подключение 04.08.2026|||-150,00",
                                  "10.08.2026|Начисление за июль 2026|300,00||150,00",
                                  "15.08.2026|Оплата (Офис), архив 9_2026||500,00|-350,00",
                                  "10.09.2026|Начисление за август 2026|300,00||-50,00",
                                  "10.09.2026|Долг перенесен в следующий период 10.09.2026|||-50,00"}));
            QVERIFY(s->earlier.isEmpty());

            // The months as charged day by day, June to December. July: 300 on the 10th, less 11
            // days off by the 31st (190,00); August: 300 on the 10th, less the 4 days off to the
            // 3rd (260,00); September: 300 on the 10th, when the period closed; from then 320 on
            // each 10th. The typed debt charges nothing.
            QCOMPARE(charged, (QVector<Money>{0_rub, 190_rub, 260_rub, 300_rub, 320_rub, 320_rub, 320_rub}));
            QCOMPARE(now.paidByMonth,
                     (QVector<Money>{0_rub, 300_rub, 500_rub, 0_rub, 0_rub, 320_rub, 0_rub}));
        }
        testsupport::KorvelctlOptions options;
        options.environment.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c korvel.today=2026-12-14"));
        const auto check = testsupport::korvelctl(
            {QStringLiteral("check"), QStringLiteral("--database"), m_db->name()}, options);
        QVERIFY2(check.status == 0, qPrintable(check.output()));
    }

    void unknownAccountHasNoStatement() {
        QVERIFY(!accountbook::readAccountStatement(*m_session, 987654321, ChargingMode::InAdvance, 1));
    }

    // korvelctl statement writes the PDF for its owner only and replaces an earlier file whole.
    void korvelctlWritesThePdf() {
        testsupport::Fixture fx(*m_session);
        const testsupport::Fixture::Place place = fx.place(300_rub);
        testsupport::Fixture::Subscriber s = testsupport::Fixture::subscriberIn(place);
        s.chargeStart = QDate(2026, 1, 1);
        s.summa = 100_rub;
        const qint64 account = fx.subscriber(s);
        fx.payment(account, QDate(2026, 2, 3), 100_rub);
        // The period closed today: its heading, with the monthly charge, is printed whole.
        tariffs::TariffChangeRequest change;
        change.tariff = place.tariff;
        change.value = QStringLiteral("320");
        QCOMPARE(tariffs::TariffChange(*m_session).run(change).closed, 1);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("выписка.pdf"));
        {
            QFile old(out);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
            QVERIFY(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        }
        testsupport::KorvelctlOptions options;
        options.environment.insert(QStringLiteral("PGOPTIONS"),
                                   QStringLiteral("-c korvel.today=") + kToday.toString(Qt::ISODate));
        const auto run = testsupport::korvelctl({QStringLiteral("statement"), QStringLiteral("--database"),
                                                 m_db->name(), QStringLiteral("--account"),
                                                 QString::number(account), QStringLiteral("--pdf"), out},
                                                options);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(run.out.startsWith(QStringLiteral("Долг на 15.03.2026: 500,00\n")),
                 qPrintable(run.output()));
        QVERIFY2(run.out.contains(QStringLiteral("К оплате по квитанции")), qPrintable(run.output()));
        QFile pdf(out);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QCOMPARE(pdf.permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // The template's heading and lines: two months charged, the payment, the debt.
        const QString printed = pdftools::text(out).simplified();
        for (const char* expected :
             {"Выписка по лицевому счёту", "ИВАНОВ И.И.", "Начисление за январь 2026",
              "Начисление за февраль 2026", "Оплата (Офис)", "Долг на 15.03.2026", "500,00",
              "Закрытый период с 01.01.2026 по 15.03.2026, начислялось в месяц 300,00"})
            QVERIFY2(printed.contains(QString::fromUtf8(expected)), qPrintable(printed));

        const auto unknown = testsupport::korvelctl(
            {QStringLiteral("statement"), QStringLiteral("--database"), m_db->name(),
             QStringLiteral("--account"), QStringLiteral("987654321"), QStringLiteral("--pdf"), out},
            options);
        QVERIFY(unknown.status > 0);
        const auto noPdf = testsupport::korvelctl(
            {QStringLiteral("statement"), QStringLiteral("--account"), QString::number(account)}, options);
        QVERIFY(noPdf.status > 0);
    }
};

QTEST_GUILESS_MAIN(TestAccountStatement)
#include "test_account_statement.moc"
