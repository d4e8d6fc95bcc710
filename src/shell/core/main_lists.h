// Statements of the main window's lists besides the address lists (shell/core/address_lists.h).
#pragma once

#include <QDate>
#include <QString>

namespace shell::sql {

// Entrances whose last charge date lies before the date (spliced in the "#YYYY-MM-DD#" form the
// server reads as a date; the date is the program's own, never typed text).
inline QString entrancesDueBefore(const QDate& date) {
    return QStringLiteral("select * from korvel.d_podezda where data_nachis <'") +
           date.toString(QStringLiteral("#yyyy-MM-dd#")) + QStringLiteral("' ORDER BY  d_podezda.n_dom ASC;");
}

} // namespace shell::sql
