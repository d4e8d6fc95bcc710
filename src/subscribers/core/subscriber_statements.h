// Statements on subscribers used by the subscriber window, the card and the deletion dialog.
#pragma once

#include <QString>

namespace subscribers::sql {

// The record the subscriber window works on: the main window's current subscriber.
inline const QString kSubscriber =
    QStringLiteral("select * from korvel.abonenti where id_abonenta=:id_abonenta");

// Registration when the database numbers the subscriber. The opening balances (summa, summa2,
// dolg, d_otkl, data_zakld) are written by billing::BalanceWriter in the same unit of work.
inline const QString kSubscriberInsert = QStringLiteral(
    "insert into korvel.abonenti (id_podezd, fio, n_kvartiri, n_phone, seriya_pasporta, n_pasporta, "
    "kem_vidan, data_vidachi, id_tarifa, id_lgoti, otkl, data_otkl, prichina, n_kvartiri_liter, e_mail, "
    "data_rassilki) values (:id_podezd, :fio, :n_kvartiri, :n_phone, :seriya_pasporta, :n_pasporta, "
    ":kem_vidan, :data_vidachi, :id_tarifa, :id_lgoti, :otkl, :data_otkl, :prichina, :n_kvartiri_liter, "
    ":e_mail, :data_rassilki)");
// Registration with the account number typed by the operator.
inline const QString kSubscriberInsertWithAccount = QStringLiteral(
    "insert into korvel.abonenti (id_abonenta, id_podezd, fio, n_kvartiri, n_phone, seriya_pasporta, "
    "n_pasporta, kem_vidan, data_vidachi, id_tarifa, id_lgoti, otkl, data_otkl, prichina, n_kvartiri_liter, "
    "e_mail, data_rassilki) values (:id_abonenta, :id_podezd, :fio, :n_kvartiri, :n_phone, "
    ":seriya_pasporta, :n_pasporta, :kem_vidan, :data_vidachi, :id_tarifa, :id_lgoti, :otkl, :data_otkl, "
    ":prichina, :n_kvartiri_liter, :e_mail, :data_rassilki)");

// A change of an existing subscriber. The balance columns are not here: billing::BalanceWriter
// writes the charge start and the disconnected days (adding those of a disconnection this change
// ends) before this statement, and each amount only when the operator changed it (see
// SubscriberStore). The mailing date is the mailing's own: a change neither writes nor compares it.
inline const QString kSubscriberModify = QStringLiteral(
    "update korvel.abonenti set id_podezd = :id_podezd, fio = :fio, n_kvartiri = :n_kvartiri, n_phone = "
    ":n_phone, seriya_pasporta = :seriya_pasporta, n_pasporta = :n_pasporta, kem_vidan = :kem_vidan, "
    "data_vidachi = :data_vidachi, id_tarifa = :id_tarifa, id_lgoti = :id_lgoti, otkl = :otkl, data_otkl = "
    ":data_otkl, prichina = :prichina, n_kvartiri_liter = :n_kvartiri_liter, e_mail = :e_mail "
    "where id_abonenta = :id_abonenta");
// The row as stored now, locked until the change is written: compared with the row the window
// read before anything is written.
inline const QString kSubscriberForUpdate =
    QStringLiteral("select * from korvel.abonenti where id_abonenta = :id_abonenta for update");
// The account number of the subscriber just registered (one per entrance and apartment).
inline const QString kSubscriberOfApartment = QStringLiteral(
    "select id_abonenta from korvel.abonenti where id_podezd = :id_podezd and n_kvartiri = :n_kvartiri and "
    "coalesce(n_kvartiri_liter, '') = coalesce(:n_kvartiri_liter, '')");
inline const QString kServerDate = QStringLiteral("select korvel.today()");

// The address of the record's entrance, shown as labels.
inline const QString kEntranceAddress =
    QStringLiteral("select * from korvel.d_podezda where id_podezd=:id_podezd");
// The days of the subscriber's current disconnection, as the views count them, and those of them
// that fall in the current charging period (since the later of data_otkl and data_zakld): only
// these are added to "Было отключено" when the disconnection ends, since the days before a period
// was closed are inside the debt it fixed.
inline const QString kCurrentDisconnectionDays =
    QStringLiteral("select id_abonenta, dni_otkl, korvel.period_otkl_days(data_zakld, 0, otkl, data_otkl) as "
                   "period_dni_otkl "
                   "from korvel.d_abonenta where id_abonenta=:id_abonenta");
// The entrance of a stored subscriber.
inline const QString kSubscriberEntrance =
    QStringLiteral("select id_podezd from korvel.abonenti where id_abonenta=:id_abonenta");
// Tariffs and benefits offered, by description, so that a row keeps its place after a change.
inline const QString kTariffs = QStringLiteral("select * from korvel.tarifi order by opisanie, id_tarifa");
inline const QString kBenefits = QStringLiteral("select * from korvel.lgota order by opisanie, id_lgoti");

// Deletion of a subscriber.
inline const QString kDeletionSubscriber =
    QStringLiteral("select id_abonenta from korvel.abonenti where id_abonenta=:id_abonenta");
inline const QString kDeletePayments =
    QStringLiteral("delete from korvel.oplata where id_abonenta = :id_abonenta");
inline const QString kDeleteSubscriber =
    QStringLiteral("delete from korvel.abonenti where id_abonenta = :id_abonenta");

// What the card's notice prints besides the subscriber: the company's requisites (the first row,
// so that the payee never changes with an unrelated edit) and the banner.
inline const QString kNoticeRequisites = QStringLiteral("select * from korvel.dann ORDER BY id ASC");
inline const QString kNoticeBanner = QStringLiteral("select * from korvel.baner ORDER BY id_ban ASC");

} // namespace subscribers::sql
