// The journal of the office's money settings: every change of the requisites, of a tariff, of
// the password list and of a payment archive, as the server's triggers wrote it (korvel.settings_journal).
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace db {
class Session;
}

namespace requisites {

struct JournalEntry {
    QDateTime changedAt;
    QString changedBy; // the role that logged in
    QString subject;   // "Реквизиты", "Тариф", "Пароли", "Архив"
    QString item;      // the row and the column ("1: inn"), or the archive and what was done
    QString oldValue;  // empty: none (a new row)
    QString newValue;  // empty: none (a removed row)
};

// The journal, the newest change first; at most `limit` entries (0: all). Throws db::Error.
QList<JournalEntry> readSettingsJournal(db::Session& session, int limit = 0);

// One line of an entry: "dd.MM.yyyy hh:mm:ss  ROLE  SUBJECT  ITEM: OLD → NEW".
QString journalLine(const JournalEntry& entry);

} // namespace requisites
