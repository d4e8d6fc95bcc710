/*
 * Reads the server's settings journal, newest first, into JournalEntry values and renders one
 * entry as a line of text.
 */
#include "requisites/core/settings_journal.h"

#include "platform/db/session.h"

namespace requisites {

namespace {

// A limit of zero or below makes the case yield null, and a null LIMIT reads every row. For
// example, 0 gives the whole journal and 50 gives the newest 50. Ordering by id desc settles
// changes that share a timestamp.
const QString kJournalSql = QStringLiteral(
    "select changed_at, changed_by, subject, item, old_value, new_value from korvel.settings_journal "
    "order by changed_at desc, id desc limit case when :limit > 0 then :limit end");

} // namespace

QList<JournalEntry> readSettingsJournal(db::Session& session, int limit) {
    const db::Result r = session.read(kJournalSql, {{QStringLiteral("limit"), limit}});
    QList<JournalEntry> entries;
    entries.reserve(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i)
        entries.append({r.value(i, 0).toDateTime(), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4),
                        r.text(i, 5)});
    return entries;
}

QString journalLine(const JournalEntry& entry) {
    return QStringLiteral("%1  %2  %3  %4: %5 → %6")
        .arg(entry.changedAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), entry.changedBy,
             entry.subject, entry.item, entry.oldValue.isEmpty() ? QStringLiteral("—") : entry.oldValue,
             entry.newValue.isEmpty() ? QStringLiteral("—") : entry.newValue);
}

} // namespace requisites
