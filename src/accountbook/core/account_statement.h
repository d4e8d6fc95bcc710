// A subscriber's account statement: the debt brought into the charging period, the charges and
// payments since, and the payments of earlier periods.
#pragma once

#include "billing/charge_statements.h"
#include "debts/core/paid_up_to.h"
#include "platform/money/money.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace db {
class Session;
}

namespace accountbook {

// One line of the statement. Charges raise the balance, payments and write-offs lower it.
struct StatementLine {
    enum class Kind {
        Opening,       // the debt brought forward to the period's start (dolg)
        Charge,        // one month's charge
        Disconnection, // the disconnected days of the period taken off the charges
        Payment,       // a payment of the register or of an archive
        WriteOff,      // what the paid sum holds beyond the payments found (or lacks)
        Correction,    // an amount an operator typed over the stored one (old and new in the text)
        Event,         // what changed no amount: a disconnection, a reconnection, a new charge start
        Closing,       // the debt today
    };
    Kind kind = Kind::Charge;
    QDate date;                          // invalid for a write-off (its day is not recorded)
    QString text;                        // what happened, as printed
    std::optional<money::Money> charged; // Charge, Disconnection
    std::optional<money::Money> paid;    // Payment, WriteOff
    money::Money balance;                // after this line
    QString noBalance;                   // not empty: no balance can be had (the closing line says why)
    QString place;                       // Payment: the place of payment
    QString archive;                     // Payment: the archive's name; empty for the register
};

// A closed charging period as the charge history keeps it, told line by line like the current
// one: the debt brought in, the months charged, the disconnected days on the months they fell in,
// the payments recorded in it, and the debt carried into the next period.
struct ClosedPeriod {
    QDate start; // invalid when the period had no start
    QDate end;   // the day it was closed
    std::optional<money::Money> monthlyCharge;
    int benefitPercent = 0;
    QVector<StatementLine> lines; // Opening first, Closing (the debt carried forward) last
};

// A figure of the statement's head with the name that says what it is.
struct StatementFigure {
    QString label;                      // "Долг на 13.12.2026"
    std::optional<money::Money> amount; // none for a date or a figure that cannot be had
    QString text;                       // the figure as shown (an amount, a date, "нет тарифа")
};

// A payment before the charging periods the statement tells: recorded before the charge
// history began and dated before the earliest period it has.
struct EarlierPayment {
    QDate date;
    money::Money amount;
    QString place;
    QString archive; // empty for the register
};

struct AccountStatement {
    qint64 account = 0;
    QString fio;
    QString address;                           // city, street, house, block, apartment
    QDate periodStart;                         // data_zakld
    QDate today;                               // the server's date the charges are counted to
    std::optional<money::Money> monthlyCharge; // after the benefit; none without a tariff
    int benefitPercent = 0;
    QString missing; // "нет тарифа" or "нет льготы" when the subscriber's row has none
    int disconnectedDays = 0;        // of the period
    QVector<StatementLine> lines;    // Opening first, Closing last
    QVector<ClosedPeriod> closed;    // the closed periods of the charge history, newest first
    QVector<EarlierPayment> earlier; // newest first
    QDate historySince;              // the day the charge history began
    // The head of the statement, what is owed today first, then what a notice asks for in the
    // workstation's charging mode and months, then the debt status figures under their own names.
    QVector<StatementFigure> figures;
    std::optional<money::Money> amountDue; // what a notice asks for ("К оплате"); none without a tariff
    // The debt as the one charge definition gives it: the closing balance. None without a tariff.
    std::optional<money::Money> debt;
    // The debt status window's figures for the charging mode: its debt and paid-up-to date.
    debts::DebtStatus status;
    debts::PaidUpTo paidUpTo;
};

// Reads the statement of an account for the charging mode and months per notice (they change
// only the figures of the head); nothing when no subscriber has the account. Each period is its
// account journal laid out: the debt brought in, the typed corrections (old and new), the months
// charged and the disconnected days in the months they fall in, the payments; a payment belongs
// to the period that was current when it was recorded, whatever day it is dated; payments
// recorded before the journal and the charge history began go by their dates. Reads only, in
// one snapshot (a transaction of its own, or the caller's): may run on a worker's own session.
// Throws db::Error.
std::optional<AccountStatement> readAccountStatement(db::Session& session, qint64 account,
                                                     billing::ChargingMode mode, int months);

// "январь 2026"
QString monthText(const QDate& day);

// The balance column of a line as shown: the amount, or why there is none ("нет тарифа").
QString balanceText(const StatementLine& line);

} // namespace accountbook
