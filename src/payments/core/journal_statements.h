// Statements of the payments journal: its lists, the list choices and the filters.
#pragma once

#include "platform/db/params.h"

#include <QDate>
#include <QString>

namespace payments {

// A statement with the values its filter binds.
struct JournalStatement {
    QString sql;
    db::Params params;
};

// What the combined filter of the journal applies; empty fields do not filter.
struct JournalFilter {
    QString account; // digits as typed
    QString place;
    QDate from, to; // invalid: not set
};

// The journal reads the current register through korvel.d_oplata, or an archive through
// korvel.d_oplata<S> when it is opened on one. Typed values (name, account, place, dates) are
// bound, never put into the text; the rows are those the spliced texts would select.
class JournalStatements {
public:
    // Lists as the journal first opens them, besides the address lists.
    static const QString kPaymentsOfApartment;
    static const QString kPlaces;

    // The payments of a choice in the address lists.
    static const QString kPaymentsOfCity;
    static const QString kPaymentsOfChosenApartment;

    // An empty suffix reads the current register; otherwise it must be an archive name.
    // Throws std::invalid_argument for anything else.
    explicit JournalStatements(const QString& archiveSuffix = QString());
    const QString& archiveSuffix() const { return m_suffix; }
    bool showsArchive() const { return !m_suffix.isEmpty(); }

    QString paymentsOfStreet() const;
    QString paymentsOfEntrance() const;
    JournalStatement paymentsByName(const QString& fio) const;
    JournalStatement filtered(const JournalFilter& filter) const;

private:
    QString view() const;
    QString m_suffix;
};

} // namespace payments
