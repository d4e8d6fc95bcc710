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
// A change from the editor is written only over the entrance as the editor read it: every column it
// shows must still hold the value read, or the change would undo another workstation's (a new
// warranty end, another access code). The charge date, which the editor does not show, is neither
// written nor compared, so a charge run recorded meanwhile stays. Writing nothing (the entrance
// changed or is gone) is refused by korvel.row_written.
inline const QString kEntranceModify = QStringLiteral(
    "with written as (update korvel.podezd set id_street = :id_street, id_firmi = :id_firmi, "
    "n_podezda = :n_podezda, koll_abon = :koll_abon, data_montaga = :data_montaga, data_nachisl = "
    ":data_nachisl, parol = :parol, korpus = :korpus, n_dom = :n_dom, litera_doma = :litera_doma "
    "where id_podezd = :id_podezd and id_street is not distinct from :old_id_street and id_firmi is not "
    "distinct from :old_id_firmi and n_podezda is not distinct from :old_n_podezda and koll_abon is not "
    "distinct from :old_koll_abon and data_montaga is not distinct from :old_data_montaga and "
    "data_nachisl is not distinct from :old_data_nachisl and parol is not distinct from :old_parol and "
    "korpus is not distinct from :old_korpus and n_dom is not distinct from :old_n_dom and litera_doma "
    "is not distinct from :old_litera_doma returning id_podezd) "
    "select korvel.row_written(count(*)) from written");
// The charge date dialog writes only the one column it shows, so that an editor's change stored
// meanwhile is not undone.
inline const QString kEntranceChargeDateModify =
    QStringLiteral("update korvel.podezd set data_nachis = :data_nachis where id_podezd = :id_podezd");
inline const QString kEntranceDelete =
    QStringLiteral("delete from korvel.podezd where id_podezd = :id_podezd");

// Every entrance receives the charge date. The date is the dialog's own QDate, written by the
// program in the "#YYYY-MM-DD#" form the server reads as a date.
inline QString chargeDateForAllEntrances(const QDate& date) {
    return QStringLiteral("update korvel.podezd set data_nachis = '") +
           date.toString(QStringLiteral("#yyyy-MM-dd#")) + QStringLiteral("' ");
}

} // namespace subscribers::sql
