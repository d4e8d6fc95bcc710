// A subscriber's account statement.
#include "accountbook/core/account_statement.h"

#include "accountbook/core/payment_sources.h"
#include "platform/db/session.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace accountbook {

namespace {

// The subscriber, the months charged in the period, its disconnected days, and what the one
// charge definition, korvel.charge(), makes of them: the monthly charge is the charge of one
// month's notice, and the charges of the period are the debt less what was brought forward plus
// what was paid, to the kopeck the debt is rounded to.
const QString kHead = QStringLiteral(
    "select d.fio, d.city, d.street, d.n_dom_s_literoy, d.korpus, d.nlk, d.data_zakld, d.dolg, d.summa, "
    "coalesce(d.znachl, 0) as znachl, korvel.today() as today, "
    "korvel.whole_months(d.data_zakld, korvel.today()) as months, "
    "korvel.period_otkl_days(d.data_zakld, d.d_otkl, d.otkl, d.data_otkl) as off_days, "
    "c.period_charge as monthly_charge, c.debt, c.debt - d.dolg + d.summa as charged "
    "from korvel.d_abonenta d cross join lateral korvel.charge(d, 1, false) c "
    "where d.id_abonenta = :id_abonenta");

// The months charged so far, each with the charges up to and including it: the charge of a
// notice for that many months as korvel.charge() rounds it, so that the months' charges add up to
// the kopeck to what the months cost together.
const QString kMonths = QStringLiteral(
    "select k, (d.data_zakld + make_interval(months => k - 1))::date as month_start, "
    "(d.data_zakld + make_interval(months => k))::date as accrued, c.period_charge as cumulative "
    "from korvel.d_abonenta d "
    "cross join generate_series(1, korvel.whole_months(d.data_zakld, korvel.today())) k "
    "cross join lateral korvel.charge(d, k, false) c "
    "where d.id_abonenta = :id_abonenta and c.period_charge is not null "
    "order by k");

const QString kPaymentColumns = QStringLiteral("data_platega, summa_platega, prizn");
const QString kPaymentCondition = QStringLiteral("id_abonenta = :id_abonenta");

money::Money moneyOf(const db::Result& r, int row, const char* column) {
    return r.money(row, r.columnIndex(QString::fromLatin1(column))).value_or(money::Money());
}

std::optional<money::Money> optionalMoney(const db::Result& r, int row, const char* column) {
    return r.money(row, r.columnIndex(QString::fromLatin1(column)));
}

QString addressOf(const db::Result& r) {
    QStringList parts;
    const auto add = [&](const char* column, const QString& prefix) {
        const QString v = r.value(0, QString::fromLatin1(column)).toString().trimmed();
        if (!v.isEmpty())
            parts << prefix + v;
    };
    add("city", QStringLiteral("г. "));
    add("street", QStringLiteral("ул. "));
    add("n_dom_s_literoy", QStringLiteral("д. "));
    add("korpus", QStringLiteral("корп. "));
    add("nlk", QStringLiteral("кв. "));
    return parts.join(QStringLiteral(", "));
}

QString placeText(const QString& place, const QString& archive) {
    QString text = QStringLiteral("Оплата");
    if (!place.trimmed().isEmpty())
        text += QStringLiteral(" (") + place.trimmed() + QLatin1Char(')');
    if (!archive.isEmpty())
        text += QStringLiteral(", архив ") + archive;
    return text;
}

} // namespace

