// korvelctl check: the register's balances against the account journal.
#include "billing/account_check.h"
#include "platform/db/session.h"
#include "tools/korvelctl/commands.h"

#include <QSet>
#include <QTextStream>

namespace korvelctl {

int runCheck(const QStringList& args) {
    const QString accountOption = QStringLiteral("--account");
    const ArgumentReader a(args, {accountOption}, {});
    if (!a.ok())
        return usageError(a.error());
    std::optional<qint64> account;
    // Without --account the whole register is checked; with it, only that account, which must be a
    // number above 0.
    if (!a.value(accountOption).isEmpty()) {
        bool ok = false;
        account = a.value(accountOption).toLongLong(&ok);
        if (!ok || *account <= 0)
            return usageError(QStringLiteral("--account takes an account number above 0"));
    }
    db::Session session(a.value(QStringLiteral("--database"), CommonOptions().database));
    session.open();
    // The account is looked up first, so an unknown number fails with status 1 instead of showing
    // no differences.
    if (account && session.read(QStringLiteral("select 1 from korvel.abonenti where id_abonenta = :id"),
                                {{QStringLiteral("id"), *account}})
                           .rowCount() == 0)
        return failure(QStringLiteral("Лицевой счет %1 не зарегистрирован").arg(*account));
    const QList<billing::JournalDifference> differences = billing::journalDifferences(session, account);
    QTextStream out(stdout);
    // Several difference lines may belong to one account; the set counts each account once.
    QSet<qint64> accounts;
    for (const billing::JournalDifference& d : differences) {
        out << billing::differenceLine(d) << "\n";
        accounts.insert(d.account);
    }
    out << "accounts differing: " << accounts.size() << "\n";
    // Status 1 when any account differs, so a script can tell a mismatch from a clean run.
    return accounts.isEmpty() ? 0 : 1;
}

} // namespace korvelctl
