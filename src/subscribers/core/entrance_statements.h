// Statements on entrances used by the entrance editor, the deletion dialog and the charge date dialog.
#pragma once

#include <QDate>
#include <QString>

namespace subscribers::sql {

// The main window's current entrance.
inline const QString kEntrance = QStringLiteral("select * from korvel.podezd where id_podezd=:id_podezd");
inline const QString kEntranceInsert =
    QStringLiteral("insert into korvel.podezd (id_street, id_firmi, n_podezda, koll_abon, data_montaga, "
                   "data_nachisl, parol, "
                   "data_nachis, korpus, n_dom, litera_doma) values (:id_street, :id_firmi, :n_podezda, "
                   ":koll_abon, :data_montaga, "
                   ":data_nachisl, :parol, :data_nachis, :korpus, :n_dom, :litera_doma)");
inline const QString kEntranceModify = QStringLiteral(
    "update korvel.podezd set id_street = :id_street, id_firmi = :id_firmi, n_podezda = :n_podezda, "
    "koll_abon = "
    ":koll_abon, data_montaga = :data_montaga, data_nachisl = :data_nachisl, parol = :parol, data_nachis = "
    ":data_nachis, korpus = :korpus, n_dom = :n_dom, litera_doma = :litera_doma where id_podezd = "
    ":id_podezd");
inline const QString kEntranceDelete =
    QStringLiteral("delete from korvel.podezd where id_podezd = :id_podezd");

// Every entrance receives the charge date. The date is the dialog's own QDate, written by the
// program in the "#YYYY-MM-DD#" form the server reads as a date.
inline QString chargeDateForAllEntrances(const QDate& date) {
    return QStringLiteral("update korvel.podezd set data_nachis = '") +
           date.toString(QStringLiteral("#yyyy-MM-dd#")) + QStringLiteral("' ");
}

} // namespace subscribers::sql