QString monthText(const QDate& day) {
    static const char* const names[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                        "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    return QString::fromUtf8(names[day.month() - 1]) + QLatin1Char(' ') + QString::number(day.year());
}

std::optional<AccountStatement> readAccountStatement(db::Session& session, qint64 account,
                                                     billing::ChargingMode mode, int months) {
    const db::Params byAccount{{QStringLiteral("id_abonenta"), account}};
    const db::Result head = session.read(kHead, byAccount);
    if (head.rowCount() == 0)
        return std::nullopt;

    AccountStatement s;
    s.account = account;
    s.fio = head.value(0, QStringLiteral("fio")).toString();
    s.address = addressOf(head);
    s.periodStart = head.value(0, QStringLiteral("data_zakld")).toDate();
    s.today = head.value(0, QStringLiteral("today")).toDate();
    s.monthlyCharge = optionalMoney(head, 0, "monthly_charge");
    s.benefitPercent = head.value(0, QStringLiteral("znachl")).toInt();
    s.disconnectedDays = head.value(0, QStringLiteral("off_days")).toInt();
    s.debt = optionalMoney(head, 0, "debt");
    const std::optional<money::Money> charged = optionalMoney(head, 0, "charged");
    const money::Money summa = moneyOf(head, 0, "summa");

    StatementLine opening;
    opening.kind = StatementLine::Kind::Opening;
    opening.date = s.periodStart;
    opening.text = QStringLiteral("Долг на начало периода начислений");
    opening.balance = moneyOf(head, 0, "dolg");
    s.lines.append(opening);

    // The events of the period in the order of their days: a month's charge on the day it
    // accrues, a payment on its day; on one day the charge comes first.
    QVector<StatementLine> events;
    money::Money chargedSoFar;
    const db::Result monthRows = session.read(kMonths, byAccount);
    for (int r = 0; r < monthRows.rowCount(); ++r) {
        const money::Money cumulative = moneyOf(monthRows, r, "cumulative");
        StatementLine line;
        line.kind = StatementLine::Kind::Charge;
        line.date = monthRows.value(r, QStringLiteral("accrued")).toDate();
        line.text = QStringLiteral("Начисление за ") +
                    monthText(monthRows.value(r, QStringLiteral("month_start")).toDate());
        if (s.benefitPercent != 0)
            line.text += QStringLiteral(" (льгота %1%)").arg(s.benefitPercent);
        line.charged = cumulative - chargedSoFar;
        chargedSoFar = cumulative;
        events.append(line);
    }

    const QVector<PaymentTable> tables = paymentTables(session);
    const db::Result payments = session.read(
        QStringLiteral("select * from (") + paymentsUnion(tables, kPaymentColumns, kPaymentCondition) +
            QStringLiteral(") p order by data_platega desc, archive desc"),
        byAccount);
    money::Money paidInPeriod;
    for (int r = 0; r < payments.rowCount(); ++r) {
        const QDate date = payments.value(r, QStringLiteral("data_platega")).toDate();
        const money::Money amount = moneyOf(payments, r, "summa_platega");
        const QString place = payments.value(r, QStringLiteral("prizn")).toString();
        const QString archive = payments.value(r, QStringLiteral("archive")).toString();
        if (s.periodStart.isValid() && date < s.periodStart) {
            s.earlier.append({date, amount, place, archive});
            continue;
        }
        StatementLine line;
        line.kind = StatementLine::Kind::Payment;
        line.date = date;
        line.text = placeText(place, archive);
        line.paid = amount;
        line.place = place;
        line.archive = archive;
        events.append(line);
        paidInPeriod += amount;
    }
    std::stable_sort(events.begin(), events.end(), [](const StatementLine& a, const StatementLine& b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.kind == StatementLine::Kind::Charge && b.kind != StatementLine::Kind::Charge;
    });

    // The disconnected days (and no more than the months charged) come off the charges; what
    // rounding the months one by one left over goes with them.
    if (charged && !(*charged - chargedSoFar).isZero()) {
        StatementLine line;
        line.kind = StatementLine::Kind::Disconnection;
        line.date = s.today;
        line.text = s.disconnectedDays > 0
                        ? QStringLiteral("Отключение: %1 дн. не начисляется").arg(s.disconnectedDays)
                        : QStringLiteral("Округление начислений");
        line.charged = *charged - chargedSoFar;
        events.append(line);
    }
    // The paid sum of the period is kept beside the payments; what it holds beyond the payments
    // found (a write-off entered as paid, a payment deleted without lowering the sum) or lacks is
    // shown as one line, so that the statement ends on the debt as it is charged.
    if (!(summa - paidInPeriod).isZero()) {
        StatementLine line;
        line.kind = StatementLine::Kind::WriteOff;
        line.text = (summa - paidInPeriod).isNegative()
                        ? QStringLiteral("Поправка: платежи, не учтенные в сумме оплат")
                        : QStringLiteral("Списание: учтено в сумме оплат без платежа");
        line.paid = summa - paidInPeriod;
        events.append(line);
    }

    money::Money balance = opening.balance;
    for (StatementLine& line : events) {
        if (line.charged)
            balance += *line.charged;
        if (line.paid)
            balance -= *line.paid;
        line.balance = balance;
        s.lines.append(line);
    }

    StatementLine closing;
    closing.kind = StatementLine::Kind::Closing;
    closing.date = s.today;
    closing.text = QStringLiteral("Долг на ") + s.today.toString(QStringLiteral("dd.MM.yyyy"));
    closing.balance = balance;
    s.lines.append(closing);

    if (const auto status = debts::readDebtStatus(session, account, mode, months)) {
        s.status = *status;
        s.paidUpTo = status->paidUpTo(s.today);
    }
    return s;
}

} // namespace accountbook
