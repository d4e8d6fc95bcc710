// Statements of the main window's lists besides the address lists (shell/core/address_lists.h).
#pragma once

#include <QDate>
#include <QString>

namespace shell::sql {

// Every subscriber of the register in the subscriber list, while a subscriber chosen in another
// list (the disconnected apartments, the list of all subscribers) is being edited.
inline const QString kAllSubscribers = QStringLiteral(
    "select *, ((100*znachenie-znachl*znachenie)/100) as some_value, "
    "((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg  as xxx, "
    "(((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg)+ ((100*znachenie-znachl*znachenie)/100) as "
    "kopl, (((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg)+ "
    "((100*znachenie-znachl*znachenie)/100)+1000000000 as koplsh, (summa+summa2) as ssumma from "
    "korvel.d_abonenta ORDER BY  d_abonenta.n_kvartiri ASC");
inline const QString kRequisites = QStringLiteral("select * from korvel.dann ORDER BY id ASC");
inline const QString kFillOtklDisconnected =
    QStringLiteral("insert into korvel.otkl select id_abonenta, (DATE 'now()' - data_otkl) as xxx  from "
                   "korvel.d_abonenta where otkl=true");
inline const QString kFillOtklConnected = QStringLiteral(
    "insert into korvel.otkl select id_abonenta, 0 as xxx  from korvel.d_abonenta where otkl=false");
inline const QString kEmptyOtkl = QStringLiteral("delete from korvel.otkl");

// Entrances whose last charge date lies before the date (spliced in the "#YYYY-MM-DD#" form the
// server reads as a date; the date is the program's own, never typed text).
inline QString entrancesDueBefore(const QDate& date) {
    return QStringLiteral("select * from korvel.d_podezda where data_nachis <'") +
           date.toString(QStringLiteral("#yyyy-MM-dd#")) + QStringLiteral("' ORDER BY  d_podezda.n_dom ASC;");
}

} // namespace shell::sql
