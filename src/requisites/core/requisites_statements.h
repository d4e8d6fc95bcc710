// Statements of the company requisites and of the banner printed on notices.
#pragma once

#include <QString>

namespace requisites {

// The companies, first by id: the one shown at start and filled into contracts.
inline const QString kRequisitesSelectSql = QStringLiteral("select * from korvel.dann order by id ASC");
inline const QString kRequisitesInsertSql = QStringLiteral(
    "insert into korvel.dann (nazvanie, fio, adres, r_shet, k_shet, inn, kpp, bik, bank, tel, ogrn, okpo) "
    "values "
    "(:nazvanie, :fio, :adres, :r_shet, :k_shet, :inn, :kpp, :bik, :bank, :tel, :ogrn, :okpo)");
// A change is written only over the company as the window read it (another workstation may have
// changed or deleted it meanwhile); writing nothing is refused by korvel.row_written.
inline const QString kRequisitesModifySql = QStringLiteral(
    "with written as (update korvel.dann set nazvanie = :nazvanie, fio = :fio, adres = :adres, "
    "r_shet = :r_shet, k_shet = :k_shet, inn = :inn, kpp = :kpp, bik = :bik, bank = :bank, tel = :tel, "
    "ogrn = :ogrn, okpo = :okpo where id = :id and nazvanie is not distinct from :old_nazvanie and fio is "
    "not distinct from :old_fio and adres is not distinct from :old_adres and r_shet is not distinct from "
    ":old_r_shet and k_shet is not distinct from :old_k_shet and inn is not distinct from :old_inn and kpp "
    "is not distinct from :old_kpp and bik is not distinct from :old_bik and bank is not distinct from "
    ":old_bank and tel is not distinct from :old_tel and ogrn is not distinct from :old_ogrn and okpo is "
    "not distinct from :old_okpo returning id) select korvel.row_written(count(*)) from written");
inline const QString kRequisitesDeleteSql = QStringLiteral("delete from korvel.dann where id = :id");

// The banner: the first row by its key, so that the row shown and printed never changes after an
// unrelated edit. A change is written only over the text the window read; a new row is added only
// while the table is empty, so two workstations that both found it empty do not leave two
// banners. Writing nothing is refused by korvel.row_written.
inline const QString kBannerSelectSql =
    QStringLiteral("select * from korvel.baner order by id_ban ASC limit 1");
inline const QString kBannerModifySql = QStringLiteral(
    "with written as (update korvel.baner set text_baner = :text_baner where id_ban = :id_ban and "
    "text_baner is not distinct from :old_text_baner returning id_ban) "
    "select korvel.row_written(count(*)) from written");
inline const QString kBannerInsertSql = QStringLiteral(
    "with written as (insert into korvel.baner (text_baner) select :text_baner where not exists "
    "(select 1 from korvel.baner) returning id_ban) select korvel.row_written(count(*)) from written");

} // namespace requisites
