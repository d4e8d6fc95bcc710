// Statements of the company requisites and of the banner printed on notices.
#pragma once

#include "printing/contract/contract_statements.h"

#include <QString>

namespace requisites {

// The companies, first by id: the one shown at start and filled into contracts.
inline const QString& kRequisitesSelectSql = printing::kRequisitesListSql;
inline const QString kRequisitesInsertSql = QStringLiteral(
    "insert into korvel.dann (nazvanie, fio, adres, r_shet, k_shet, inn, kpp, bik, bank, tel, ogrn, okpo) "
    "values "
    "(:nazvanie, :fio, :adres, :r_shet, :k_shet, :inn, :kpp, :bik, :bank, :tel, :ogrn, :okpo)");
inline const QString kRequisitesModifySql =
    QStringLiteral("update korvel.dann set nazvanie = :nazvanie, fio = :fio, adres = :adres, r_shet = "
                   ":r_shet, k_shet = :k_shet, "
                   "inn = :inn, kpp = :kpp, bik = :bik, bank = :bank, tel = :tel, ogrn = :ogrn, okpo = :okpo "
                   "where id = :id");
inline const QString kRequisitesDeleteSql = QStringLiteral("delete from korvel.dann where id = :id");

// The banner: the first row by its key, so that the row shown and printed never changes after an
// unrelated edit. A new row is added only while the table is empty, so two workstations that both
// found it empty do not leave two banners.
inline const QString kBannerSelectSql =
    QStringLiteral("select * from korvel.baner order by id_ban ASC limit 1");
inline const QString kBannerModifySql =
    QStringLiteral("update korvel.baner set text_baner = :text_baner where id_ban = :id_ban");
inline const QString kBannerInsertSql = QStringLiteral(
    "insert into korvel.baner (text_baner) select :text_baner where not exists (select 1 from korvel.baner)");

} // namespace requisites
