// Statements of the main window's lists.
#pragma once

#include <QDate>
#include <QString>

namespace shell::sql {

inline const QString kCities = QStringLiteral("select * from korvel.gorod ORDER BY id_gorod ASC");
inline const QString kStreets =
    QStringLiteral("select * from korvel.street where id_gorod=:id_gorod ORDER BY street ASC");
inline const QString kEntrancesOfStreet =
    QStringLiteral("select * from korvel.d_podezda where id_street=:id_street ORDER BY  n_dom ASC, korpus "
                   "ASC, n_podezda ASC;");
inline const QString kEntrancesOfCity = QStringLiteral(
    "select * from korvel.d_podezda where city=:city ORDER BY n_dom ASC, korpus ASC, n_podezda ASC;");
inline const QString kRequisites = QStringLiteral("select * from korvel.dann ORDER BY id ASC");

// Entrances whose last charge date lies before the date (spliced in the "#YYYY-MM-DD#" form the
// server reads as a date; the date is the program's own, never typed text).
inline QString entrancesDueBefore(const QDate& date) {
    return QStringLiteral("select * from korvel.d_podezda where data_nachis <'") +
           date.toString(QStringLiteral("#yyyy-MM-dd#")) + QStringLiteral("' ORDER BY  d_podezda.n_dom ASC;");
}

} // namespace shell::sql
