// Statements of the reference directory windows: cities, streets, tariffs, benefits, makers, equipment types.
#pragma once

#include <QString>

namespace directories::sql {

// A change is written only over the row as the window read it: another workstation's change made
// meanwhile is not undone. Writing nothing (the row changed or is gone) is refused by
// korvel.row_written.

inline const QString kCities = QStringLiteral("select * from korvel.gorod");
inline const QString kCityInsert = QStringLiteral("insert into korvel.gorod (city) values (:city)");
// :old_city is the city as the window read it. "is not distinct from" matches NULL against NULL,
// which "=" would not, and korvel.row_written receives the count of updated rows.
inline const QString kCityModify = QStringLiteral(
    "with written as (update korvel.gorod set city = :city where id_gorod = :id_gorod and city is not "
    "distinct from :old_city returning id_gorod) select korvel.row_written(count(*)) from written");
// Unlike a change, a delete matches the key alone, with no check of the old values.
inline const QString kCityDelete = QStringLiteral("delete from korvel.gorod where id_gorod = :id_gorod");

// Only the streets of the master's current city are selected. :id_gorod comes from the cities
// list.
inline const QString kStreetsOfCity = QStringLiteral("select * from korvel.street where id_gorod=:id_gorod");
inline const QString kStreetInsert =
    QStringLiteral("insert into korvel.street (id_gorod, street) values (:id_gorod, :street)");
// The city is both set and checked against its old value, so a street moved to another city
// meanwhile is not overwritten.
inline const QString kStreetModify = QStringLiteral(
    "with written as (update korvel.street set id_gorod = :id_gorod, street = :street where id_street = "
    ":id_street and id_gorod is not distinct from :old_id_gorod and street is not distinct from "
    ":old_street returning id_street) select korvel.row_written(count(*)) from written");
inline const QString kStreetDelete = QStringLiteral("delete from korvel.street where id_street = :id_street");

inline const QString kTariffs = QStringLiteral("select * from korvel.tarifi");
inline const QString kTariffInsert =
    QStringLiteral("insert into korvel.tarifi (znachenie, opisanie) values (:znachenie, :opisanie)");
// A change of a tariff or a benefit returns, from the same statement, the accounts of the
// subscribers who have it: their charges follow the new value.
inline const QString kTariffModify = QStringLiteral(
    "with changed as (update korvel.tarifi set znachenie = :znachenie, opisanie = :opisanie "
    "where id_tarifa = :id_tarifa and znachenie is not distinct from :old_znachenie and opisanie is not "
    "distinct from :old_opisanie returning id_tarifa) "
    "select a.id_abonenta from korvel.abonenti a join changed using (id_tarifa) "
    "union all select null where korvel.row_written((select count(*) from changed)) < 0");
// A tariff is deleted by its key alone.
inline const QString kTariffDelete = QStringLiteral("delete from korvel.tarifi where id_tarifa = :id_tarifa");

inline const QString kBenefits = QStringLiteral("select * from korvel.lgota");
inline const QString kBenefitInsert =
    QStringLiteral("insert into korvel.lgota (znachl, opisanie) values (:znachl, :opisanie)");
// The first branch yields one id_abonenta per subscriber of the changed benefit. The second passes
// the count of updated rows to korvel.row_written and adds a single NULL row only when that
// returns below zero. With the row written and no subscribers, the result is empty.
inline const QString kBenefitModify = QStringLiteral(
    "with changed as (update korvel.lgota set znachl = :znachl, opisanie = :opisanie "
    "where id_lgoti = :id_lgoti and znachl is not distinct from :old_znachl and opisanie is not "
    "distinct from :old_opisanie returning id_lgoti) "
    "select a.id_abonenta from korvel.abonenti a join changed using (id_lgoti) "
    "union all select null where korvel.row_written((select count(*) from changed)) < 0");
inline const QString kBenefitDelete = QStringLiteral("delete from korvel.lgota where id_lgoti = :id_lgoti");

inline const QString kFirms = QStringLiteral("select * from korvel.firma");
inline const QString kFirmInsert = QStringLiteral("insert into korvel.firma (name) values (:name)");
inline const QString kFirmModify = QStringLiteral(
    "with written as (update korvel.firma set name = :name where id_firmi = :id_firmi and name is not "
    "distinct from :old_name returning id_firmi) select korvel.row_written(count(*)) from written");
inline const QString kFirmDelete = QStringLiteral("delete from korvel.firma where id_firmi = :id_firmi");

// Only the types of the master's current maker are selected.
inline const QString kTypesOfFirm =
    QStringLiteral("select * from korvel.oborudovanie where id_firmi=:id_firmi");
inline const QString kTypeInsert =
    QStringLiteral("insert into korvel.oborudovanie (id_firmi, tip) values (:id_firmi, :tip)");
// As with streets, id_firmi is both set and checked, so a type moved to another maker meanwhile is
// not overwritten.
inline const QString kTypeModify = QStringLiteral(
    "with written as (update korvel.oborudovanie set id_firmi = :id_firmi, tip = :tip where "
    "id_oborudovanie = :id_oborudovanie and id_firmi is not distinct from :old_id_firmi and tip is not "
    "distinct from :old_tip returning id_oborudovanie) select korvel.row_written(count(*)) from written");
inline const QString kTypeDelete =
    QStringLiteral("delete from korvel.oborudovanie where id_oborudovanie = :id_oborudovanie");

} // namespace directories::sql
