// A subscriber's account statement: the account journal laid out period by period.
#include "accountbook/core/account_statement.h"

#include "accountbook/core/payment_sources.h"
#include "platform/db/session.h"
#include "platform/db/stored_building.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace accountbook {

namespace {

// The subscriber, the months charged in the period, its disconnected days, and what the one
// charge definition, korvel.charge(), makes of them: the charges of the period are the debt less
// what was brought forward plus what was paid, to the kopeck the debt is rounded to. amount_due
// is what a notice asks for in the workstation's mode and months, period_amount the months of it
// that notice bills. monthly_units is the monthly charge in ten-thousandths of a rouble (exact:
// a fee in kopecks less a benefit in whole percent).
const QString kHead = QStringLiteral(
    "select d.fio, d.city, d.street, d.n_dom_s_literoy, d.korpus, d.nlk, d.data_zakld, d.dolg, d.summa, "
    "coalesce(d.znachl, 0) as znachl, d.znachenie is null as no_tariff, d.znachl is null as no_benefit, "
    "korvel.today() as today, korvel.whole_months(d.data_zakld, korvel.today()) as months, "
    "korvel.period_otkl_days(d.data_zakld, d.d_otkl, d.otkl, d.data_otkl) as off_days, "
    "case when d.otkl and d.data_otkl is not null then greatest(d.data_otkl, coalesce(d.data_zakld, "
    "d.data_otkl)) end as off_from, "
    "c.period_charge as monthly_charge, round(c.monthly_charge * 10000) as monthly_units, c.debt, "
    "c.debt - d.dolg + d.summa as charged, n.amount_due, n.period_charge as period_amount, "
    "(select h.started from korvel.charge_history_start h limit 1) as history_since "
    "from korvel.d_abonenta d cross join lateral korvel.charge(d, 1, false) c "
    "cross join lateral korvel.charge(d, :months, :in_arrears) n "
    "where d.id_abonenta = :id_abonenta");

// The closed periods of the account, oldest first.
const QString kClosed = QStringLiteral(
    "select id, period_start, period_end, closed_at, round(monthly_charge, 2) as monthly, "
    "round(monthly_charge * 10000) as monthly_units, coalesce(months, 0) as months, coalesce(benefit, 0) as "
    "benefit, disconnected_days, disconnected_from, round(charged, 2) as charged, debt_brought, paid, "
    "debt_closed from korvel.charge_history where id_abonenta = :id_abonenta order by closed_at, id");

// The account's journal, oldest first, with the balance columns each row set (has_*: the row
// set that column).
const QString kJournal = QStringLiteral(
    "select j.id, j.kind, j.event_date, j.recorded_at, j.history_id, j.amount, "
    "j.after -> 'summa' is not null as has_summa, cast(j.before ->> 'summa' as numeric) as summa_was, "
    "cast(j.after ->> 'summa' as numeric) as summa_now, "
    "j.after -> 'summa2' is not null as has_summa2, cast(j.before ->> 'summa2' as numeric) as summa2_was, "
    "cast(j.after ->> 'summa2' as numeric) as summa2_now, "
    "j.after -> 'dolg' is not null as has_dolg, cast(j.before ->> 'dolg' as numeric) as dolg_was, "
    "cast(j.after ->> 'dolg' as numeric) as dolg_now, "
    "j.after -> 'd_otkl' is not null as has_days, coalesce(cast(j.before ->> 'd_otkl' as integer), 0) as "
    "days_was, coalesce(cast(j.after ->> 'd_otkl' as integer), 0) as days_now, "
    "j.after -> 'data_zakld' is not null as has_start, cast(j.before ->> 'data_zakld' as date) as start_was, "
    "cast(j.after ->> 'data_zakld' as date) as start_now "
    "from korvel.account_journal j where j.id_abonenta = :id_abonenta order by j.id");

const QString kPaymentColumns = QStringLiteral("data_platega, summa_platega, prizn, recorded_at");
const QString kPaymentCondition = QStringLiteral("id_abonenta = :id_abonenta");

money::Money moneyOf(const db::Result& r, int row, const char* column) {
    return r.money(row, r.columnIndex(QString::fromLatin1(column))).value_or(money::Money());
}

std::optional<money::Money> optionalMoney(const db::Result& r, int row, const char* column) {
    return r.money(row, r.columnIndex(QString::fromLatin1(column)));
}

std::optional<qint64> optionalInteger(const db::Result& r, int row, const char* column) {
    const QVariant v = r.value(row, QString::fromLatin1(column));
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

QString dayText(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString amountText(const money::Money& m) {
    return m.toLocaleString(QLocale(QLocale::Russian, QLocale::Russia));
}

QString amountText(const std::optional<money::Money>& m) {
    return m ? amountText(*m) : QStringLiteral("нет");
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

// num / den (den > 0) rounded to the nearest whole number, halves away from zero, as the server
// rounds numeric values.
qint64 roundedQuotient(__int128 num, __int128 den) {
    const bool negative = num < 0;
    const __int128 a = negative ? -num : num;
    const __int128 q = (2 * a + den) / (2 * den);
    return qint64(negative ? -q : q);
}

// One row of the account journal.
struct JournalRow {
    qint64 id = 0;
    QString kind;
    QDate date;
    QDateTime recordedAt;
    std::optional<qint64> historyId;
    std::optional<money::Money> amount; // a payment's or write-off's
    bool setsSumma = false, setsSumma2 = false, setsDolg = false, setsDays = false, setsStart = false;
    std::optional<money::Money> summaWas, summaNow, summa2Was, summa2Now, dolgWas, dolgNow;
    int daysWas = 0, daysNow = 0;
    QDate startWas, startNow;

    // A row that begins a charging period: the balances it set are the period's opening ones.
    bool opensPeriod() const {
        return kind == QLatin1String("opening") || kind == QLatin1String("adoption") ||
               kind == QLatin1String("period_closed");
    }
};

QVector<JournalRow> readJournal(db::Session& session, const db::Params& byAccount) {
    QVector<JournalRow> out;
    const db::Result r = session.read(kJournal, byAccount);
    for (int i = 0; i < r.rowCount(); ++i) {
        JournalRow j;
        j.id = r.value(i, QStringLiteral("id")).toLongLong();
        j.kind = r.value(i, QStringLiteral("kind")).toString();
        j.date = r.value(i, QStringLiteral("event_date")).toDate();
        j.recordedAt = r.value(i, QStringLiteral("recorded_at")).toDateTime();
        j.historyId = optionalInteger(r, i, "history_id");
        j.amount = optionalMoney(r, i, "amount");
        j.setsSumma = r.value(i, QStringLiteral("has_summa")).toBool();
        j.setsSumma2 = r.value(i, QStringLiteral("has_summa2")).toBool();
        j.setsDolg = r.value(i, QStringLiteral("has_dolg")).toBool();
        j.setsDays = r.value(i, QStringLiteral("has_days")).toBool();
        j.setsStart = r.value(i, QStringLiteral("has_start")).toBool();
        j.summaWas = optionalMoney(r, i, "summa_was");
        j.summaNow = optionalMoney(r, i, "summa_now");
        j.summa2Was = optionalMoney(r, i, "summa2_was");
        j.summa2Now = optionalMoney(r, i, "summa2_now");
        j.dolgWas = optionalMoney(r, i, "dolg_was");
        j.dolgNow = optionalMoney(r, i, "dolg_now");
        j.daysWas = r.value(i, QStringLiteral("days_was")).toInt();
        j.daysNow = r.value(i, QStringLiteral("days_now")).toInt();
        j.startWas = r.value(i, QStringLiteral("start_was")).toDate();
        j.startNow = r.value(i, QStringLiteral("start_now")).toDate();
        out.append(j);
    }
    return out;
}

struct PaymentRow {
    QDate date;
    money::Money amount;
    QString place;
    QString archive;
    QDateTime recordedAt; // invalid: recorded before the charge history began
};

// What one charging period is made of, from the register (the current period) or the charge
// history (a closed one), with its journal rows.
struct PeriodFacts {
    QDate start;                         // invalid when the period had no start
    QDate end;                           // today, or the day it was closed
    int months = 0;                      // whole months charged
    std::optional<qint64> monthlyUnits;  // the monthly charge in 1/10000 rouble; none: no tariff
    int benefitPercent = 0;              //
    int offDays = 0;                     // every day the charges left out
    QDate offFrom;                       // a disconnection running to the end, from that day
    std::optional<money::Money> charged; // what the period charged, to the kopeck
    money::Money dolg;                   // the debt brought in, with every correction typed in it
    money::Money paid;                   // the paid sum of the period (summa)
    QVector<JournalRow> journal;         // the rows after the one that opened the period
    QVector<PaymentRow> payments;        // the payments recorded in it
    QSet<qint64> paymentRowsTaken;       // journal rows of payments matched to payments found
    QString noBalance;                   // why no balance can be had ("нет тарифа")
};

// A disconnection's days, dated where they are known.
struct OffSpan {
    QDate from; // invalid: days without dates (typed in the card, or held when the journal began)
    QDate to;   // exclusive
    int days = 0;
};

// The spans of days the period's charges left out: the disconnections the journal saw end
// (each reconnection dates the days it added), one running to the period's end, and the rest,
// whose days have no dates.
QVector<OffSpan> offSpans(const PeriodFacts& p) {
    QVector<OffSpan> spans;
    int dated = 0;
    QDate disconnectedOn;
    for (const JournalRow& j : p.journal) {
        if (j.kind == QLatin1String("disconnection")) {
            disconnectedOn = j.date;
        } else if (j.kind == QLatin1String("reconnection") && j.setsDays && j.daysNow > j.daysWas &&
                   j.date.isValid()) {
            const int added = j.daysNow - j.daysWas;
            QDate from = j.date.addDays(-added);
            // The days the reconnection added beyond its disconnection were typed with it.
            if (disconnectedOn.isValid() && disconnectedOn > from)
                from = std::min(disconnectedOn, j.date);
            if (p.start.isValid() && from < p.start)
                from = std::min(p.start, j.date);
            const int days = int(from.daysTo(j.date));
            if (days > 0) {
                spans.append({from, j.date, days});
                dated += days;
            }
            disconnectedOn = QDate();
        }
    }
    int running = 0;
    if (p.offFrom.isValid() && p.end.isValid() && p.offFrom < p.end) {
        running = int(p.offFrom.daysTo(p.end));
        spans.append({p.offFrom, p.end, running});
    }
    const int undated = p.offDays - running - dated;
    if (undated != 0)
        spans.prepend({QDate(), QDate(), undated});
    return spans;
}

StatementLine infoLine(const QDate& date, const QString& text) {
    StatementLine line;
    line.kind = StatementLine::Kind::Event;
    line.date = date;
    line.text = text;
    return line;
}

// A typed correction of an amount: what was corrected with the values before and after; the
// change (the new value less the old, a missing one counting as 0) is returned in `change`.
StatementLine correctionLine(const QDate& date, const QString& what, const std::optional<money::Money>& was,
                             const std::optional<money::Money>& now, money::Money* change) {
    StatementLine line;
    line.kind = StatementLine::Kind::Correction;
    line.date = date;
    line.text = what + QStringLiteral(": было %1, стало %2").arg(amountText(was), amountText(now));
    *change = now.value_or(money::Money()) - was.value_or(money::Money());
    return line;
}

// The lines of the period's journal rows that are no payment: typed corrections (with the
// values before and after), a moved charge start, disconnections and reconnections.
void appendJournalLines(QVector<StatementLine>& events, const PeriodFacts& p) {
    for (const JournalRow& j : p.journal) {
        const QDate date = j.date.isValid() ? j.date : j.recordedAt.date();
        if (j.kind == QLatin1String("correction")) {
            money::Money change;
            if (j.setsDolg) {
                StatementLine line = correctionLine(date, QStringLiteral("Исправлен долг на начало периода"),
                                                    j.dolgWas, j.dolgNow, &change);
                line.charged = change;
                events.append(line);
            }
            if (j.setsSumma) {
                StatementLine line = correctionLine(date, QStringLiteral("Исправлена сумма оплат периода"),
                                                    j.summaWas, j.summaNow, &change);
                line.paid = change;
                events.append(line);
            }
            if (j.setsSumma2)
                events.append(infoLine(date, QStringLiteral("Исправлена сумма оплат прошлых периодов: было "
                                                            "%1, стало %2")
                                                 .arg(amountText(j.summa2Was), amountText(j.summa2Now))));
        } else if (j.kind == QLatin1String("disconnection")) {
            events.append(infoLine(date, QStringLiteral("Отключение с ") + dayText(date)));
        } else if (j.kind == QLatin1String("reconnection")) {
            events.append(infoLine(date, QStringLiteral("Подключение ") + dayText(date)));
        } else if (j.kind == QLatin1String("charge_start")) {
            if (j.setsStart && j.startWas != j.startNow)
                events.append(
                    infoLine(j.recordedAt.isValid() ? j.recordedAt.date() : date,
                             QStringLiteral("Изменено начало начислений: было %1, стало %2")
                                 .arg(j.startWas.isValid() ? dayText(j.startWas) : QStringLiteral("нет"),
                                      j.startNow.isValid() ? dayText(j.startNow) : QStringLiteral("нет"))));
            if (j.setsDays && j.daysWas != j.daysNow)
                events.append(infoLine(j.recordedAt.isValid() ? j.recordedAt.date() : date,
                                       QStringLiteral("Изменены дни отключения в периоде: было %1, стало %2")
                                           .arg(j.daysWas)
                                           .arg(j.daysNow)));
        }
    }
}

// The month charges of the period and the disconnected days in the months they fall in. A
// month's charge is dated on the day it is charged (the period's start plus that many months);
// the days a disconnection took off, at the end of their part of the month. The amounts are the
// differences of running totals, so that together they are exactly what the period charged:
// the months rounded as M × k, the days as the debt takes them (M × days / 30, never more than
// the months charged).
void appendCharges(QVector<StatementLine>& events, const PeriodFacts& p) {
    if (!p.monthlyUnits || !p.start.isValid() || *p.monthlyUnits == 0)
        return;
    const __int128 units = *p.monthlyUnits;
    const int n = p.months;
    // Kopecks of M × k months.
    const auto months = [&](__int128 k) { return roundedQuotient(units * k, 100); };
    qint64 chargedSoFar = 0;
    QVector<StatementLine> charges;
    for (int k = 1; k <= n; ++k) {
        const qint64 cumulative = months(k);
        StatementLine line;
        line.kind = StatementLine::Kind::Charge;
        line.date = p.start.addMonths(k);
        line.text = QStringLiteral("Начисление за ") + monthText(p.start.addMonths(k - 1));
        if (p.benefitPercent != 0)
            line.text += QStringLiteral(" (льгота %1%)").arg(p.benefitPercent);
        line.charged = money::Money::fromKopecks(cumulative - chargedSoFar);
        chargedSoFar = cumulative;
        charges.append(line);
    }
    // The days, split on the months: month k runs from start + (k - 1) months to start + k
    // months (the last one, not yet charged, to the period's end).
    QVector<StatementLine> credits;
    QVector<int> creditDays;
    for (const OffSpan& span : offSpans(p)) {
        if (!span.from.isValid()) {
            StatementLine line;
            line.kind = StatementLine::Kind::Disconnection;
            line.date = p.start;
            line.text =
                span.days > 0
                    ? QStringLiteral("Отключение ранее в периоде (дни без дат): %1 дн. не начисляется")
                          .arg(span.days)
                    : QStringLiteral("Дни отключения в периоде уменьшены на %1 дн.").arg(-span.days);
            credits.append(line);
            creditDays.append(span.days);
            continue;
        }
        for (int k = 1; k <= n + 1; ++k) {
            const QDate monthStart = p.start.addMonths(k - 1);
            const QDate monthEnd = std::min(p.start.addMonths(k), p.end);
            if (monthStart >= p.end)
                break;
            const QDate from = std::max(monthStart, span.from);
            const QDate to = std::min(monthEnd, span.to);
            if (from >= to)
                continue;
            const int days = int(from.daysTo(to));
            StatementLine line;
            line.kind = StatementLine::Kind::Disconnection;
            line.date = to;
            line.text = QStringLiteral("Отключение с %1 по %2: %3 дн. не начисляется")
                            .arg(dayText(from), dayText(to.addDays(-1)))
                            .arg(days);
            credits.append(line);
            creditDays.append(days);
        }
    }
    // What the days take off, as running totals in date order: all that the months charged less
    // what is left of them after the days so far.
    QVector<int> order(credits.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return credits[a].date < credits[b].date; });
    const qint64 allMonths = months(n);
    const auto takenOff = [&](qint64 days) -> qint64 {
        const __int128 left = std::max<__int128>(__int128(30) * n - days, 0);
        return allMonths - roundedQuotient(units * left, 3000);
    };
    qint64 daysSoFar = 0, offSoFar = 0;
    for (int index : order) {
        daysSoFar += creditDays[index];
        const qint64 off = takenOff(daysSoFar);
        credits[index].charged = money::Money::fromKopecks(-(off - offSoFar));
        offSoFar = off;
    }
    // The debt rounds the period's charge as one figure; the last of the days' lines takes the
    // kopeck by which that may differ from the running totals.
    if (p.charged && !order.isEmpty()) {
        const qint64 difference = p.charged->kopecks() - (allMonths - offSoFar);
        *credits[order.last()].charged += money::Money::fromKopecks(difference);
    }
    events += charges;
    // A dated disconnection is an event even where its days take nothing off (none charged yet,
    // or the months charged already taken off whole): its line then has no amount.
    for (StatementLine line : credits) {
        const bool dated = line.text.startsWith(QStringLiteral("Отключение с"));
        if (line.charged->isZero() && !dated)
            continue;
        if (line.charged->isZero())
            line.charged.reset();
        events.append(line);
    }
}

// The period's payments, each dated on its day (one dated before the period is shown on the
// period's first day, with its own date in the text), and the part of the paid sum the journal
// and the payments found do not explain (a sum the journal took over when it began, a payment
// deleted without lowering the sum).
void appendPayments(QVector<StatementLine>& events, const PeriodFacts& p) {
    money::Money explained;
    // A payment's journal row is shown from the register's row (with its place); a write-off went
    // with the row it wrote off; a typed sum is its correction line.
    for (const JournalRow& j : p.journal)
        if (j.kind == QLatin1String("correction") && j.setsSumma)
            explained += j.summaNow.value_or(money::Money()) - j.summaWas.value_or(money::Money());
    for (const PaymentRow& pay : p.payments) {
        StatementLine line;
        line.kind = StatementLine::Kind::Payment;
        line.date = pay.date;
        line.text = placeText(pay.place, pay.archive);
        if (p.start.isValid() && pay.date < p.start) {
            line.date = p.start;
            line.text += QStringLiteral(", платеж от ") + dayText(pay.date);
        }
        line.paid = pay.amount;
        line.place = pay.place;
        line.archive = pay.archive;
        events.append(line);
        explained += pay.amount;
    }
    const money::Money difference = p.paid - explained;
    if (difference.isZero())
        return;
    StatementLine line;
    line.kind = StatementLine::Kind::WriteOff;
    line.date = p.start.isValid() ? p.start : p.end;
    line.text = difference.isNegative() ? QStringLiteral("Поправка: платежи, не учтенные в сумме оплат")
                                        : QStringLiteral("Списание: учтено в сумме оплат без платежа");
    line.paid = difference;
    events.append(line);
}

// The lines of a period: the debt brought in, then its events in date order (on one day the
// charge first, then the days taken off, then the rest as they happened), each with the balance
// after it. The closing line is the caller's.
QVector<StatementLine> periodLines(const PeriodFacts& p) {
    QVector<StatementLine> events;
    appendCharges(events, p);
    appendJournalLines(events, p);
    appendPayments(events, p);
    // What the journal dates before the period's start (a disconnection that began earlier, a
    // change recorded before a later start) stands on its first day; the text keeps its own date.
    for (StatementLine& line : events)
        if (p.start.isValid() && line.date.isValid() && line.date < p.start) {
            if (line.kind == StatementLine::Kind::Correction)
                line.text += QStringLiteral(" (записано ") + dayText(line.date) + QLatin1Char(')');
            line.date = p.start;
        }
    const auto rank = [](StatementLine::Kind k) {
        return k == StatementLine::Kind::Charge ? 0 : k == StatementLine::Kind::Disconnection ? 1 : 2;
    };
    std::stable_sort(events.begin(), events.end(), [&](const StatementLine& a, const StatementLine& b) {
        if (a.date != b.date)
            return a.date < b.date;
        return rank(a.kind) < rank(b.kind);
    });
    QVector<StatementLine> out;
    StatementLine opening;
    opening.kind = StatementLine::Kind::Opening;
    opening.date = p.start;
    opening.text = QStringLiteral("Долг на начало периода начислений");
    // As the period opened: the debt brought in less the corrections typed since (they are lines).
    opening.balance = p.dolg;
    for (const JournalRow& j : p.journal)
        if (j.kind == QLatin1String("correction") && j.setsDolg)
            opening.balance -= j.dolgNow.value_or(money::Money()) - j.dolgWas.value_or(money::Money());
    out.append(opening);
    money::Money balance = opening.balance;
    for (StatementLine& line : events) {
        if (line.charged)
            balance += *line.charged;
        if (line.paid)
            balance -= *line.paid;
        line.balance = balance;
        line.noBalance = p.noBalance.isEmpty() ? QString() : QStringLiteral(" ");
        out.append(line);
    }
    return out;
}

// The journal rows of each period: after the row that opened it, up to the row that closed it
// (matched to the charge history's row), the current period's after the last row that opened
// one. A closed period the journal did not see (closed before it began) gets none.
struct JournalSegments {
    QHash<qint64, QVector<JournalRow>> closed; // by charge history row
    QVector<JournalRow> current;
    QDateTime began; // the first row's moment; invalid without a journal
};

JournalSegments segmentsOf(const QVector<JournalRow>& journal) {
    JournalSegments out;
    if (!journal.isEmpty())
        out.began = journal.first().recordedAt;
    QVector<JournalRow> running;
    for (const JournalRow& j : journal) {
        if (j.kind == QLatin1String("period_closed") && j.historyId)
            out.closed.insert(*j.historyId, running);
        if (j.opensPeriod())
            running.clear();
        else
            running.append(j);
    }
    out.current = running;
    return out;
}

// The figures of the head, each under the name of what it is.
QVector<StatementFigure> figuresOf(const AccountStatement& s, billing::ChargingMode mode, int months,
                                   const std::optional<money::Money>& periodAmount) {
    QVector<StatementFigure> out;
    const bool arrears = mode == billing::ChargingMode::InArrears;
    const QString missing = s.missing.isEmpty() ? QStringLiteral("нет тарифа") : s.missing;
    if (s.debt) {
        const QString text = s.debt->isNegative() ? amountText(*s.debt) + QStringLiteral(" (переплата ") +
                                                        amountText(-*s.debt) + QLatin1Char(')')
                                                  : amountText(*s.debt);
        out.append({QStringLiteral("Долг на ") + dayText(s.today), s.debt, text});
    } else {
        out.append({QStringLiteral("Долг на ") + dayText(s.today), std::nullopt, missing});
    }
    // What a notice asks for, and within it the months it bills.
    const QString period = arrears ? QStringLiteral("за %1 мес. истекшего периода").arg(months)
                                   : QStringLiteral("за %1 мес. вперед").arg(months);
    const QString dueLabel = QStringLiteral("К оплате по квитанции");
    // The months' charge within the sum (the sum may be less, where part of it is paid).
    const auto within = [&](const money::Money& due) {
        if (!periodAmount)
            return QString();
        return QStringLiteral(" (в т. ч. ") + period + QLatin1Char(' ') +
               amountText(std::min(*periodAmount, due)) + QLatin1Char(')');
    };
    if (!s.amountDue)
        out.append({dueLabel, std::nullopt, missing});
    else if (s.amountDue->isNegative()) // a credit beyond the months billed: nothing to pay
        out.append({dueLabel, money::Money(),
                    QStringLiteral("0,00 (оплачено вперед ") + amountText(-*s.amountDue) + QLatin1Char(')')});
    else if (s.amountDue->isZero())
        out.append({dueLabel, s.amountDue, amountText(*s.amountDue)});
    else
        out.append({dueLabel, s.amountDue, amountText(*s.amountDue) + within(*s.amountDue)});
    out.append({QStringLiteral("Начисляется в месяц"), s.monthlyCharge,
                s.monthlyCharge ? amountText(*s.monthlyCharge) : missing});
    // The debt status figures as the debt status window has them: in arrears, the debt before
    // the months a notice bills, once that many months have been charged (before, the figure
    // would take off charges never made); the paid-up-to date when there is one.
    if (s.debt && arrears && s.status.monthsCharged >= months)
        out.append({QStringLiteral("Долг без начислений за последние %1 мес.").arg(months), s.status.debt,
                    amountText(s.status.debt)});
    if (s.paidUpTo.date.isValid())
        out.append({QStringLiteral("Оплачено по"), std::nullopt, dayText(s.paidUpTo.date)});
    return out;
}

struct Closed {
    qint64 id = 0;
    QDateTime closedAt;
    ClosedPeriod period;
    PeriodFacts facts;
    money::Money carried;
};

QVector<Closed> readClosed(db::Session& session, const db::Params& byAccount,
                           const JournalSegments& segments) {
    QVector<Closed> closed;
    const db::Result r = session.read(kClosed, byAccount);
    for (int i = 0; i < r.rowCount(); ++i) {
        Closed c;
        c.id = r.value(i, QStringLiteral("id")).toLongLong();
        c.closedAt = r.value(i, QStringLiteral("closed_at")).toDateTime();
        c.period.start = r.value(i, QStringLiteral("period_start")).toDate();
        c.period.end = r.value(i, QStringLiteral("period_end")).toDate();
        c.period.monthlyCharge = optionalMoney(r, i, "monthly");
        c.period.benefitPercent = r.value(i, QStringLiteral("benefit")).toInt();
        PeriodFacts& f = c.facts;
        f.start = c.period.start;
        f.end = c.period.end;
        f.months = r.value(i, QStringLiteral("months")).toInt();
        f.monthlyUnits = optionalInteger(r, i, "monthly_units");
        f.benefitPercent = c.period.benefitPercent;
        f.offDays = r.value(i, QStringLiteral("disconnected_days")).toInt();
        f.offFrom = r.value(i, QStringLiteral("disconnected_from")).toDate();
        f.charged = optionalMoney(r, i, "charged");
        f.dolg = moneyOf(r, i, "debt_brought");
        f.paid = moneyOf(r, i, "paid");
        f.journal = segments.closed.value(c.id);
        c.carried = moneyOf(r, i, "debt_closed");
        closed.append(c);
    }
    return closed;
}

// Marks the period's journal row of a payment of that day and amount as the one a payment found
// answers to; false when there is none left.
bool takeJournalPayment(PeriodFacts& period, const QDate& date, const money::Money& amount) {
    for (const JournalRow& j : period.journal)
        if (j.kind == QLatin1String("payment") && j.date == date && j.amount == amount &&
            !period.paymentRowsTaken.contains(j.id)) {
            period.paymentRowsTaken.insert(j.id);
            return true;
        }
    return false;
}

// Every payment goes to the period that was current when it was recorded: after the last close,
// the current one; else the first period closed after it. Before the first close, only a payment
// the journal recorded (a row of its day and amount) is placed by that moment; one recorded
// before the journal and the charge history began, or written without the journal, goes by its
// date, into the oldest period it falls in, else among the earlier payments.
void assignPayments(db::Session& session, const db::Params& byAccount, AccountStatement& s,
                    QVector<Closed>& closed, PeriodFacts& current, const QDateTime& journalBegan) {
    const QVector<PaymentTable> tables = paymentTables(session);
    const db::Result payments = session.read(
        QStringLiteral("select * from (") + paymentsUnion(tables, kPaymentColumns, kPaymentCondition) +
            QStringLiteral(") p order by data_platega desc, archive desc"),
        byAccount);
    for (int r = 0; r < payments.rowCount(); ++r) {
        PaymentRow p;
        p.date = payments.value(r, QStringLiteral("data_platega")).toDate();
        p.amount = moneyOf(payments, r, "summa_platega");
        p.place = payments.value(r, QStringLiteral("prizn")).toString();
        p.archive = payments.value(r, QStringLiteral("archive")).toString();
        p.recordedAt = payments.value(r, QStringLiteral("recorded_at")).toDateTime();
        qsizetype index = closed.size(); // closed.size(): the current period
        bool byMoment = p.recordedAt.isValid();
        if (byMoment) {
            for (qsizetype i = 0; i < closed.size(); ++i)
                if (p.recordedAt <= closed[i].closedAt) {
                    index = i;
                    break;
                }
            // Before the first close its period is known when the journal recorded it there (a
            // payment dated before the charging start is still the period's); before the journal
            // began, it is not.
            if (index == 0) {
                PeriodFacts& first = closed.isEmpty() ? current : closed.first().facts;
                byMoment = journalBegan.isValid() && p.recordedAt >= journalBegan &&
                           takeJournalPayment(first, p.date, p.amount);
            }
        }
        PeriodFacts* into = nullptr;
        if (byMoment) {
            into = index == closed.size() ? &current : &closed[index].facts;
        } else {
            const QDate start = closed.isEmpty() ? s.periodStart : closed.first().period.start;
            if (!start.isValid() || p.date >= start)
                into = closed.isEmpty() ? &current : &closed.first().facts;
        }
        if (into)
            into->payments.append(p);
        else
            s.earlier.append({p.date, p.amount, p.place, p.archive});
    }
}

void appendClosedPeriods(AccountStatement& s, QVector<Closed>& closed) {
    for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
        Closed& c = *it;
        c.period.lines = periodLines(c.facts);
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
}

} // namespace

QString monthText(const QDate& day) {
    static const char* const names[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                        "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    return QString::fromUtf8(names[day.month() - 1]) + QLatin1Char(' ') + QString::number(day.year());
}

QString balanceText(const StatementLine& line) {
    if (!line.noBalance.isEmpty())
        return line.noBalance.trimmed();
    return line.balance.toLocaleString(QLocale(QLocale::Russian, QLocale::Russia));
}

std::optional<AccountStatement> readAccountStatement(db::Session& session, qint64 account,
                                                     billing::ChargingMode mode, int months) {
    const db::Params byAccount{{QStringLiteral("id_abonenta"), account}};
    // Every statement below reads one snapshot, so that a payment or a close committed meanwhile
    // is in all of them or in none and the lines add up to the debt. Within a caller's unit of
    // work the caller's transaction is the snapshot. Nothing is written: the guard only ends it.
    db::Transaction snapshot(session);
    if (!snapshot.isNested())
        session.exec(QStringLiteral("set transaction isolation level repeatable read, read only"));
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
    if (head.value(0, QStringLiteral("no_tariff")).toBool())
        s.missing = QStringLiteral("нет тарифа");
    else if (head.value(0, QStringLiteral("no_benefit")).toBool())
        s.missing = QStringLiteral("нет льготы");

    const QVector<JournalRow> journal = readJournal(session, byAccount);
    const JournalSegments segments = segmentsOf(journal);
    QVector<Closed> closed = readClosed(session, byAccount, segments);

    PeriodFacts current;
    current.start = s.periodStart;
    current.end = s.today;
    current.months = head.value(0, QStringLiteral("months")).toInt();
    current.monthlyUnits = optionalInteger(head, 0, "monthly_units");
    current.benefitPercent = s.benefitPercent;
    current.offDays = s.disconnectedDays;
    current.offFrom = head.value(0, QStringLiteral("off_from")).toDate();
    current.charged = optionalMoney(head, 0, "charged");
    current.paid = moneyOf(head, 0, "summa");
    current.journal = segments.current;
    current.noBalance = s.missing;
    // The debt brought in as stored now: periodLines() opens on it less the corrections typed since.
    current.dolg = moneyOf(head, 0, "dolg");

    assignPayments(session, byAccount, s, closed, current, segments.began);
    appendClosedPeriods(s, closed);

    s.lines = periodLines(current);
    StatementLine closing;
    closing.kind = StatementLine::Kind::Closing;
    closing.date = s.today;
    closing.text = QStringLiteral("Долг на ") + dayText(s.today);
    closing.balance = s.lines.last().balance;
    closing.noBalance = s.missing;
    s.lines.append(closing);

    if (const auto status = debts::readDebtStatus(session, account, mode, months)) {
        s.status = *status;
        s.paidUpTo = status->paidUpTo(s.today);
    }
    s.figures = figuresOf(s, mode, months, optionalMoney(head, 0, "period_amount"));
    return s;
}

} // namespace accountbook
