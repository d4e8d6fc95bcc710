// A subscriber's account statement.
#include "accountbook/core/account_statement.h"

#include "accountbook/core/payment_sources.h"
#include "platform/db/session.h"
#include "platform/db/stored_building.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace accountbook {

namespace {

// The subscriber, the months charged in the period, its disconnected days, and what the one
// charge definition, korvel.charge(), makes of them: the monthly charge is the charge of one
// month's notice, and the charges of the period are the debt less what was brought forward plus
// what was paid, to the kopeck the debt is rounded to. amount_due is what a notice asks for in the
// workstation's mode and months.
const QString kHead = QStringLiteral(
    "select d.fio, d.city, d.street, d.n_dom_s_literoy, d.korpus, d.nlk, d.data_zakld, d.dolg, d.summa, "
    "coalesce(d.znachl, 0) as znachl, korvel.today() as today, "
    "korvel.whole_months(d.data_zakld, korvel.today()) as months, "
    "korvel.period_otkl_days(d.data_zakld, d.d_otkl, d.otkl, d.data_otkl) as off_days, "
    "c.period_charge as monthly_charge, c.debt, c.debt - d.dolg + d.summa as charged, n.amount_due, "
    "(select h.started from korvel.charge_history_start h limit 1) as history_since "
    "from korvel.d_abonenta d cross join lateral korvel.charge(d, 1, false) c "
    "cross join lateral korvel.charge(d, :months, :in_arrears) n "
    "where d.id_abonenta = :id_abonenta");

// The months of the current period with its disconnected days (korvel.period_months).
const QString kMonths = QStringLiteral(
    "select m.* from korvel.d_abonenta d cross join lateral korvel.charge(d, 1, false) c "
    "cross join lateral korvel.period_months(d.data_zakld, korvel.today(), c.monthly_charge, d.d_otkl, "
    "case when d.otkl and d.data_otkl is not null then greatest(d.data_otkl, coalesce(d.data_zakld, "
    "d.data_otkl)) end) m where d.id_abonenta = :id_abonenta order by m.k");

// The closed periods of the account, oldest first.
const QString kClosed = QStringLiteral(
    "select id, period_start, period_end, closed_at, round(monthly_charge, 2) as monthly, "
    "coalesce(benefit, 0) as benefit, disconnected_days, round(charged, 2) as charged, debt_brought, paid, "
    "debt_closed from korvel.charge_history where id_abonenta = :id_abonenta order by closed_at, id");

// Their months, as for the current period: the days of the disconnection running at the close are
// dated, the earlier ones of the period are not.
const QString kClosedMonths = QStringLiteral(
    "select h.id, m.* from korvel.charge_history h cross join lateral korvel.period_months(h.period_start, "
    "h.period_end, h.monthly_charge, h.disconnected_days - case when h.disconnected_from is null then 0 else "
    "greatest(h.period_end - h.disconnected_from, 0) end, h.disconnected_from) m "
    "where h.id_abonenta = :id_abonenta order by h.closed_at, h.id, m.k");

const QString kPaymentColumns = QStringLiteral("data_platega, summa_platega, prizn, recorded_at");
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
    // No building ("-", empty or NULL) leaves the block out.
    if (const QString building =
            db::buildingText(r.value(0, QStringLiteral("korpus")), QStringLiteral("корп. "));
        !building.isEmpty())
        parts << building;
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

// The charges and disconnected days of a period's months (rows [from, to) of a
// korvel.period_months result) as lines; returns what they charge together.
money::Money appendMonths(QVector<StatementLine>& events, const db::Result& rows, int from, int to,
                          const QDate& periodStart, int earlierDays, int benefitPercent) {
    money::Money charged;
    money::Money chargedSoFar;
    money::Money offSoFar;
    const auto day = [](const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); };
    for (int r = from; r < to; ++r) {
        if (r == from) {
            offSoFar = moneyOf(rows, r, "off_before");
            if (earlierDays > 0 && !offSoFar.isZero()) {
                StatementLine line;
                line.kind = StatementLine::Kind::Disconnection;
                line.date = periodStart;
                line.text =
                    QStringLiteral("Отключение ранее в периоде: %1 дн. не начисляется").arg(earlierDays);
                line.charged = -offSoFar;
                events.append(line);
                charged -= offSoFar;
            }
        }
        const QDate monthStart = rows.value(r, QStringLiteral("month_start")).toDate();
        const QDate spanEnd = rows.value(r, QStringLiteral("span_end")).toDate();
        if (rows.value(r, QStringLiteral("accrued")).toBool()) {
            const money::Money cumulative = moneyOf(rows, r, "cumulative");
            StatementLine line;
            line.kind = StatementLine::Kind::Charge;
            line.date = spanEnd;
            line.text = QStringLiteral("Начисление за ") + monthText(monthStart);
            if (benefitPercent != 0)
                line.text += QStringLiteral(" (льгота %1%)").arg(benefitPercent);
            line.charged = cumulative - chargedSoFar;
            chargedSoFar = cumulative;
            charged += *line.charged;
            // A month that charges nothing (a fee of 0, a full benefit) is no line.
            if (!line.charged->isZero())
                events.append(line);
        }
        const int offDays = rows.value(r, QStringLiteral("off_days")).toInt();
        const money::Money offCumulative = moneyOf(rows, r, "off_cumulative");
        if (offDays > 0) {
            StatementLine line;
            line.kind = StatementLine::Kind::Disconnection;
            line.date = spanEnd;
            line.text = QStringLiteral("Отключение с %1 по %2: %3 дн. не начисляется")
                            .arg(day(spanEnd.addDays(-offDays)), day(spanEnd.addDays(-1)))
                            .arg(offDays);
            line.charged = -(offCumulative - offSoFar);
            charged += *line.charged;
            events.append(line);
        }
        offSoFar = offCumulative;
    }
    return charged;
}

