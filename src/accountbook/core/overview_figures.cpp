// The overview's figures.
#include "accountbook/core/overview_figures.h"

#include "accountbook/core/payment_sources.h"
#include "platform/db/session.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace accountbook {

namespace {

using spreadsheet::Cell;

// A payer of the city; every payer when no city is given.
const QString kPayerOfCity = QStringLiteral(
    "(cast(:id_gorod as integer) is null or p.id_abonenta in (select a.id_abonenta from korvel.abonenti a "
    "join korvel.podezd pd on pd.id_podezd = a.id_podezd join korvel.street s on s.id_street = pd.id_street "
    "where s.id_gorod = cast(:id_gorod as integer)))");

const QString kOverviewPaymentColumns = QStringLiteral("id_abonenta, data_platega, summa_platega, prizn");

// The listed archives whose totals were kept.
const QString kArchivesWithTotals =
    QStringLiteral("select distinct t.archive from korvel.archived_payment_totals t "
                   "where t.archive in (select s.imy from korvel.spisarh s)");
// Those totals for the months and the city (the payer's city when the month was archived).
const QString kArchivedTotalsInRange =
    QStringLiteral("select t.month, t.place, t.total from korvel.archived_payment_totals t "
                   "where t.month >= cast(:since as date) and t.month < cast(:until as date) "
                   "and t.archive in (select s.imy from korvel.spisarh s) "
                   "and (cast(:id_gorod as integer) is null or t.id_gorod = cast(:id_gorod as integer))");
const QString kPaymentsInRange =
    QStringLiteral("data_platega >= cast(:since as date) and data_platega < cast(:until as date)");

const QString kHistorySince =
    QStringLiteral("select korvel.today(), (select started from korvel.charge_history_start limit 1)");

// When the debts were taken last, and for which day; no row when never.
const QString kDebtsTaken =
    QStringLiteral("select taken_at, today from korvel.overview_debts_taken order by taken_at desc limit 1");
const QString kTakeDebts = QStringLiteral("select korvel.take_overview_debts()");

// The kept figures of the city, or of all (korvel.overview_debts, d).
const QString kKeptOfCity =
    QStringLiteral("(cast(:id_gorod as integer) is null or d.id_gorod = cast(:id_gorod as integer))");

// The charges and the debts in one statement over the figures kept (the debts and the current
// periods' months by korvel.take_overview_debts(), the closed periods' months by every close). The
// rows of the charges come first (part 0), in month order, then those of the debts (part 1).
//
// What was charged in each month: what each period's charge grew by in it, the charge on a day
// being the register's own on that day (the months accrued by then, less the disconnected days
// by then), so a month once past keeps its figure. The current periods' months are kept with the
// debts, the closed periods' months by city and month as each close kept them, so the reading
// costs the same however many periods were closed. Periods closed before the history began are
// not known: the months before it count only the periods current then (see historySince). The
// months of the page are numbered (a series of whole numbers, not of timestamps, which the
// planner joined three times slower).
//
// The debts by entrance are named by their city and street (a few thousand sums) and grouped by
// city and by street in one pass; those by the charges owed are summed over the cities.
const QString kChargesAndDebts =
    QStringLiteral("with a as (select d.start as month, d.charged from korvel.overview_debts d "
                   "where d.kind = 1 and ") +
    kKeptOfCity +
    QStringLiteral(
        " union all select c.month, c.charged from korvel.overview_closed_charges c "
        "where c.month >= cast(:since as date) and c.month <= cast(:last as date) "
        "and (cast(:id_gorod as integer) is null or c.id_gorod = cast(:id_gorod as integer))) "
        "select 0 as part, m.month, coalesce(sum(a.charged), 0) as charged, null::integer as no_city, "
        "null::integer as no_street, null::integer as no_months, null::text as city, null::text as street, "
        "null::integer as months, null::numeric as debt, null::bigint as debtors "
        "from (select (cast(:since as date) + make_interval(months => i))::date as month "
        "from generate_series(0, korvel.month_index(cast(:last as date)) - "
        "korvel.month_index(cast(:since as date))) i) m left join a on a.month = m.month group by m.month "
        "union all select 1, null, null, grouping(z.city), grouping(z.street), 1, z.city, z.street, null, "
        "sum(z.debt), sum(z.debtors)::bigint "
        "from (select coalesce(g.city, '') as city, coalesce(s.street, '') as street, d.debt, d.debtors "
        "from korvel.overview_debts d left join korvel.podezd p on p.id_podezd = d.id_podezd "
        "left join korvel.street s on s.id_street = p.id_street "
        "left join korvel.gorod g on g.id_gorod = s.id_gorod where d.kind = 2 and "
        "(cast(:id_gorod as integer) is null or s.id_gorod = cast(:id_gorod as integer))) z "
        "group by grouping sets ((z.city), (z.city, z.street)) "
        "union all select 1, null, null, 1, 1, 0, null, null, d.owed, sum(d.debt), sum(d.debtors)::bigint "
        "from korvel.overview_debts d where d.kind = 3 and ") +
    kKeptOfCity + QStringLiteral(" group by d.owed order by part, month");

money::Money moneyAt(const db::Result& r, int row, const QString& column) {
    return r.money(row, r.columnIndex(column)).value_or(money::Money());
}

bool largerDebt(const DebtArea& a, const DebtArea& b) {
    if (a.debt.kopecks() != b.debt.kopecks())
        return a.debt.kopecks() > b.debt.kopecks();
    return std::make_pair(a.city, a.street) < std::make_pair(b.city, b.street);
}

} // namespace

