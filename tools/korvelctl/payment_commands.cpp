// korvelctl pay and korvelctl archive: one payment, or the archiving of the register, through the
// payment core.
#include "billing/clock.h"
#include "payments/core/payment_archiver.h"
#include "payments/core/payment_recorder.h"
#include "platform/db/session.h"
#include "platform/money/money.h"
#include "tools/korvelctl/commands.h"

#include <QDate>
#include <QTextStream>

namespace korvelctl {

int runPay(const QStringList& args) {
    const QString account = QStringLiteral("--account"), amount = QStringLiteral("--amount"),
                  date = QStringLiteral("--date"), place = QStringLiteral("--place");
    ArgumentReader a(args, {account, amount, date, place}, {});
    if (!a.ok())
        return usageError(a.error());
    if (a.value(account).isEmpty() || a.value(amount).isEmpty())
        return usageError(QStringLiteral("pay needs --account N and --amount X"));
    bool accountOk = false;
    const qint64 accountNumber = a.value(account).toLongLong(&accountOk);
    if (!accountOk)
        return usageError(QStringLiteral("account \"%1\" is not a number").arg(a.value(account)));
    const auto money = money::Money::parse(a.value(amount));
    if (!money || money->kopecks() <= 0)
        return failure(payments::PaymentRecorder::invalidAmountText() +
                       QStringLiteral(": \"%1\"").arg(a.value(amount)));
    QDate day;
    if (!a.value(date).isEmpty()) {
        day = QDate::fromString(a.value(date), Qt::ISODate);
        if (!day.isValid())
            return usageError(QStringLiteral("date \"%1\" is not YYYY-MM-DD").arg(a.value(date)));
    }

    db::Session session(a.value(QStringLiteral("--database"), CommonOptions().database));
    session.open();
    if (!day.isValid())
        day = billing::Clock::serverToday(session);
    try {
        payments::PaymentRecorder::checkEnteredDate(day);
        const qint64 id =
            payments::PaymentRecorder(session).recordPayment(accountNumber, day, *money, a.value(place));
        QTextStream(stdout) << id << "\n";
        return 0;
    } catch (const payments::PaymentError& e) {
        return failure(e.message());
    }
}

int runArchive(const QStringList& args) {
    ArgumentReader a(args, {}, {});
    if (!a.ok())
        return usageError(a.error());
    db::Session session(a.value(QStringLiteral("--database"), CommonOptions().database));
    session.open();
    payments::PaymentArchiver archiver(session);
    try {
        const QString name = archiver.archive();
        QTextStream(stdout) << payments::PaymentArchiver::successText() << ": " << name << ", "
                            << archiver.movedPayments() << "\n";
        return 0;
    } catch (const payments::PaymentError& e) {
        return failure(e.detail().isEmpty() ? e.message() : e.message() + QStringLiteral(": ") + e.detail());
    }
}

} // namespace korvelctl
