// korvelctl import: imports a bank payment file as the import window does, without a window.
#include "tools/korvelctl/commands.h"

#include "bank/core/payment_import.h"
#include "platform/db/error.h"
#include "platform/db/session.h"

#include <QTextStream>

namespace korvelctl {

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
    // that was not committed is in the register, and one whose COMMIT lost its answer is found in
    // the accepted-files list (the import is then refused as a repeat, which here means done).
    bool afterDoubt = false;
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
                afterDoubt = afterDoubt || e.kind() == bank::ImportError::Kind::InDoubt;
                continue;
            }
            if (afterDoubt && e.kind() == bank::ImportError::Kind::AlreadyImported) {
                QTextStream(stdout)
                    << bank::ImportOutcome::message() << "\n"
                    << "Связь прервалась в момент записи; файл есть в списке принятых: его платежи "
                       "записаны.\n";
                return 0;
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
    return 0;
}

} // namespace korvelctl