bool OverviewFigures::chargedIsEstimate(int month) const {
    return historySince.isValid() &&
           months.value(month) < QDate(historySince.year(), historySince.month(), 1);
}

QString OverviewFigures::chargedNote(int month) const {
    if (chargedIsEstimate(month))
        return QStringLiteral("оценка: до %1 учтены только текущие периоды")
            .arg(historySince.toString(QStringLiteral("dd.MM.yyyy")));
    if (month == months.size() - 1)
        return QStringLiteral("по %1").arg(today.toString(QStringLiteral("dd.MM.yyyy")));
    return QString();
}

std::optional<double> OverviewFigures::collectionRate(int month) const {
    const money::Money charged = chargedByMonth.value(month);
    if (charged.kopecks() <= 0)
        return std::nullopt;
    return 100.0 * double(paidByMonth.value(month).kopecks()) / double(charged.kopecks());
}

QVector<City> readCities(db::Session& session) {
    QVector<City> out;
    const db::Result rows =
        session.read(QStringLiteral("select id_gorod, city from korvel.gorod ORDER BY city ASC"));
    for (int r = 0; r < rows.rowCount(); ++r)
        out.append({rows.value(r, 0).toInt(), rows.text(r, 1)});
    return out;
}

QString owedMonthsLabel(int months) {
    switch (months) {
    case 0:
        return QStringLiteral("без тарифа");
    case -1:
        return QStringLiteral("тариф 0,00");
    case 6:
        return QStringLiteral("4–6 мес.");
    case 12:
        return QStringLiteral("7–12 мес.");
    case 13:
        return QStringLiteral("более 12 мес.");
    default:
        return QStringLiteral("%1 мес.").arg(months);
    }
}

QString monthLabel(const QDate& month) {
    return month.toString(QStringLiteral("MM.yyyy"));
}

QStringList overviewStatements(db::Session& session, const QDate& since) {
    // Payments by month and place: the archives' totals kept when they were made, and the rows of
    // the register and of any archive without totals (none are kept for an empty one).
    QVector<PaymentTable> tables;
    const db::Result withTotals = session.read(kArchivesWithTotals);
    QSet<QString> summed;
    for (int r = 0; r < withTotals.rowCount(); ++r)
        summed.insert(withTotals.text(r, 0));
    for (const PaymentTable& t : paymentTablesSince(paymentTables(session), since))
        if (t.isRegister() || !summed.contains(t.archive))
            tables.append(t);
    // One series per place whatever its letters' case ("Банк", "банк"), named by one of its spellings.
    return {QStringLiteral("select y.month, y.label as place, sum(y.total) as total from (select x.month, "
                           "x.total, min(x.place collate \"C\") over (partition by lower(x.place)) as label "
                           "from (") +
                kArchivedTotalsInRange +
                QStringLiteral(" union all select date_trunc('month', p.data_platega)::date, "
                               "coalesce(nullif(btrim(p.prizn), ''), 'не указано'), p.summa_platega from (") +
                paymentsUnion(tables, kOverviewPaymentColumns, kPaymentsInRange) +
                QStringLiteral(") p where ") + kPayerOfCity + QStringLiteral(") x) y group by 1, 2"),
            kChargesAndDebts};
}

