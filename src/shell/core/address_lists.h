// The address lists a window narrows by: cities, the streets of the current city, the entrances
// of the current street or city and, in some windows, the apartments of the current entrance.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace db {
class DataSet;
class Session;
} // namespace db

namespace shell {

// The order of the city list.
enum class CityOrder { None, ById, ByName };

// What the entrance list follows: the current street by its name or by its id, or the current
// city by its name. The name is the link field of the master list.
enum class EntranceLink { StreetName, StreetId, City };

namespace address_sql {

// Every city, in the order given.
QString cities(CityOrder order);
// The streets of the city :id_gorod, by name when ordered.
QString streets(bool ordered);
// The entrances of the street or city (:street, :id_street or :city) by house, building and
// entrance number; the statements a click in a list runs end with ";".
QString entrances(EntranceLink link, bool click);
// The apartments of the entrance :id_podezd, by number.
QString apartments();
// The houses of the street :id_street (with their letters), once each.
QString houses();
// The buildings of the house :n_dom_s_literoy of the street :id_street, the blank one (NULL)
// first. A house without buildings gives one row with a NULL korpus.
QString buildings();
// The entrances of the building :korpus of that house by number; a NULL building (or house)
// matches the entrances that have none, so a house without buildings offers its entrances with
// no building chosen.
QString entrancesOfBuilding();

} // namespace address_sql

// The link field of the master list for the entrances following it ("street", "id_street", "city").
QString linkField(EntranceLink link);

// How a window's lists are read: the city order, what the entrance list follows when the lists
// open, and whether the apartments are listed.
struct AddressListShape {
    CityOrder cityOrder = CityOrder::ByName;
    EntranceLink entrancesFollow = EntranceLink::StreetName;
    bool apartments = false;
};

// The lists with their master links: streets follow the current city by id_gorod, entrances the
// street (or the city), apartments the entrance by id_podezd. Each list keeps its key field, so a
// list read again stays on the row it was on.
class AddressLists {
public:
    AddressLists(db::Session& session, const AddressListShape& shape);
    ~AddressLists();
    AddressLists(const AddressLists&) = delete;
    AddressLists& operator=(const AddressLists&) = delete;

    const AddressListShape& shape() const { return m_shape; }
    db::DataSet& cities() const { return *m_cities; }
    db::DataSet& streets() const { return *m_streets; }
    db::DataSet& entrances() const { return *m_entrances; }
    // Null when the shape lists no apartments.
    db::DataSet* apartments() const { return m_apartments.get(); }

    // Masters before their details.
    void open();
    // Re-reads each list (opening a closed one), masters before their details.
    void refresh();
    // Details before their masters.
    void close();

    // The entrance list follows the current city, or the current street through the link, with
    // the statement of a click. Throws db::Error and keeps the list as it was.
    void followCity();
    void followStreet(EntranceLink link);
    // The entrance list gets a statement of its own that follows no list (throws like the above).
    void showEntrances(const QString& sql);
    // The entrance list, closed, back on the statement the lists open with.
    void restart();

private:
    AddressListShape m_shape;
    std::unique_ptr<db::DataSet> m_cities, m_streets, m_entrances, m_apartments;
};

} // namespace shell
