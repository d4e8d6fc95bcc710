// Statements that read what a service contract carries.
#pragma once

#include <QString>

namespace contracts {

// The subscriber with the address of its entrance; the apartment as shown (number and letter).
inline const QString kContractSubscriberSql = QStringLiteral(
    "select a.id_abonenta, a.fio, a.seriya_pasporta, a.n_pasporta, a.kem_vidan, a.data_vidachi, a.n_phone, "
    "korvel.nlk(a.n_kvartiri, a.n_kvartiri_liter) as nlk, p.city, p.street, p.n_dom_s_literoy, p.korpus, "
    "p.n_podezda from korvel.abonenti a left join korvel.d_podezda p on p.id_podezd = a.id_podezd "
    "where a.id_abonenta = :id_abonenta");

inline const QString kRequisitesFirstSql =
    QStringLiteral("select * from korvel.dann order by id ASC limit 1");
inline const QString kRequisitesByIdSql = QStringLiteral("select * from korvel.dann where id = :id");

} // namespace contracts