QDateTime takeOverviewDebts(db::Session& session) {
    return session.exec(kTakeDebts).value(0, 0).toDateTime();
}

OverviewFigures readOverview(db::Session& session, std::optional<int> city, int monthCount,
                             DebtsTaken taken) {
    OverviewFigures f;
    const db::Result dates = session.read(kHistorySince);
    f.today = dates.value(0, 0).toDate();
    f.historySince = dates.value(0, 1).toDate();
    // Figures kept from another day would put the current month's charges in the wrong month.
    const db::Result kept = session.read(kDebtsTaken);
    if (taken == DebtsTaken::Now || kept.rowCount() == 0 || kept.value(0, 1).toDate() != f.today)
        f.debtsTakenAt = takeOverviewDebts(session);
    else
        f.debtsTakenAt = kept.value(0, 0).toDateTime();
    const QDate current(f.today.year(), f.today.month(), 1);
    for (int i = monthCount - 1; i >= 0; --i)
        f.months.append(current.addMonths(-i));
    const QDate since = f.months.first();
    const QDate until = current.addMonths(1);
    const QVariant cityValue = city ? QVariant(*city) : QVariant();

    const QStringList statements = overviewStatements(session, since);
    const db::Result byPlace = session.read(statements[0], {{QStringLiteral("since"), since},
                                                            {QStringLiteral("until"), until},
                                                            {QStringLiteral("id_gorod"), cityValue}});
    QHash<QString, money::Money> placeTotals;
    for (int r = 0; r < byPlace.rowCount(); ++r)
        placeTotals[byPlace.text(r, 1)] += moneyAt(byPlace, r, QStringLiteral("total"));
    f.places = placeTotals.keys();
    std::sort(f.places.begin(), f.places.end(), [&](const QString& a, const QString& b) {
        if (placeTotals[a].kopecks() != placeTotals[b].kopecks())
            return placeTotals[a].kopecks() > placeTotals[b].kopecks();
        return a < b;
    });
    f.paid = QVector<QVector<money::Money>>(f.places.size(), QVector<money::Money>(monthCount));
    f.paidByMonth = QVector<money::Money>(monthCount);
    for (int r = 0; r < byPlace.rowCount(); ++r) {
        const QDate month = byPlace.value(r, 0).toDate();
        const int m = (month.year() - since.year()) * 12 + month.month() - since.month();
        const int p = int(f.places.indexOf(byPlace.text(r, 1)));
        if (m < 0 || m >= monthCount || p < 0)
            continue;
        const money::Money total = moneyAt(byPlace, r, QStringLiteral("total"));
        f.paid[p][m] += total;
        f.paidByMonth[m] += total;
    }

    const db::Result rows = session.read(statements[1], {{QStringLiteral("since"), since},
                                                         {QStringLiteral("last"), current},
                                                         {QStringLiteral("id_gorod"), cityValue}});
    f.chargedByMonth = QVector<money::Money>(monthCount);
    int month = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (rows.value(r, QStringLiteral("part")).toInt() == 0) {
            if (month < monthCount)
                f.chargedByMonth[month++] = moneyAt(rows, r, QStringLiteral("charged"));
            continue;
        }
        const money::Money debt = moneyAt(rows, r, QStringLiteral("debt"));
        const qint64 debtors = rows.value(r, QStringLiteral("debtors")).toLongLong();
        const QString city = rows.value(r, QStringLiteral("city")).toString();
        if (rows.value(r, QStringLiteral("no_months")).toInt() == 0) {
            f.debtorsByMonths.append({rows.value(r, QStringLiteral("months")).toInt(), debtors, debt});
        } else if (rows.value(r, QStringLiteral("no_street")).toInt() == 0) {
            f.debtByStreet.append({city, rows.value(r, QStringLiteral("street")).toString(), debt, debtors});
        } else {
            f.debtByCity.append({city, QString(), debt, debtors});
        }
    }
    std::sort(f.debtByCity.begin(), f.debtByCity.end(), largerDebt);
    std::sort(f.debtByStreet.begin(), f.debtByStreet.end(), largerDebt);
    std::sort(f.debtorsByMonths.begin(), f.debtorsByMonths.end(),
              [](const OwedMonths& a, const OwedMonths& b) {
                  const auto rank = [](int m) { return m <= 0 ? 99 - m : m; };
                  return rank(a.months) < rank(b.months);
              });
    return f;
}

