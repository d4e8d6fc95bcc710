/*
 * Builds the SQL of the address lists and wires four data sets into a master-detail chain. The
 * constructor makes the city, street and entrance lists, each keyed by its id field, ties streets
 * to the current city by id_gorod, then calls restart() to give the entrance list its opening
 * statement and master from the shape; apartments, when asked for, follow the entrance by
 * id_podezd. open() and refresh() walk the chain masters first, close() details first.
 * followCity(), followStreet() and showEntrances() swap the entrance list's statement and master
 * through reopen(), while restart() puts the opening statement back with the list closed.
 */
#include "shell/core/address_lists.h"

#include "platform/db/dataset.h"

namespace shell {

namespace address_sql {

// ById appends ORDER BY id_gorod and ByName ORDER BY city; None leaves the switch and returns the
// bare select.
QString cities(CityOrder order) {
    const QString all = QStringLiteral("select * from korvel.gorod");
    switch (order) {
    case CityOrder::ById:
        return all + QStringLiteral(" ORDER BY id_gorod ASC");
    case CityOrder::ByName:
        return all + QStringLiteral(" ORDER BY city ASC");
    case CityOrder::None:
        break;
    }
    return all;
}

QString streets(bool ordered) {
    const QString ofCity = QStringLiteral("select * from korvel.street where id_gorod=:id_gorod");
    return ordered ? ofCity + QStringLiteral(" ORDER BY street ASC") : ofCity;
}

QString entrances(EntranceLink link, bool click) {
    QString sql;
    switch (link) {
    case EntranceLink::StreetName:
        sql = QStringLiteral("select * from korvel.d_podezda where street=:street ORDER BY  n_dom ASC, "
                             "korpus ASC, n_podezda ASC");
        break;
    case EntranceLink::StreetId:
        sql = QStringLiteral("select * from korvel.d_podezda where id_street=:id_street ORDER BY  n_dom ASC, "
                             "korpus ASC, n_podezda ASC");
        break;
    case EntranceLink::City:
        sql = QStringLiteral(
            "select * from korvel.d_podezda where city=:city ORDER BY n_dom ASC, korpus ASC, n_podezda ASC");
        break;
    }
    // The click statement differs from the opening one only by the trailing ";": StreetId with
    // click gives "... n_podezda ASC;", and restart() asks for click=false.
    return click ? sql + QLatin1Char(';') : sql;
}

QString apartments() {
    return QStringLiteral(
        "select * from korvel.d_abonenta where id_podezd=:id_podezd ORDER BY  n_kvartiri ASC");
}

QString houses() {
    return QStringLiteral(
        "select distinct n_dom_s_literoy, id_street from korvel.d_podezda where id_street=:id_street");
}

QString buildings() {
    return QStringLiteral("select DISTINCT korpus, n_dom_s_literoy, id_street from korvel.d_podezda where "
                          "id_street=:id_street and n_dom_s_literoy IS NOT DISTINCT FROM :n_dom_s_literoy "
                          "order by korpus nulls first");
}

QString entrancesOfBuilding() {
    return QStringLiteral(
        "select * from korvel.d_podezda where id_street=:id_street and n_dom_s_literoy IS NOT "
        "DISTINCT FROM :n_dom_s_literoy and korpus IS NOT DISTINCT FROM :korpus order by n_podezda");
}

} // namespace address_sql

// City, and any value outside the enum, falls through to "city".
QString linkField(EntranceLink link) {
    switch (link) {
    case EntranceLink::StreetName:
        return QStringLiteral("street");
    case EntranceLink::StreetId:
        return QStringLiteral("id_street");
    case EntranceLink::City:
        break;
    }
    return QStringLiteral("city");
}

AddressLists::AddressLists(db::Session& session, const AddressListShape& shape) : m_shape(shape) {
    m_cities = db::keyedList(session, address_sql::cities(shape.cityOrder), QStringLiteral("id_gorod"));
    m_streets = db::keyedList(session, address_sql::streets(true), QStringLiteral("id_street"));
    m_streets->setMaster(m_cities.get(), {QStringLiteral("id_gorod")});
    // Made with no statement: restart() just below supplies it and the master, so the city and
    // street lists must already exist here.
    m_entrances = db::keyedList(session, QString(), QStringLiteral("id_podezd"));
    restart();
    // Without apartments m_apartments stays null, and the loops below skip it.
    if (shape.apartments) {
        m_apartments = db::keyedList(session, address_sql::apartments(), QStringLiteral("id_abonenta"));
        m_apartments->setMaster(m_entrances.get(), {QStringLiteral("id_podezd")});
    }
}

AddressLists::~AddressLists() = default;

void AddressLists::open() {
    for (db::DataSet* d : {m_cities.get(), m_streets.get(), m_entrances.get(), m_apartments.get()})
        if (d)
            d->open();
}

void AddressLists::refresh() {
    for (db::DataSet* d : {m_cities.get(), m_streets.get(), m_entrances.get(), m_apartments.get()})
        if (d)
            d->refresh();
}

void AddressLists::close() {
    // The reverse of open(): apartments, entrances, streets, then cities.
    for (db::DataSet* d : {m_apartments.get(), m_entrances.get(), m_streets.get(), m_cities.get()})
        if (d)
            d->close();
}

void AddressLists::followCity() {
    m_entrances->reopen(address_sql::entrances(EntranceLink::City, true), m_cities.get(),
                        {linkField(EntranceLink::City)});
}

void AddressLists::followStreet(EntranceLink link) {
    m_entrances->reopen(address_sql::entrances(link, true), m_streets.get(), {linkField(link)});
}

void AddressLists::showEntrances(const QString& sql) {
    // No master and no link fields: the list follows nothing until restart() or a follow call.
    m_entrances->reopen(sql, nullptr, {});
}

void AddressLists::restart() {
    // Closed first, so the new statement and master take effect only when the list is opened
    // again.
    m_entrances->close();
    m_entrances->setSelectSql(address_sql::entrances(m_shape.entrancesFollow, false));
    // Both street links (by name and by id) take the street list as master; only City takes the
    // city list.
    const bool byCity = m_shape.entrancesFollow == EntranceLink::City;
    m_entrances->setMaster(byCity ? m_cities.get() : m_streets.get(), {linkField(m_shape.entrancesFollow)});
}

} // namespace shell
