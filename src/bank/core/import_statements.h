// SQL of the payment file import: the file register. The staging of the file's payments and their
// transfer into the register of payments are payments::StagedPayments'.
#pragma once

#include <QString>

namespace bank::sql {

// The file register.
inline QString findFile() {
    return QStringLiteral("select 1 from korvel.reestr where n_reestra = :n_reestra");
}
// The record's number is the file part of its lines' payment keys.
inline QString recordFile() {
    return QStringLiteral("insert into korvel.reestr (n_reestra) values (:n_reestra) returning id_reestr");
}

// After a refused transfer: the first account of the file that is not registered, if any.
inline QString firstUnknownAccount() {
    return QStringLiteral("select a from unnest(cast(:accounts as bigint[])) as a where not exists "
                          "(select 1 from korvel.abonenti s where s.id_abonenta = a) limit 1");
}

} // namespace bank::sql
