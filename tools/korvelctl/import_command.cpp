// korvelctl import: imports a bank payment file as the import window does, without a window.
#include "tools/korvelctl/commands.h"

#include "bank/core/payment_import.h"
#include "platform/db/error.h"
#include "platform/db/session.h"

#include <QTextStream>

namespace korvelctl {

namespace {

// What the keys of the lines say of a transfer whose COMMIT lost its answer, asked once the
// server is back (and again after it, should it go away meanwhile): `*found` is what it recorded,
// nullopt when nothing. False when the server did not come back within the bound (the doubt
// stays); a failure other than a lost server ends the command as any other.
bool settle(db::Session& session, bank::PaymentImport& import, const bank::ImportError& doubt,
            int waitSeconds, std::optional<bank::ImportOutcome>* found) {
    for (;;) {
        try {
            *found = import.recorded(doubt.fileRecord());
            return true;
        } catch (const db::Error& e) {
            if (!lostServer(e))
                throw;
            if (!waitForServer(session, waitSeconds, e))
                return false;
        }
    }
}

} // namespace

int runImport(const QStringList& args) {
    // The file is the one argument that is neither an option nor an option's value.
    QStringList options;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--database") || args[i] == QLatin1String("--format") ||
            args[i] == kReconnectWaitOption) {
            options << args[i];
            if (i + 1 < args.size())
                options << args[++i];
        } else if (args[i].startsWith(QLatin1String("--"))) {
            options << args[i];
        } else {
            files << args[i];
        }
    }
    const ArgumentReader a(options, {QStringLiteral("--format"), kReconnectWaitOption}, {});
    if (!a.ok())
        return usageError(a.error());
    QString wrongWait;
    const std::optional<int> waitSeconds = reconnectWaitSeconds(a, &wrongWait);
    if (!waitSeconds)
        return usageError(wrongWait);
    if (files.size() != 1)
        return usageError(QStringLiteral("import needs exactly one FILE"));
    if (const QString problem = inputFileProblem(files.first(), kBankFileLimit); !problem.isEmpty())
        return failure(problem);
    std::optional<bank::Layout> layout;
    const QString format = a.value(QStringLiteral("--format"));
    if (!format.isEmpty()) {
        layout = bank::layoutForFormat(format);
        if (!layout)
            return usageError(QStringLiteral("--format is 1..8, csv or erp, not \"%1\"").arg(format));
    }

    db::ConnectionSettings settings;
    settings.database = a.value(QStringLiteral("--database"), db::ConnectionSettings().database);
    db::Session session(settings);
    try {
        session.open();
    } catch (const db::Error& e) {
        if (!lostServer(e) || !waitForServer(session, *waitSeconds, e))
            throw;
    }
    bank::PaymentImport import(session);
    bank::ImportOutcome outcome;
    // A server that goes away is waited for and the file imported again: nothing of a transfer
    // that was not committed is in the register, and one whose COMMIT lost its answer is found by
    // the keys of its lines (then it is done, with what it recorded) or not at all (then nothing of
    // it was written and the file is imported again).
    bool settled = false;
    for (;;) {
        try {
            outcome = import.importFile(files.first(), layout);
            break;
        } catch (const db::Error& e) {
            if (lostServer(e) && waitForServer(session, *waitSeconds, e))
                continue;
            throw;
        } catch (const bank::ImportError& e) {
            const bool lost = e.kind() == bank::ImportError::Kind::ConnectionLost ||
                              e.kind() == bank::ImportError::Kind::InDoubt;
            if (lost && waitForServer(session, *waitSeconds, db::Error(e.detail()))) {
                if (e.kind() != bank::ImportError::Kind::InDoubt)
                    continue;
                std::optional<bank::ImportOutcome> found;
                if (settle(session, import, e, *waitSeconds, &found)) {
                    if (!found)
                        continue; // nothing of it was written
                    outcome = *found;
                    settled = true;
                    break;
                }
            }
            const int status = failure(e.detail().isEmpty() ? e.message() : e.message() + "\n" + e.detail());
            // As for korvelctl pay: a status of its own for "may be recorded", so that a script does
            // not take it for a refusal.
            return e.kind() == bank::ImportError::Kind::InDoubt ? kMayBeRecordedStatus : status;
        }
    }
    QTextStream(stdout)
        << bank::ImportOutcome::message() << "\n"
        << QStringLiteral("Платежей: %1, на сумму %2\n").arg(outcome.count).arg(outcome.total.toString());
    if (settled)
        QTextStream(stdout) << "Связь прервалась в момент записи; строки файла найдены в базе по их ключам: "
                               "платежи записаны.\n";
    return 0;
}

} // namespace korvelctl
