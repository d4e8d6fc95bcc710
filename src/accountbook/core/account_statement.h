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
        Closing,       // the debt today
    };
    Kind kind = Kind::Charge;
    QDate date;                          // invalid for a write-off (its day is not recorded)
    QString text;                        // what happened, as printed
    std::optional<money::Money> charged; // Charge, Disconnection
    std::optional<money::Money> paid;    // Payment, WriteOff
    money::Money balance;                // after this line
    QString place;                       // Payment: the place of payment
    QString archive;                     // Payment: the archive's name; empty for the register
};

// A payment before the current charging period.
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
    int disconnectedDays = 0;        // of the period
    QVector<StatementLine> lines;    // Opening first, Closing last
    QVector<EarlierPayment> earlier; // newest first
    // The debt as the one charge definition gives it: the closing balance. None without a tariff.
    std::optional<money::Money> debt;
    // The debt status window's figures for the charging mode: its debt and paid-up-to date.
    debts::DebtStatus status;
    debts::PaidUpTo paidUpTo;
};

// Reads the statement of an account for the charging mode and months per notice (they change
// only the debt status figures); nothing when no subscriber has the account. Throws db::Error.
std::optional<AccountStatement> readAccountStatement(db::Session& session, qint64 account,
                                                     billing::ChargingMode mode, int months);

// "январь 2026"
QString monthText(const QDate& day);

} // namespace accountbook
