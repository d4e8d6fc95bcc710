// The overview's figures: payments by month and how they came, the debt by city and street, the
// debtors by months owed and the collection rate, each computed by the server with aggregates.
#pragma once

#include "accountbook/core/figure_table.h"
#include "platform/money/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace db {
class Session;
}

namespace accountbook {

struct DebtArea {
    QString city;
    QString street; // empty for a whole city
    money::Money debt;
    qint64 debtors = 0;
};

// The debtors owing the same number of monthly charges. months is the charges owed rounded up
// and gathered: 1, 2, 3, 6 (4 to 6), 12 (7 to 12), 13 (more than 12); 0 for debtors without a
// tariff (or benefit), -1 for those whose fee is 0.
struct OwedMonths {
    int months = 0;
    qint64 debtors = 0;
    money::Money debt;
};

struct OverviewFigures {
    QDate today; // the server's date
    // When the debts and the current periods' charges were taken (korvel.take_overview_debts()).
    QDateTime debtsTakenAt;
    QVector<QDate> months; // first days, oldest first, the current month last

    // Payments received, by place of payment (largest total first) and month: the register and
    // every archive, as each payment row records where it was taken.
    QStringList places;
    QVector<QVector<money::Money>> paid; // [place][month]
    QVector<money::Money> paidByMonth;

    // What was charged in each month: what the charges of the closed periods and of each
    // subscriber's current period grew by in it, as far as today; a past month keeps its figure.
    QVector<money::Money> chargedByMonth;
    // The day the charge history began: before its month, periods closed earlier are unknown and
    // the months count only the periods current then.
    QDate historySince;

    QVector<DebtArea> debtByCity;        // largest debt first
    QVector<DebtArea> debtByStreet;      // largest debt first
    QVector<OwedMonths> debtorsByMonths; // by months, those without a tariff, then with a zero fee last

    // paid / charged, in percent; none when nothing was charged.
    std::optional<double> collectionRate(int month) const;
    // Whether the month's charges are an estimate: it lies before the charge history began.
    bool chargedIsEstimate(int month) const;
    // What the page says of the month's charges: an estimate before the history, "по <today>" for
    // the current month; empty otherwise.
    QString chargedNote(int month) const;
};

// The debts and the current periods' charges are taken in one pass over the whole register and
// kept with the moment they were taken: Now takes them anew first; Kept reads them as last taken
// (at once), taking them only when they never were or were taken on another day.
enum class DebtsTaken { Now, Kept };

// Reads the figures of the last monthCount months up to the server's today, of one city or (no
// city) of the whole register. Throws db::Error.
OverviewFigures readOverview(db::Session& session, std::optional<int> city, int monthCount = 24,
                             DebtsTaken taken = DebtsTaken::Now);

// Takes the overview's debts and current charges anew for the whole register (in the session's
// transaction, one taking at a time) and returns the moment they were taken. Throws db::Error.
QDateTime takeOverviewDebts(db::Session& session);

struct City {
    int id = 0;
    QString name;
};
// The cities to filter by, by name. Throws db::Error.
QVector<City> readCities(db::Session& session);

// The statements readOverview runs for the months since the day, as texts with the named
// parameters :since, :until, :last and :id_gorod. Throws db::Error (the archives are listed).
QStringList overviewStatements(db::Session& session, const QDate& since);

// "1 мес.", "4–6 мес.", "более 12 мес.", "без тарифа", "тариф 0,00"
QString owedMonthsLabel(int months);
// "01.2026"
QString monthLabel(const QDate& month);

// The numbers of each chart, as exported.
FigureTable paymentsTable(const OverviewFigures& f);
FigureTable debtByCityTable(const OverviewFigures& f);
FigureTable debtByStreetTable(const OverviewFigures& f);
FigureTable debtorsTable(const OverviewFigures& f);
FigureTable collectionTable(const OverviewFigures& f);

} // namespace accountbook
