// korvelctl pay, scan and archive: one payment, one scanned notice, or the archiving of the
// register, through the payment core.
#include "billing/clock.h"
#include "payments/core/payment_archiver.h"
#include "payments/core/payment_desk.h"
#include "payments/core/payment_recorder.h"
#include "platform/db/failure_text.h"
#include "platform/db/session.h"
#include "platform/money/money.h"
#include "platform/settings/app_paths.h"
#include "platform/settings/workstation_settings.h"
#include "tools/korvelctl/commands.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QTextStream>

namespace korvelctl {

namespace {

// The four ends of one payment. runPay turns them into exit statuses 0, 1, kKeyReusedStatus and
// kMayBeRecordedStatus. payFile gathers them over all lines, where InDoubt outranks KeyReused and
// KeyReused outranks Failed.
enum class PayResult { Recorded, Failed, InDoubt, KeyReused };

// Single-quotes a value for a POSIX shell and turns each quote inside it into '\'' (close, escaped
// quote, reopen), so the printed retry command can be pasted as it stands; O'Neil becomes
// 'O'\''Neil'.
QString quoted(const QString& v) {
    return QStringLiteral("'") + QString(v).replace(QStringLiteral("'"), QStringLiteral("'\\''")) +
           QStringLiteral("'");
}

// The key of a payment given without --once: its values and the day it is run, so that the same
// command run again the same day finds its payment instead of recording a second one.
QString valuesKey(const QDate& today, qint64 account, money::Money amount, const QDate& day,
                  const QString& place) {
    // The server's today comes first, so the same values run on a later day make a new key and
    // record a new payment. The place is taken as given, empty or not, so two runs differing only
    // in --place get different keys.
    return QStringLiteral("pay:%1:%2:%3:%4:%5")
        .arg(today.toString(Qt::ISODate))
        .arg(account)
        .arg(amount.toFileString(), day.toString(Qt::ISODate), place);
}

// Whether the payment recorded under a key is the one asked for now.
bool samePayment(const payments::PaymentRecorder::KeyedPayment& p, qint64 account, money::Money amount,
                 const QDate& day, const QString& place) {
    // A recorded payment without a valid date matches any day asked for. The account, the amount
    // and the place must all be equal, or the key counts as reused.
    return p.account == account && p.amount == amount && (!p.date.isValid() || p.date == day) &&
           p.place == place;
}

// Records one payment under its key and says what became of it in one line on standard output
// (recorded: the payment's id) or standard error. A payment already recorded under the key is
// not recorded again (the same values: it is the same payment; other values: the key was reused,
// an error of its own); a lost answer is settled by looking the key up once reconnected, and when
// even that fails, `retry` is the command that is safe to run next.
PayResult payOne(db::Session& session, const QString& prefix, qint64 account, const QDate& day,
                 money::Money amount, const QString& place, const QString& key, const QString& retry,
                 int waitSeconds) {
    // Results go to standard output, one line with the payment's id. Problems and warnings go to
    // standard error, each line led by the caller's prefix ("7: " for a file's seventh line,
    // nothing for a single payment).
    QTextStream out(stdout), err(stderr);
    payments::PaymentRecorder recorder(session);
    // Shared by the lookup before recording and by the AlreadyRecorded handler below. The same
    // values report the earlier id as recorded; other values report the earlier payment's account,
    // amount, date and place and leave nothing recorded.
    const auto recordedBefore = [&](const payments::PaymentRecorder::KeyedPayment& before) {
        if (samePayment(before, account, amount, day, place)) {
            out << prefix << before.paymentId << " (уже записан с ключом " << key << ")\n";
            return PayResult::Recorded;
        }
        err << prefix << "ключ " << key << " уже использован для другого платежа: №" << before.paymentId
            << ", л. счет " << before.account << ", " << before.amount.toString() << " руб."
            << (before.date.isValid() ? QStringLiteral(", ") + before.date.toString(Qt::ISODate) : QString())
            << (before.place.isEmpty() ? QString() : QStringLiteral(", ") + before.place)
            << "; платеж не записан\n";
        return PayResult::KeyReused;
    };
    try {
        // Checked before the key is looked up, so the date is judged first whatever the key
        // already holds.
        payments::PaymentRecorder::checkEnteredDate(day);
        // A key found here is never recorded again, which is what lets the same command or file be
        // run twice.
        if (const auto before = recorder.recordedUnder(key))
            return recordedBefore(*before);
        // Another run can take the key between the lookup and this call. The recorder's
        // AlreadyRecorded error is then settled below by looking the key up again.
        const qint64 id = recorder.recordPayment(account, day, amount, place, key);
        out << prefix << id << "\n";
        // The id is already printed. out is flushed first so that, on one terminal, the id line
        // comes before the warning about the unconfirmed commit.
        if (session.commitUnconfirmed()) {
            out.flush();
            err << prefix << payments::PaymentRecorder::unconfirmedText(id) << "\n";
        }
        return PayResult::Recorded;
    } catch (const payments::PaymentError& e) {
        // Only AlreadyRecorded with a key that can now be found goes to the same-or-reused
        // decision. If the lookup finds nothing, the error's message is printed and the payment
        // counts as failed.
        if (e.kind() == payments::PaymentError::Kind::AlreadyRecorded)
            if (const auto before = recorder.recordedUnder(key))
                return recordedBefore(*before);
        err << prefix << e.message() << "\n";
        return PayResult::Failed;
    } catch (const db::Error& e) {
        // Any database error other than an in-doubt commit means nothing was committed. After a
        // lost server and a successful wait, the whole call runs again recursively with the same
        // key, so the lookup at its top is repeated. An in-doubt commit falls through to the loop
        // below.
        if (!e.isCommitInDoubt()) {
            // The server went away before the payment was committed: nothing is written, and once
            // it is back the payment is sent again under its key.
            if (lostServer(e) && waitForServer(session, waitSeconds, e))
                return payOne(session, prefix, account, day, amount, place, key, retry, waitSeconds);
            // A lock timeout gets the recorder's busy text; any other error gets the general
            // failure text.
            err << prefix << (e.isLockTimeout() ? payments::PaymentRecorder::busyText() : db::failureText(e))
                << "\n";
            return PayResult::Failed;
        }
    }
    // The answer to COMMIT was lost: the key settles it once the connection is back.
    for (;;)
        try {
            // After a lost COMMIT answer, the key alone tells what happened. Found means recorded,
            // with its id; not found means nothing was written and the command can simply be
            // repeated.
            if (const auto after = recorder.recordedUnder(key)) {
                out << prefix << after->paymentId << " (связь прервалась в момент записи; платеж записан)\n";
                return PayResult::Recorded;
            }
            err << prefix << "связь прервалась в момент записи; платеж с ключом " << key
                << " не записан, повторите команду\n";
            return PayResult::Failed;
        } catch (const db::Error& again) {
            // A lookup lost again waits for the server and tries once more, within the same bound
            // each time.
            if (lostServer(again) && waitForServer(session, waitSeconds, again))
                continue;
            // Only here is the outcome unknown. The retry command carries the same key, so running
            // it either finds the payment or records it once.
            err << prefix << payments::PaymentRecorder::inDoubtText(account, amount) << "\n"
                << db::failureText(again) << "\n"
                << "Платеж записан с ключом " << key
                << " или не записан вовсе. Безопасно повторить только так (ключ "
                << "не даст записать его дважды):\n  " << retry << "\n";
            return PayResult::InDoubt;
        }
}

// "ACCOUNT;AMOUNT[;DATE[;PLACE]]": the amount with a comma or a point, the date dd.MM.yyyy (today
// when absent), the place "Офис" when absent. Each line its own transaction, its own key
// (KEY:LINE) and its own result line. Without --once the key is made of the day and the file's
// contents, so that the same file run again the same day records none of its lines twice.
int payFile(db::Session& session, const QString& path, QString keyPrefix, int waitSeconds) {
    // "-" reads standard input, which gets no size check. A named file goes through
    // inputFileProblem with kBankFileLimit before it is opened.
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
    // The whole contents are read at once because they are needed twice: for the hash in the
    // default key prefix and for the lines.
    const QByteArray contents = file.readAll();
    // The server's date, not this machine's, is used both as the default payment date and in the
    // default key prefix.
    const QDate today = billing::Clock::serverToday(session);
    // Without --once, the prefix is the server's today plus the first 16 hex digits of the
    // contents' SHA-256. An edited file therefore gets a new prefix, and its unchanged lines are
    // not recognised as recorded.
    if (keyPrefix.isEmpty())
        keyPrefix =
            QStringLiteral("pay-file:%1:%2")
                .arg(today.toString(Qt::ISODate),
                     QString::fromLatin1(
                         QCryptographicHash::hash(contents, QCryptographicHash::Sha256).toHex().left(16)));
    // Standard input cannot be named again, so the retry tells the user to feed the same file. The
    // fixed prefix keeps each line's key only while the lines keep their numbers.
    const QString retry =
        stdIn ? QStringLiteral("korvelctl pay --file - --once %1 < (тот же файл)").arg(quoted(keyPrefix))
              : QStringLiteral("korvelctl pay --file %1 --once %2").arg(quoted(path), quoted(keyPrefix));
    // Every physical line is counted, blank ones too, so a line's key and its message number both
    // match its place in the file.
    int line = 0;
    bool failed = false, inDoubt = false, reused = false;
    // A final newline leaves an empty last element, which the blank-line check skips.
    for (const QByteArray& raw : contents.split('\n')) {
        QString text = QString::fromUtf8(raw);
        ++line;
        // Windows line ends would otherwise stay on the last field, the place.
        while (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (text.trimmed().isEmpty())
            continue;
        const QString prefix = QStringLiteral("%1: ").arg(line);
        const QStringList f = text.split(QLatin1Char(';'));
        bool accountOk = false;
        // QStringList::value gives an empty string for a missing field, so a short line yields a
        // failed parse instead of an out-of-range access.
        const qint64 account = f.value(0).trimmed().toLongLong(&accountOk);
        const auto amount = money::Money::parse(f.value(1));
        const QString dateText = f.value(2).trimmed();
        const QDate day =
            dateText.isEmpty() ? today : QDate::fromString(dateText, QStringLiteral("dd.MM.yyyy"));
        // All fields from the fourth on are rejoined, so a place holding semicolons survives:
        // "12;5,00;;Касса;2" gives today as the date and "Касса;2" as the place.
        QString place = f.size() > 3 ? f.mid(3).join(QLatin1Char(';')).trimmed() : QStringLiteral("Офис");
        if (place.isEmpty())
            place = QStringLiteral("Офис");
        QString problem;
        // Only the first problem is reported, in this order: the line's form, then the amount
        // (which must be above zero), then the date.
        if (f.size() < 2 || !accountOk)
            problem = QStringLiteral("нужна строка ЛИЦЕВОЙ_СЧЕТ;СУММА[;ДД.ММ.ГГГГ[;МЕСТО]]");
        else if (!amount || amount->kopecks() <= 0)
            problem =
                payments::PaymentRecorder::invalidAmountText() + QStringLiteral(": \"%1\"").arg(f.value(1));
        else if (!day.isValid())
            problem = QStringLiteral("дата \"%1\" не в виде ДД.ММ.ГГГГ").arg(dateText);
        // A bad line is skipped and marks the run as failed; the lines after it are still paid.
        if (!problem.isEmpty()) {
            // Flushed at once, so that the lines come out in the order of the file.
            QTextStream(stderr) << prefix << problem << "\n";
            failed = true;
            continue;
        }
        const QString key = keyPrefix + QStringLiteral(":%1").arg(line);
        // Each line is its own payOne call, with its own transaction and its own wait for a lost
        // server.
        switch (payOne(session, prefix, account, day, *amount, place, key, retry, waitSeconds)) {
        case PayResult::Recorded:
            break;
        case PayResult::Failed:
            failed = true;
            break;
        case PayResult::InDoubt:
            inDoubt = true;
            break;
        case PayResult::KeyReused:
            reused = true;
            break;
        }
    }
    // One in-doubt line decides the status whatever else happened. A file with one failed line and
    // one reused key exits with kKeyReusedStatus.
    return inDoubt ? kMayBeRecordedStatus : reused ? kKeyReusedStatus : failed ? 1 : 0;
}

} // namespace

int runPay(const QStringList& args) {
    const QString account = QStringLiteral("--account"), amount = QStringLiteral("--amount"),
                  date = QStringLiteral("--date"), place = QStringLiteral("--place"),
                  once = QStringLiteral("--once"), fileOption = QStringLiteral("--file");
    // All options take values and there are no flags. kReconnectWaitOption bounds the wait for a
    // lost server.
    ArgumentReader a(args, {account, amount, date, place, once, fileOption, kReconnectWaitOption}, {});
    if (!a.ok())
        return usageError(a.error());
    QString wrongWait;
    // An empty option falls back to the workstation settings' wait. A value that is not a whole
    // number of seconds, or is below zero, is a usage error.
    const std::optional<int> waitSeconds = reconnectWaitSeconds(a, &wrongWait);
    if (!waitSeconds)
        return usageError(wrongWait);
    // The first connection waits for the server as a lost one does.
    const auto openWaiting = [&](db::Session& session) {
        try {
            session.open();
        } catch (const db::Error& e) {
            if (!lostServer(e) || !waitForServer(session, *waitSeconds, e))
                throw;
        }
    };
    const QString database = a.value(QStringLiteral("--database"), CommonOptions().database);
    // With --file, --once is the key prefix of the lines and not a whole key, so no other payment
    // option may come with it.
    if (!a.value(fileOption).isEmpty()) {
        if (!a.value(account).isEmpty() || !a.value(amount).isEmpty() || !a.value(date).isEmpty() ||
            !a.value(place).isEmpty())
            return usageError(QStringLiteral("pay --file takes the payments from the file only"));
        db::Session session(database);
        openWaiting(session);
        return payFile(session, a.value(fileOption), a.value(once), *waitSeconds);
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
        // A single payment's --date is in ISO form (YYYY-MM-DD), unlike the dd.MM.yyyy dates in a
        // file.
        day = QDate::fromString(a.value(date), Qt::ISODate);
        if (!day.isValid())
            return usageError(QStringLiteral("date \"%1\" is not YYYY-MM-DD").arg(a.value(date)));
    }

    db::Session session(database);
    openWaiting(session);
    // Today comes from the server after connecting; it becomes the payment date when --date is
    // absent.
    const QDate today = billing::Clock::serverToday(session);
    if (!day.isValid())
        day = today;
    // --once is used verbatim as the key. Otherwise the key is built from the values, with the
    // resolved day.
    const QString key = a.value(once).isEmpty() ? valuesKey(today, accountNumber, *money, day, a.value(place))
                                                : a.value(once);
    // The retry names the resolved day and the amount in file form, and always passes the key with
    // --once, so a rerun on a later day keeps the same key. --database is repeated only when it
    // was given.
    QString retry = QStringLiteral("korvelctl pay");
    if (!a.value(QStringLiteral("--database")).isEmpty())
        retry += QStringLiteral(" --database ") + quoted(database);
    retry += QStringLiteral(" --account %1 --amount %2 --date %3")
                 .arg(accountNumber)
                 .arg(money->toFileString(), day.toString(Qt::ISODate));
    if (!a.value(place).isEmpty())
        retry += QStringLiteral(" --place ") + quoted(a.value(place));
    retry += QStringLiteral(" --once ") + quoted(key);
    switch (
        payOne(session, QString(), accountNumber, day, *money, a.value(place), key, retry, *waitSeconds)) {
    case PayResult::Recorded:
        return 0;
    case PayResult::Failed:
        return 1;
    case PayResult::KeyReused:
        return kKeyReusedStatus;
    case PayResult::InDoubt:
        break;
    }
    // InDoubt leaves the switch and ends here.
    return kMayBeRecordedStatus;
}

// One scan as the desk takes it: the payment recorded, or the question it asks (nothing
// recorded unless --yes answers every question), or the refusal.
int runScan(const QStringList& args) {
    // The arguments are split by hand. --database, --date and --place take the next argument as
    // their value. Other "--" arguments go to ArgumentReader to be judged, and everything else is
    // scan text.
    QStringList options, texts;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--database") || arg == QLatin1String("--date") ||
            arg == QLatin1String("--place")) {
            options << arg;
            if (i + 1 < args.size())
                options << args[++i];
        } else if (arg.startsWith(QLatin1String("--"))) {
            options << arg;
        } else {
            texts << arg;
        }
    }
    const QString date = QStringLiteral("--date"), place = QStringLiteral("--place"),
                  yes = QStringLiteral("--yes");
    const ArgumentReader a(options, {date, place}, {yes});
    if (!a.ok())
        return usageError(a.error());
    // Zero texts or more than one text is a usage error, so the text is never joined from pieces.
    if (texts.size() != 1)
        return usageError(QStringLiteral("scan needs exactly one TEXT (or - for standard input)"));
    QString text = texts.first();
    if (text == QStringLiteral("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return failure(QStringLiteral("стандартный ввод не читается"));
        // Only the first line of standard input is read, at most 64 KiB of it, and trimmed.
        text = QString::fromUtf8(in.readLine(64 * 1024)).trimmed();
    }
    QDate day;
    if (!a.value(date).isEmpty()) {
        day = QDate::fromString(a.value(date), Qt::ISODate);
        if (!day.isValid())
            return usageError(QStringLiteral("date \"%1\" is not YYYY-MM-DD").arg(a.value(date)));
    }
    // The workstation's ini gives the desk its charging mode, months per notice and payment
    // ceiling in months.
    const settings::WorkstationSettings workstation(settings::AppPaths::forThisProgram().iniPath());
    db::Session session(a.value(QStringLiteral("--database"), CommonOptions().database));
    session.open();
    if (!day.isValid())
        day = billing::Clock::serverToday(session);
    payments::PaymentDesk desk(session,
                               workstation.chargingInArrears() ? billing::ChargingMode::InArrears
                                                               : billing::ChargingMode::InAdvance,
                               workstation.monthsPerNotice(), workstation.paymentCeilingMonths());
    QTextStream out(stdout), err(stderr);
    // Holds the questions answered so far, each ORed in as the loop meets it.
    payments::DeskAnswer::Confirmed confirmed = 0;
    payments::DeskAnswer answer = desk.scan(text, day, a.value(place));
    // A refusal ends with 1. Without --yes, a question is printed on standard output and ends with
    // kAsksStatus, with nothing recorded. With --yes, the question is added to confirmed and the
    // text is scanned again with every confirmation so far. Anything else is recorded.
    for (;;) {
        if (answer.kind == payments::DeskAnswer::Kind::Refuse) {
            err << answer.text << "\n";
            return 1;
        }
        if (answer.kind == payments::DeskAnswer::Kind::Ask) {
            if (!a.flag(yes)) {
                out << answer.text << "\n";
                return kAsksStatus;
            }
            confirmed |= answer.question;
            answer = desk.scan(text, day, a.value(place), confirmed);
            continue;
        }
        const payments::DeskResult r = desk.record(answer);
        switch (r.kind) {
        case payments::DeskResult::Kind::Recorded:
            out << r.paymentId << "\n";
            if (!r.text.isEmpty())
                err << r.text << "\n";
            return 0;
        case payments::DeskResult::Kind::Ask:
            // record can raise a question of its own. It replaces the answer, and the loop treats
            // it like one from scan.
            answer = r.question;
            continue;
        case payments::DeskResult::Kind::Refused:
        case payments::DeskResult::Kind::NotRecorded:
            err << r.text << "\n";
            return 1;
        case payments::DeskResult::Kind::InDoubt:
            // The notice's key comes from the last answer, the one that was being recorded.
            err << r.text << "\n"
                << "Безопасно повторить тот же скан: извещение записано с ключом " << answer.key
                << ", и если платеж записан, korvelctl scan спросит, а не запишет его снова (выход 4).\n";
            return kMayBeRecordedStatus;
        }
    }
}

// Moves payments into an archive and prints the success text, the archive's name and the number of
// payments moved.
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
        // The detail follows the message after a colon only when it is not empty.
        return failure(e.detail().isEmpty() ? e.message() : e.message() + QStringLiteral(": ") + e.detail());
    }
}

} // namespace korvelctl