// Sorts the events of a period by their days (on one day the charge first) and runs the balance
// through them from the opening line.
void runBalance(QVector<StatementLine>& out, const StatementLine& opening, QVector<StatementLine> events) {
    std::stable_sort(events.begin(), events.end(), [](const StatementLine& a, const StatementLine& b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.kind == StatementLine::Kind::Charge && b.kind != StatementLine::Kind::Charge;
    });
    out.append(opening);
    money::Money balance = opening.balance;
    for (StatementLine& line : events) {
        if (line.charged)
            balance += *line.charged;
        if (line.paid)
            balance -= *line.paid;
        line.balance = balance;
        out.append(line);
    }
}

// A line for what the charges of the months shown leave out of what the period charged: the
// rounding of the disconnected days, or days beyond the months charged.
void appendRemainder(QVector<StatementLine>& events, money::Money remainder, const QDate& day) {
    if (remainder.isZero())
        return;
    StatementLine line;
    line.kind = StatementLine::Kind::Disconnection;
    line.date = day;
    line.text = QStringLiteral("Округление начислений");
    line.charged = remainder;
    events.append(line);
}

// The paid sum of a period is kept beside the payments; what it holds beyond the payments found
// (a write-off entered as paid, a payment deleted without lowering the sum) or lacks is shown as
// one line, so that the period ends on the debt as it is charged.
void appendPaidDifference(QVector<StatementLine>& events, money::Money difference) {
    if (difference.isZero())
        return;
    StatementLine line;
    line.kind = StatementLine::Kind::WriteOff;
    line.text = difference.isNegative() ? QStringLiteral("Поправка: платежи, не учтенные в сумме оплат")
                                        : QStringLiteral("Списание: учтено в сумме оплат без платежа");
    line.paid = difference;
    events.append(line);
}

StatementLine paymentLine(const QDate& date, money::Money amount, const QString& place,
                          const QString& archive) {
    StatementLine line;
    line.kind = StatementLine::Kind::Payment;
    line.date = date;
    line.text = placeText(place, archive);
    line.paid = amount;
    line.place = place;
    line.archive = archive;
    return line;
}

QString dayText(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString amountText(const money::Money& m) {
    return m.toLocaleString(QLocale(QLocale::Russian, QLocale::Russia));
}

// The figures of the head, each under the name of what it is.
QVector<StatementFigure> figuresOf(const AccountStatement& s, billing::ChargingMode mode, int months,
                                   int monthsCharged) {
    QVector<StatementFigure> out;
    const bool arrears = mode == billing::ChargingMode::InArrears;
    const QString noTariff = QStringLiteral("нет тарифа");
    if (s.debt) {
        const QString text = s.debt->isNegative() ? amountText(*s.debt) + QStringLiteral(" (переплата ") +
                                                        amountText(-*s.debt) + QLatin1Char(')')
                                                  : amountText(*s.debt);
        out.append({QStringLiteral("Долг на ") + dayText(s.today), s.debt, text});
    } else {
        out.append({QStringLiteral("Долг на ") + dayText(s.today), std::nullopt, noTariff});
    }
    const QString period = arrears ? QStringLiteral("за %1 мес. истекшего периода").arg(months)
                                   : QStringLiteral("за %1 мес. вперед").arg(months);
    const QString dueLabel = QStringLiteral("К оплате по квитанции (") + period + QLatin1Char(')');
    if (!s.amountDue)
        out.append({dueLabel, std::nullopt, noTariff});
    else if (!s.amountDue->isNegative())
        out.append({dueLabel, s.amountDue, amountText(*s.amountDue)});
    else // a credit: nothing to pay, the months ahead are paid
        out.append({dueLabel, money::Money(), QStringLiteral("0,00 (оплачено вперед)")});
    out.append({QStringLiteral("Начисляется в месяц"), s.monthlyCharge,
                s.monthlyCharge ? amountText(*s.monthlyCharge) : noTariff});
    // The debt status figures: in arrears, the debt before the months a notice bills, once that
    // many months have been charged (before, the figure would take off charges never made).
    if (s.debt && arrears && monthsCharged >= months)
        out.append({QStringLiteral("Долг без начислений за последние %1 мес.").arg(months), s.status.debt,
                    amountText(s.status.debt)});
    if (s.paidUpTo.date.isValid() && s.monthlyCharge && monthsCharged >= (arrears ? months : 0))
        out.append({QStringLiteral("Оплачено по"), std::nullopt, dayText(s.paidUpTo.date)});
    return out;
}

struct PaymentRow {
    QDate date;
    money::Money amount;
    QString place;
    QString archive;
    QDateTime recordedAt; // invalid: recorded before the charge history began
};

} // namespace

