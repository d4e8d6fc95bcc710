// Whether the register's balance columns are what each subscriber's account journal adds up to.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace db {
class Session;
}

namespace billing {

// One value that differs: the column (summa, summa2, dolg, d_otkl, data_zakld), "journal" for a
// subscriber without one, or "closed debt" when the charge history's last closed debt is not the
// debt the journal carried out of that period; the stored value and the journal's.
struct JournalDifference {
    qint64 account = 0;
    QString item;
    QString stored;
    QString journal;
};

// Every difference of every subscriber, or of one account only, in the order of the accounts.
// Throws db::Error when the server refuses.
QList<JournalDifference> journalDifferences(db::Session& session,
                                            std::optional<qint64> account = std::nullopt);

// "л/с 100001: summa 250.00, по журналу 300.00" and the like, for a person.
QString differenceLine(const JournalDifference& d);

} // namespace billing
