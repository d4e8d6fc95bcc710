/*
 * Builds one lookup box per address part, from the city down to the shape's deepest part, each
 * over a data set of its own whose parameters are the keys of the parts above it. A choice in a
 * box runs follow(), which clears the unbound boxes below it and re-reads their lists with the
 * keys now shown above. A db::Error there is emitted through failed() instead of chosen(). Both
 * vectors are indexed by the part's enum value, so the enum's order from City to Entrance is the
 * order of the boxes.
 */
#include "shell/base/address_picker.h"

#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/field_link.h"
#include "shell/core/address_lists.h"

#include <QWidget>
#include <stdexcept>

namespace shell {

namespace {

struct PartList {
    QString sql;
    const char* key;   // the list's key field, the value a box yields
    const char* shown; // the field a box shows
};

// Entrance is handled after the switch, so the function returns a list for every part. The key
// field is the value the box yields, and it is what narrows the lists after it.
PartList partList(AddressPart part, bool byName) {
    switch (part) {
    case AddressPart::City:
        return {address_sql::cities(byName ? CityOrder::ByName : CityOrder::None), "id_gorod", "city"};
    case AddressPart::Street:
        return {address_sql::streets(byName), "id_street", "street"};
    case AddressPart::House:
        return {address_sql::houses(), "n_dom_s_literoy", "n_dom_s_literoy"};
    case AddressPart::Building:
        return {address_sql::buildings(), "korpus", "korpus"};
    case AddressPart::Entrance:
        break;
    }
    return {address_sql::entrancesOfBuilding(), "id_podezd", "n_podezda"};
}

// The parameters of the part's list: the parts before it that narrow it.
QStringList paramsOf(AddressPart part) {
    // Below the street, the lists take id_street and no longer id_gorod. For example, an entrance
    // list needs street, house and building.
    switch (part) {
    case AddressPart::City:
        return {};
    case AddressPart::Street:
        return {QStringLiteral("id_gorod")};
    case AddressPart::House:
        return {QStringLiteral("id_street")};
    case AddressPart::Building:
        return {QStringLiteral("id_street"), QStringLiteral("n_dom_s_literoy")};
    case AddressPart::Entrance:
        break;
    }
    return {QStringLiteral("id_street"), QStringLiteral("n_dom_s_literoy"), QStringLiteral("korpus")};
}

int index(AddressPart part) {
    return int(part);
}

} // namespace

AddressPicker::AddressPicker(db::Session& session, const AddressPickerShape& shape, QWidget* parent)
    : QObject(parent) {
    // For example, deepest Building gives 4 parts and needs at least four names, while deepest
    // City gives 1 part and is refused.
    const int parts = index(shape.deepest) + 1;
    if (shape.deepest < AddressPart::Street || shape.names.size() < parts)
        throw std::invalid_argument("an address picker offers a street at least, each part with its name");
    for (int i = 0; i < parts; ++i) {
        const auto part = AddressPart(i);
        const PartList l = partList(part, shape.byName);
        auto list = std::make_unique<db::DataSet>(session, l.sql);
        list->setKeyField(QString::fromLatin1(l.key));
        // Each parameter starts as null and gets a value only when follow() runs for a part above
        // it.
        for (const QString& p : paramsOf(part))
            list->setParam(p, QVariant());
        auto* box = new ui::DbLookupCombo(parent);
        box->setObjectName(shape.names.at(i));
        box->setLookup(list.get(), QString::fromLatin1(l.key), QString::fromLatin1(l.shown));
        // The part is captured by value, so each box reports its own part to onChosen().
        connect(box, &ui::DbLookupCombo::keyChosen, this, [this, part] { onChosen(part); });
        m_lists.push_back(std::move(list));
        m_boxes.emplace_back(box);
    }
}

AddressPicker::~AddressPicker() {
    // Boxes still standing go before the lists they show.
    for (const QPointer<ui::DbLookupCombo>& b : m_boxes)
        delete b.data();
}

ui::DbLookupCombo* AddressPicker::box(AddressPart part) const {
    // vector::at throws std::out_of_range for a part past the deepest.
    return m_boxes.at(index(part)).data();
}

db::DataSet& AddressPicker::list(AddressPart part) const {
    return *m_lists.at(index(part));
}

QVariant AddressPicker::key(AddressPart part) const {
    return box(part)->currentKey();
}

bool AddressPicker::isChosen(AddressPart part) const {
    // This checks the row index rather than the key, so a building row whose key is null still
    // counts as chosen.
    return box(part)->currentIndex() >= 0;
}

void AddressPicker::restart() {
    box(AddressPart::City)->setCurrentKey(QVariant());
    db::DataSet& cities = list(AddressPart::City);
    cities.close();
    // The city list is reopened instead of refreshed because it has no parameters to set.
    cities.open();
    follow(AddressPart::City);
}

void AddressPicker::follow(AddressPart part) {
    // Boxes bound to a record field keep their value, so their key still narrows the lists below;
    // the other boxes are emptied before the lists are re-read.
    for (int i = index(part) + 1; i < count(); ++i)
        if (ui::DbLookupCombo* b = m_boxes[i].data(); b && !b->fieldLink()->isBound())
            b->setCurrentKey(QVariant());
    // Each list after the part is narrowed by what the boxes before it show now: a house without
    // a building chosen offers the entrances without one.
    const auto shown = [this](AddressPart p) { return index(p) < count() ? key(p) : QVariant(); };
    // Parts past the deepest give an invalid value. For example, a picker that stops at Street
    // puts null for house and building, and no list it holds reads them.
    const QVariantMap values{{QStringLiteral("id_gorod"), shown(AddressPart::City)},
                             {QStringLiteral("id_street"), shown(AddressPart::Street)},
                             {QStringLiteral("n_dom_s_literoy"), shown(AddressPart::House)},
                             {QStringLiteral("korpus"), shown(AddressPart::Building)}};
    // The lists are re-read from the top down, but all of them use the values gathered before this
    // loop, so a refresh here does not change what the lists below it get.
    for (int i = index(part) + 1; i < count(); ++i) {
        db::DataSet& l = *m_lists[i];
        for (const QString& p : paramsOf(AddressPart(i)))
            l.setParam(p, values.value(p));
        l.refresh();
    }
}

bool AddressPicker::chooseWhere(AddressPart part, const QString& field, const QVariant& value) {
    const db::DataSet& l = list(part);
    for (int row = 0; row < l.rowCount(); ++row) {
        const QVariant v = l.value(row, field);
        // Two invalid values count as equal, and one invalid value never matches. Other values are
        // compared as text, so an integer 5 matches the string "5".
        const bool same = (!v.isValid() && !value.isValid()) ||
                          (v.isValid() && value.isValid() && v.toString() == value.toString());
        if (same) {
            box(part)->choose(row);
            return true;
        }
    }
    return false;
}

void AddressPicker::onChosen(AddressPart part) {
    try {
        follow(part);
    } catch (const db::Error& e) {
        emit failed(e);
        return;
    }
    // The key is read after follow(), which touches only the boxes after the part, so it is the
    // key the operator chose.
    emit chosen(part, key(part));
}

} // namespace shell
