// korvelctl pay and korvelctl archive: one payment, or the archiving of the register, through the
// payment core.
#include "billing/clock.h"
#include "payments/core/payment_archiver.h"
#include "payments/core/payment_recorder.h"
#include "platform/db/failure_text.h"
#include "platform/db/session.h"
#include "platform/money/money.h"
#include "tools/korvelctl/commands.h"

#include <QDate>
#include <QFile>
#include <QTextStream>

namespace korvelctl {

namespace {

enum class PayResult { Recorded, Failed, InDoubt };

// Records one payment and says what became of it in one line on standard output (recorded: the
// payment's id) or standard error. With a key, a payment already recorded under it is not
// recorded again, and a lost answer is settled by looking the key up once reconnected.
PayResult payOne(db::Session& session, const QString& prefix, qint64 account, const QDate& day,
                 money::Money amount, const QString& place, const QString& key) {
    QTextStream out(stdout), err(stderr);
    payments::PaymentRecorder recorder(session);
    try {
        payments::PaymentRecorder::checkEnteredDate(day);
        if (!key.isEmpty())
            if (const auto before = recorder.recordedUnder(key)) {
                out << prefix << before->paymentId << " (уже записан с ключом " << key << ")\n";
                return PayResult::Recorded;
            }
        const qint64 id = recorder.recordPayment(account, day, amount, place, key);
        out << prefix << id << "\n";
        return PayResult::Recorded;
    } catch (const payments::PaymentError& e) {
        if (e.kind() == payments::PaymentError::Kind::AlreadyRecorded)
            if (const auto before = recorder.recordedUnder(key)) {
                out << prefix << before->paymentId << " (уже записан с ключом " << key << ")\n";
                return PayResult::Recorded;
            }
        err << prefix << e.message() << "\n";
        return PayResult::Failed;
    } catch (const db::Error& e) {
        if (!e.isCommitInDoubt()) {
            err << prefix << (e.isLockTimeout() ? payments::PaymentRecorder::busyText() : db::failureText(e))
                << "\n";
            return PayResult::Failed;
        }
        // The key settles it once the connection is back; without one the register is shown.
        try {
            if (!key.isEmpty()) {
                if (const auto after = recorder.recordedUnder(key)) {
                    out << prefix << after->paymentId << "\n";
                    return PayResult::Recorded;
                }
                err << prefix << "связь прервалась в момент записи; платеж с ключом " << key
                    << " не записан, повторите команду\n";
                return PayResult::Failed;
            }
            err << prefix << payments::PaymentRecorder::inDoubtText(account, amount) << "\n"
                << recorder.paymentsOfDayText(account, day) << "\n"
                << "Проверьте: korvelctl report или журнал платежей; повтор с --once KEY не запишет "
                   "платеж дважды.\n";
        } catch (const db::Error& again) {
            err << prefix << payments::PaymentRecorder::inDoubtText(account, amount) << "\n"
                << db::failureText(again) << "\n";
        }
        return PayResult::InDoubt;
    }
}

// "ACCOUNT;AMOUNT[;DATE[;PLACE]]": the amount with a comma or a point, the date dd.MM.yyyy (today
// when absent), the place "Офис" when absent. Each line its own transaction and result line.
int payFile(db::Session& session, const QString& path, const QString& keyPrefix) {
    QFile file;
    const bool stdIn = path == QStringLiteral("-");
    if (stdIn) {
        if (!file.open(stdin, QIODevice::ReadOnly))
            return failure(QStringLiteral("стандартный ввод не читается"));
    } else {
        const QString problem = inputFileProblem(path, kBankFileLimit);
        if (!problem.isEmpty())
            return failure(problem);
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            return failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    const QDate today = billing::Clock::serverToday(session);
    int line = 0;
    bool failed = false, inDoubt = false;
    while (!file.atEnd()) {
        QString text = QString::fromUtf8(file.readLine());
        ++line;
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (text.trimmed().isEmpty())
            continue;
        const QString prefix = QStringLiteral("%1: ").arg(line);
        const QStringList f = text.split(QLatin1Char(';'));
        bool accountOk = false;
        const qint64 account = f.value(0).trimmed().toLongLong(&accountOk);
        const auto amount = money::Money::parse(f.value(1));
        const QString dateText = f.value(2).trimmed();
        const QDate day =
            dateText.isEmpty() ? today : QDate::fromString(dateText, QStringLiteral("dd.MM.yyyy"));
        const QString place =
            f.size() > 3 ? f.mid(3).join(QLatin1Char(';')).trimmed() : QStringLiteral("Офис");
        QString problem;
        if (f.size() < 2 || !accountOk)
            problem = QStringLiteral("нужна строка ЛИЦЕВОЙ_СЧЕТ;СУММА[;ДД.ММ.ГГГГ[;МЕСТО]]");
        else if (!amount || amount->kopecks() <= 0)
            problem =
                payments::PaymentRecorder::invalidAmountText() + QStringLiteral(": \"%1\"").arg(f.value(1));
        else if (!day.isValid())
            problem = QStringLiteral("дата \"%1\" не в виде ДД.ММ.ГГГГ").arg(dateText);
        if (!problem.isEmpty()) {
            // Flushed at once, so that the lines come out in the order of the file.
            QTextStream(stderr) << prefix << problem << "\n";
            failed = true;
            continue;
        }
        const QString key = keyPrefix.isEmpty() ? QString() : keyPrefix + QStringLiteral(":%1").arg(line);
        switch (payOne(session, prefix, account, day, *amount,
                       place.isEmpty() ? QStringLiteral("Офис") : place, key)) {
        case PayResult::Recorded:
            break;
        case PayResult::Failed:
            failed = true;
            break;
        case PayResult::InDoubt:
            inDoubt = true;
            break;
        }
    }
    return inDoubt ? kMayBeRecordedStatus : failed ? 1 : 0;
}

} // namespace

int runPay(const QStringList& args) {
    const QString account = QStringLiteral("--account"), amount = QStringLiteral("--amount"),
                  date = QStringLiteral("--date"), place = QStringLiteral("--place"),
                  once = QStringLiteral("--once"), fileOption = QStringLiteral("--file");
    ArgumentReader a(args, {account, amount, date, place, once, fileOption}, {});
    if (!a.ok())
        return usageError(a.error());
    const QString database = a.value(QStringLiteral("--database"), CommonOptions().database);
    if (!a.value(fileOption).isEmpty()) {
        if (!a.value(account).isEmpty() || !a.value(amount).isEmpty() || !a.value(date).isEmpty() ||
            !a.value(place).isEmpty())
            return usageError(QStringLiteral("pay --file takes the payments from the file only"));
        db::Session session(database);
        session.open();
        return payFile(session, a.value(fileOption), a.value(once));
    }
    if (a.value(account).isEmpty() || a.value(amount).isEmpty())
        return usageError(QStringLiteral("pay needs --account N and --amount X, or --file F"));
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

    db::Session session(database);
    session.open();
    if (!day.isValid())
        day = billing::Clock::serverToday(session);
    switch (payOne(session, QString(), accountNumber, day, *money, a.value(place), a.value(once))) {
    case PayResult::Recorded:
        return 0;
    case PayResult::Failed:
        return 1;
    case PayResult::InDoubt:
        break;
    }
    return kMayBeRecordedStatus;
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
