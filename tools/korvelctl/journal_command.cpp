// korvelctl journal: the journal of the office's money settings (the requisites, the tariffs, the
// password list, the payment archives), the newest change first.
#include "platform/db/session.h"
#include "requisites/core/settings_journal.h"
#include "tools/korvelctl/commands.h"

#include <QTextStream>

namespace korvelctl {

int runJournal(const QStringList& args) {
    const ArgumentReader a(args, {QStringLiteral("--last")}, {});
    if (!a.ok())
        return usageError(a.error());
    int last = 0;
    if (!a.value(QStringLiteral("--last")).isEmpty()) {
        bool ok = false;
        last = a.value(QStringLiteral("--last")).toInt(&ok);
        if (!ok || last <= 0)
            return usageError(QStringLiteral("--last takes a number of changes above 0"));
    }
    db::Session session(a.value(QStringLiteral("--database"), CommonOptions().database));
    session.open();
    const QList<requisites::JournalEntry> entries = requisites::readSettingsJournal(session, last);
    QTextStream out(stdout);
    for (const requisites::JournalEntry& e : entries)
        out << requisites::journalLine(e) << "\n";
    out << "changes: " << entries.size() << "\n";
    return 0;
}

} // namespace korvelctl
