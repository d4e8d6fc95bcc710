// Statements of the service requests: registration, the journal, completion and the employees.
#pragma once

#include <QString>

namespace requests::sql {

// Registration. The number the database gives the new request comes back from the insert itself,
// so each workstation prints the request it stored even when several register at once.
inline const QString kInsertRequest = QStringLiteral(
    "insert into korvel.zayavka (id_podezd, id_abonenta, text_zayavki, data_vvoda, status, data_vipolneniya, "
    "chto_sdelsno, id_sotrudnika) values (:id_podezd, :id_abonenta, :text_zayavki, :data_vvoda, :status, "
    ":data_vipolneniya, :chto_sdelsno, :id_sotrudnika) returning id_zayavki");
inline const QString kPrintedRequest =
    QStringLiteral("select * from korvel.d_zayavka where id_zayavki=:id_zayavki");

// The apartments of the entrance chosen in the registration window (its address is the shell's picker).
inline const QString kChoiceApartments = QStringLiteral(
    "select *, COALESCE(n_kvartiri)||COALESCE(n_kvartiri_liter,'') as NLK from korvel.abonenti where "
    "id_podezd=:id_podezd order by n_kvartiri");

// The journal's request lists (its address lists are the shell's).
inline const QString kJournalInitial =
    QStringLiteral("select *  from korvel.d_zayavka ORDER BY  id_zayavki desc");
inline const QString kJournalAfterReset =
    QStringLiteral("select *  from korvel.d_zayavka ORDER BY id_zayavki DESC");
inline const QString kJournalByNumber = QStringLiteral(
    "select *  from korvel.d_zayavka WHERE id_zayavki=:id_zayavki ORDER BY data_vvoda  DESC, id_zayavki ASC");
inline const QString kRequestsOfCity = QStringLiteral(
    "select *  from korvel.d_zayavka where city=:city ORDER BY data_vvoda  DESC, id_zayavki ASC ;");
inline const QString kRequestsOfStreet = QStringLiteral(
    "select *  from korvel.d_zayavka where street=:street ORDER BY data_vvoda  DESC, id_zayavki ASC");
inline const QString kRequestsOfEntrance = QStringLiteral(
    "select *  from korvel.d_zayavka where id_podezd=:id_podezd ORDER BY data_vvoda  DESC, id_zayavki ASC;");
inline const QString kRequestsOfApartment =
    QStringLiteral("select *  from korvel.d_zayavka where id_abonenta=:id_abonenta ORDER BY data_vvoda  "
                   "DESC, id_zayavki ASC");
inline const QString kFilteredBase = QStringLiteral("select *  from korvel.d_zayavka");
inline const QString kFilteredOrder = QStringLiteral(" ORDER BY data_vvoda  DESC, id_zayavki ASC");
// The selected requests of the journal, in the order of the numbers given (the grid's order).
inline const QString kSelectedRequests =
    QStringLiteral("select * from korvel.d_zayavka where id_zayavki = ANY (CAST(:ids AS integer[])) "
                   "ORDER BY array_position(CAST(:ids AS integer[]), id_zayavki)");

// Completion and correction read the request itself.
inline const QString kCompletionRequest =
    QStringLiteral("select * from korvel.zayavka where id_zayavki=:id_zayavki");
inline const QString kEditorRequest =
    QStringLiteral("select *  from korvel.zayavka where id_zayavki=:id_zayavki");
// Completion writes only what it is about, so a text corrected meanwhile elsewhere survives.
inline const QString kCompleteRequest = QStringLiteral(
    "update korvel.zayavka set status = :status, data_vipolneniya = :data_vipolneniya, chto_sdelsno = "
    ":chto_sdelsno, id_sotrudnika = :id_sotrudnika where id_zayavki = :id_zayavki");
inline const QString kCorrectText =
    QStringLiteral("update korvel.zayavka set text_zayavki = :text_zayavki where id_zayavki = :id_zayavki");
// The windows write their change only over the request as they read it: completed, its date,
// executor or description changed, or the text corrected meanwhile on another workstation (or
// the request deleted), the statement writes nothing and korvel.row_written refuses it.
inline const QString kCompleteReadRequest = QStringLiteral(
    "with written as (update korvel.zayavka set status = :status, data_vipolneniya = :data_vipolneniya, "
    "chto_sdelsno = :chto_sdelsno, id_sotrudnika = :id_sotrudnika where id_zayavki = :id_zayavki and status "
    "is not distinct from :old_status and data_vipolneniya is not distinct from :old_data_vipolneniya and "
    "chto_sdelsno is not distinct from :old_chto_sdelsno and id_sotrudnika is not distinct from "
    ":old_id_sotrudnika returning id_zayavki) select korvel.row_written(count(*)) from written");
inline const QString kCorrectReadText = QStringLiteral(
    "with written as (update korvel.zayavka set text_zayavki = :text_zayavki where id_zayavki = :id_zayavki "
    "and text_zayavki is not distinct from :old_text_zayavki returning id_zayavki) "
    "select korvel.row_written(count(*)) from written");
inline const QString kDeleteRequest =
    QStringLiteral("delete from korvel.zayavka where id_zayavki = :id_zayavki");

// Employees.
inline const QString kEmployeesForFilter =
    QStringLiteral("select *, fio_sot||' - '||status as tex from korvel.sotrudnik order by fio_sot asc");
inline const QString kEmployeesForCompletion = QStringLiteral(
    "select * from korvel.sotrudnik  where status='Работает' ORDER BY status ASC, fio_sot ASC");
inline const QString kEmployees =
    QStringLiteral("select * from korvel.sotrudnik ORDER BY status ASC, fio_sot ASC");
inline const QString kAddEmployee =
    QStringLiteral("insert into korvel.sotrudnik (fio_sot, status) values (:fio_sot, :status)");
inline const QString kRenameEmployee = QStringLiteral(
    "update korvel.sotrudnik set fio_sot = :fio_sot, status = :status where id_sotrudnika = :id_sotrudnika");
// The window's rename, written only over the employee as it was read: a name or status changed
// meanwhile on another workstation (a dismissal) is not undone, and korvel.row_written refuses.
inline const QString kRenameReadEmployee = QStringLiteral(
    "with written as (update korvel.sotrudnik set fio_sot = :fio_sot, status = :status where id_sotrudnika = "
    ":id_sotrudnika and fio_sot is not distinct from :old_fio_sot and status is not distinct from "
    ":old_status "
    "returning id_sotrudnika) select korvel.row_written(count(*)) from written");
inline const QString kDeleteEmployeeRequests =
    QStringLiteral("DELETE FROM korvel.zayavka WHERE id_sotrudnika=:id_sotrudnika;");
inline const QString kDeleteEmployee =
    QStringLiteral("DELETE FROM korvel.sotrudnik WHERE id_sotrudnika=:id_sotrudnika;");

} // namespace requests::sql