QString monthText(const QDate& day) {
    static const char* const names[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                        "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    return QString::fromUtf8(names[day.month() - 1]) + QLatin1Char(' ') + QString::number(day.year());
}

std::optional<AccountStatement> readAccountStatement(db::Session& session, qint64 account,
                                                     billing::ChargingMode mode, int months) {
    const db::Params byAccount{{QStringLiteral("id_abonenta"), account}};
    const db::Result head =
        session.read(kHead, {{QStringLiteral("id_abonenta"), account},
                             {QStringLiteral("months"), months},
                             {QStringLiteral("in_arrears"), mode == billing::ChargingMode::InArrears}});
    if (head.rowCount() == 0)
        return std::nullopt;

    AccountStatement s;
    s.account = account;
    s.fio = head.value(0, QStringLiteral("fio")).toString();
    s.address = addressOf(head);
    s.periodStart = head.value(0, QStringLiteral("data_zakld")).toDate();
    s.today = head.value(0, QStringLiteral("today")).toDate();
    s.historySince = head.value(0, QStringLiteral("history_since")).toDate();
    s.monthlyCharge = optionalMoney(head, 0, "monthly_charge");
    s.benefitPercent = head.value(0, QStringLiteral("znachl")).toInt();
    s.disconnectedDays = head.value(0, QStringLiteral("off_days")).toInt();
    s.debt = optionalMoney(head, 0, "debt");
    s.amountDue = optionalMoney(head, 0, "amount_due");
    const int monthsCharged = head.value(0, QStringLiteral("months")).toInt();
    const std::optional<money::Money> charged = optionalMoney(head, 0, "charged");
    const money::Money summa = moneyOf(head, 0, "summa");

    // The closed periods and their months.
    struct Closed {
        qint64 id;
        QDateTime closedAt;
        ClosedPeriod period;
        money::Money brought, charged, paid, carried;
        int earlierDays;
        QVector<StatementLine> events;
        money::Money paidFound;
    };
    QVector<Closed> closed;
    const db::Result closedRows = session.read(kClosed, byAccount);
    for (int r = 0; r < closedRows.rowCount(); ++r) {
        Closed c;
        c.id = closedRows.value(r, QStringLiteral("id")).toLongLong();
        c.closedAt = closedRows.value(r, QStringLiteral("closed_at")).toDateTime();
        c.period.start = closedRows.value(r, QStringLiteral("period_start")).toDate();
        c.period.end = closedRows.value(r, QStringLiteral("period_end")).toDate();
        c.period.monthlyCharge = optionalMoney(closedRows, r, "monthly");
        c.period.benefitPercent = closedRows.value(r, QStringLiteral("benefit")).toInt();
        c.brought = moneyOf(closedRows, r, "debt_brought");
        c.charged = moneyOf(closedRows, r, "charged");
        c.paid = moneyOf(closedRows, r, "paid");
        c.carried = moneyOf(closedRows, r, "debt_closed");
        c.earlierDays = closedRows.value(r, QStringLiteral("disconnected_days")).toInt();
        closed.append(c);
    }
    const db::Result closedMonths = session.read(kClosedMonths, byAccount);
    for (Closed& c : closed) {
        int from = 0;
        while (from < closedMonths.rowCount() && closedMonths.value(from, 0).toLongLong() != c.id)
            ++from;
        int to = from;
        while (to < closedMonths.rowCount() && closedMonths.value(to, 0).toLongLong() == c.id)
            ++to;
        int running = 0;
        for (int r = from; r < to; ++r)
            running += closedMonths.value(r, QStringLiteral("off_days")).toInt();
        const money::Money shown = appendMonths(c.events, closedMonths, from, to, c.period.start,
                                                c.earlierDays - running, c.period.benefitPercent);
        appendRemainder(c.events, c.charged - shown, c.period.end);
    }

    // The current period's months.
    QVector<StatementLine> events;
    const db::Result monthRows = session.read(kMonths, byAccount);
    int running = 0;
    for (int r = 0; r < monthRows.rowCount(); ++r)
        running += monthRows.value(r, QStringLiteral("off_days")).toInt();
    const money::Money shown = appendMonths(events, monthRows, 0, int(monthRows.rowCount()), s.periodStart,
                                            s.disconnectedDays - running, s.benefitPercent);
    if (charged)
        appendRemainder(events, *charged - shown, s.today);

    // Every payment goes to the period that was current when it was recorded: after the last
    // close, the current one; else the first period closed after it. The periods before the
    // first close began before the history did, at no known moment: their payments (and those
    // recorded before the history began) go by their dates, into that period if dated within it,
    // else among the earlier payments.
    const QVector<PaymentTable> tables = paymentTables(session);
    const db::Result payments = session.read(
        QStringLiteral("select * from (") + paymentsUnion(tables, kPaymentColumns, kPaymentCondition) +
            QStringLiteral(") p order by data_platega desc, archive desc"),
        byAccount);
    money::Money paidInPeriod;
    for (int r = 0; r < payments.rowCount(); ++r) {
        PaymentRow p;
        p.date = payments.value(r, QStringLiteral("data_platega")).toDate();
        p.amount = moneyOf(payments, r, "summa_platega");
        p.place = payments.value(r, QStringLiteral("prizn")).toString();
        p.archive = payments.value(r, QStringLiteral("archive")).toString();
        p.recordedAt = payments.value(r, QStringLiteral("recorded_at")).toDateTime();
        // The period by the moment of recording: closed.size() for the current one.
        qsizetype index = 0;
        if (p.recordedAt.isValid()) {
            index = closed.size();
            for (qsizetype i = 0; i < closed.size(); ++i)
                if (p.recordedAt <= closed[i].closedAt) {
                    index = i;
                    break;
                }
        }
        Closed* into = nullptr;
        bool current = false;
        if (index > 0 && index == closed.size()) {
            current = true;
        } else if (index > 0) {
            into = &closed[index];
        } else {
            const QDate start = closed.isEmpty() ? s.periodStart : closed.first().period.start;
            const bool dated = !start.isValid() || p.date >= start;
            if (closed.isEmpty())
                current = dated;
            else if (dated)
                into = &closed.first();
        }
        if (into) {
            into->events.append(paymentLine(p.date, p.amount, p.place, p.archive));
            into->paidFound += p.amount;
        } else if (current) {
            events.append(paymentLine(p.date, p.amount, p.place, p.archive));
            paidInPeriod += p.amount;
        } else {
            s.earlier.append({p.date, p.amount, p.place, p.archive});
        }
    }

    for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
        Closed& c = *it;
        appendPaidDifference(c.events, c.paid - c.paidFound);
        StatementLine opening;
        opening.kind = StatementLine::Kind::Opening;
        opening.date = c.period.start;
        opening.text = QStringLiteral("Долг на начало периода начислений");
        opening.balance = c.brought;
        runBalance(c.period.lines, opening, c.events);
        // What the close carried forward differs from the balance where a credit paid months
        // ahead: the months paid for move the next period's start.
        const money::Money balance = c.period.lines.last().balance;
        if (c.carried != balance) {
            StatementLine line;
            line.kind = StatementLine::Kind::WriteOff;
            line.date = c.period.end;
            line.text = QStringLiteral("Переплата зачтена за месяцы вперед");
            line.paid = balance - c.carried;
            line.balance = c.carried;
            c.period.lines.append(line);
        }
        StatementLine closing;
        closing.kind = StatementLine::Kind::Closing;
        closing.date = c.period.end;
        closing.text = QStringLiteral("Долг перенесен в следующий период ") + dayText(c.period.end);
        closing.balance = c.carried;
        c.period.lines.append(closing);
        s.closed.append(c.period);
    }

    appendPaidDifference(events, summa - paidInPeriod);
    StatementLine opening;
    opening.kind = StatementLine::Kind::Opening;
    opening.date = s.periodStart;
    opening.text = QStringLiteral("Долг на начало периода начислений");
    opening.balance = moneyOf(head, 0, "dolg");
    runBalance(s.lines, opening, events);

    StatementLine closing;
    closing.kind = StatementLine::Kind::Closing;
    closing.date = s.today;
    closing.text = QStringLiteral("Долг на ") + dayText(s.today);
    closing.balance = s.lines.last().balance;
    s.lines.append(closing);

    if (const auto status = debts::readDebtStatus(session, account, mode, months)) {
        s.status = *status;
        s.paidUpTo = status->paidUpTo(s.today);
    }
    s.figures = figuresOf(s, mode, months, monthsCharged);
    return s;
}

} // namespace accountbook
