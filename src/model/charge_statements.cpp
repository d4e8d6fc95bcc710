// The SQL texts of the charge and debt quantities, built for a charging mode and N months.
#include "model/charge_statements.h"

#include <stdexcept>

namespace model {

namespace {

// M as a SQL expression: the tariff znachenie less znachl percent of itself, e.g. znachenie 500
// and znachl 10 give (50000 - 5000) / 100 = 450.
const QString kMonthlyCharge = QStringLiteral("((100*znachenie-znachl*znachenie)/100)");
// D is spliced in without enclosing parentheses, so every caller must wrap it before adding terms;
// e.g. M 450, mesrab 3, summa 1000, dolg 200 give 1350 - 1000 + 200 = 550.
const QString kDebt = kMonthlyCharge + QStringLiteral("*mesrab-summa+dolg");

const QString kEntranceListFrom =
    QStringLiteral(" from korvel.d_abonenta        \t where id_podezd=:id_podezd       \t ORDER BY  d_abonenta.n_kvartiri ASC");
const QString kWholeRegisterFrom = QStringLiteral(" from korvel.d_abonenta1");

} // namespace

QString ChargeStatements::monthlyCharge() { return kMonthlyCharge; }

QString ChargeStatements::debt() { return kDebt; }

QString ChargeStatements::selectList(ChargingMode mode, int months, bool entranceList) {
    // The check runs before any text is built, so no statement is ever produced for zero or
    // negative months.
    if (months < 1)
        throw std::invalid_argument("months per notice must be at least 1");
    // M×N, the charge of the period a notice covers.
    const QString period = QLatin1Char('(') + kMonthlyCharge + QLatin1Char('*') + QString::number(months) + QLatin1Char(')');
    const QString debt = QLatin1Char('(') + kDebt + QLatin1Char(')');
    // The outer cast is left open on purpose: each branch below closes it with "as double
    // precision)", and the arrears branch subtracts the period inside it, after rounding.
    const QString roundedDebt = QStringLiteral("cast(round(cast(") + debt + QStringLiteral("as numeric),2)");
    // The entrance list has one blank more before the koplsh expression.
    const QString beforeKoplsh = entranceList ? QStringLiteral(",  ") : QStringLiteral(", ");
    QString s = QStringLiteral("select *, ") + period + QStringLiteral(" as some_value, ");
    // Worked case with M 450, D 550 and N 3: in advance xxx is 550 and kopl is 550 + 1350 = 1900;
    // in arrears xxx is 550 - 1350 = -800 and kopl is 550.
    if (mode == ChargingMode::InAdvance) {
        s += roundedDebt + QStringLiteral("  as double precision)  as xxx,  ");
        s += debt + QStringLiteral("+ ") + period + QStringLiteral(" as kopl") + beforeKoplsh;
        // koplsh is kopl plus an offset of a milliard, the same addition the koplsh of the arrears
        // branch makes to its kopl.
        s += debt + QStringLiteral("+ ") + period + QStringLiteral("+1000000000 as koplsh");
    } else {
        s += roundedDebt + QStringLiteral(" - ") + period + QStringLiteral("  as double precision) as xxx, ");
        s += debt + QStringLiteral(" as kopl") + beforeKoplsh;
        s += debt + QStringLiteral("+ 1000000000 as koplsh");
    }
    // ssumma adds the payments made since and before the period start; the trailing tab separates
    // the select list from the from clause that the callers append.
    s += QStringLiteral(", (summa+summa2) as ssumma\t");
    return s;
}

QString ChargeStatements::subscriberList(ChargingMode mode, int months) {
    return selectList(mode, months, true) + kEntranceListFrom;
}

QString ChargeStatements::wholeRegister(ChargingMode mode, int months) {
    return selectList(mode, months, false) + kWholeRegisterFrom;
}

QString ChargeStatements::monthsSuffix(int months) {
    // Both the last digit and the last two digits decide, so the teens stay plural: 21 gives "
    // месяц", 11 gives " месяцев", 22 gives " месяца", 112 gives " месяцев".
    const int lastTwo = months % 100, last = months % 10;
    if (last == 1 && lastTwo != 11)
        return QStringLiteral(" месяц");
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return QStringLiteral(" месяца");
    return QStringLiteral(" месяцев");
}

QString ChargeStatements::monthsText(int months) { return QString::number(months) + monthsSuffix(months); }

} // namespace model