FigureTable paymentsTable(const OverviewFigures& f) {
    QStringList titles{QStringLiteral("Месяц")};
    titles << f.places << QStringLiteral("Всего");
    FigureTable t(titles);
    QVector<money::Money> totals(f.places.size() + 1);
    for (int m = 0; m < f.months.size(); ++m) {
        QVector<Cell> row{Cell::text(monthLabel(f.months[m]))};
        for (int p = 0; p < f.places.size(); ++p) {
            row << Cell::money(f.paid[p][m]);
            totals[p] += f.paid[p][m];
        }
        row << Cell::money(f.paidByMonth[m]);
        totals.last() += f.paidByMonth[m];
        t.appendRow(row);
    }
    QVector<Cell> footer{Cell::text(QStringLiteral("Итого:"))};
    for (const money::Money& total : totals)
        footer << Cell::money(total);
    t.setFooter(footer);
    return t;
}

namespace {

FigureTable areaTable(const QVector<DebtArea>& areas, bool withStreet) {
    QStringList titles{QStringLiteral("Город")};
    if (withStreet)
        titles << QStringLiteral("Улица");
    titles << QStringLiteral("Должников") << QStringLiteral("Долг руб.");
    FigureTable t(titles);
    money::Money total;
    qint64 debtors = 0;
    for (const DebtArea& a : areas) {
        QVector<Cell> row{Cell::text(a.city)};
        if (withStreet)
            row << Cell::text(a.street);
        row << Cell::integer(a.debtors) << Cell::money(a.debt);
        t.appendRow(row);
        total += a.debt;
        debtors += a.debtors;
    }
    QVector<Cell> footer{Cell::text(QStringLiteral("Итого:"))};
    if (withStreet)
        footer << Cell::blank();
    footer << Cell::integer(debtors) << Cell::money(total);
    t.setFooter(footer);
    return t;
}

} // namespace

FigureTable debtByCityTable(const OverviewFigures& f) {
    return areaTable(f.debtByCity, false);
}

FigureTable debtByStreetTable(const OverviewFigures& f) {
    return areaTable(f.debtByStreet, true);
}

FigureTable debtorsTable(const OverviewFigures& f) {
    FigureTable t(
        {QStringLiteral("Месяцев долга"), QStringLiteral("Должников"), QStringLiteral("Долг руб.")});
    qint64 debtors = 0;
    money::Money total;
    for (const OwedMonths& o : f.debtorsByMonths) {
        t.appendRow({Cell::text(owedMonthsLabel(o.months)), Cell::integer(o.debtors), Cell::money(o.debt)});
        debtors += o.debtors;
        total += o.debt;
    }
    t.setFooter({Cell::text(QStringLiteral("Итого:")), Cell::integer(debtors), Cell::money(total)});
    return t;
}

FigureTable collectionTable(const OverviewFigures& f) {
    FigureTable t({QStringLiteral("Месяц"), QStringLiteral("Оплачено руб."), QStringLiteral("Начислено руб."),
                   QStringLiteral("Собираемость %"), QStringLiteral("Примечание")});
    for (int m = 0; m < f.months.size(); ++m) {
        const auto rate = f.collectionRate(m);
        // The rate a number to the tenth, as a spreadsheet can sum and chart it.
        t.appendRow({Cell::text(monthLabel(f.months[m])), Cell::money(f.paidByMonth[m]),
                     Cell::money(f.chargedByMonth[m]),
                     rate ? Cell::money(std::round(*rate * 10.0) / 10.0) : Cell::blank(),
                     Cell::text(f.chargedNote(m))});
    }
    return t;
}

} // namespace accountbook
