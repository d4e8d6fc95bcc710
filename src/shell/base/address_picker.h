// The address picker of a window: city, street, house, building and entrance as drop-down boxes,
// each narrowing the lists after it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <memory>

class QWidget;

namespace db {
class DataSet;
class Error;
class Session;
} // namespace db
namespace ui {
class DbLookupCombo;
}

namespace shell {

// The parts of an address in the order they are chosen.
enum class AddressPart { City, Street, House, Building, Entrance };

struct AddressPickerShape {
    // The last part offered: Street for a window that places a street's entrance itself,
    // Entrance for the whole address.
    AddressPart deepest = AddressPart::Entrance;
    // Cities and streets by name; else as the server gives them.
    bool byName = false;
    // The boxes' objectNames, the city's first, one for each part offered.
    QStringList names{QStringLiteral("DBLookupComboBox1"), QStringLiteral("DBLookupComboBox2"),
                      QStringLiteral("DBLookupComboBox3"), QStringLiteral("DBLookupComboBox4"),
                      QStringLiteral("DBLookupComboboxEh1")};
};

// Builds a box per part over a list of its own and keeps them in step: choosing a part re-reads
// the lists after it for that choice and empties their boxes (a box bound to a record field
// keeps showing the record's value). The window lays the boxes out; they are made one after
// another in the parent, so the tab order runs from the city to the entrance.
//
// A choice whose lists cannot be read is reported through failed() and not through chosen().
class AddressPicker : public QObject {
    Q_OBJECT
public:
    AddressPicker(db::Session& session, const AddressPickerShape& shape, QWidget* parent);
    ~AddressPicker() override;

    // The box and list of a part offered (a part past the deepest has neither; asking for it is
    // a programming error).
    ui::DbLookupCombo* box(AddressPart part) const;
    db::DataSet& list(AddressPart part) const;
    // The key the part's box shows: id_gorod, id_street, the house with its letter, the
    // building, id_podezd; invalid when nothing is shown.
    QVariant key(AddressPart part) const;
    // Whether a row of the part's list is chosen: a building without a name is one too.
    bool isChosen(AddressPart part) const;

    // Nothing chosen: the city list read again and every list after it emptied. Throws
    // db::Error.
    void restart();
    // The boxes after the part emptied and their lists read again for what the boxes before
    // them show. Throws db::Error.
    void follow(AddressPart part);
    // Chooses, as the operator does, the first row of the part's list whose field equals the
    // value (NULL equal to NULL, other values compared as text), following it; false when no row
    // does. Like the operator's choice, a failure to follow it is reported through failed().
    bool chooseWhere(AddressPart part, const QString& field, const QVariant& value);

signals:
    // The operator chose the part (the lists after it are read already).
    void chosen(shell::AddressPart part, const QVariant& key);
    void failed(const db::Error& error);

private:
    int count() const { return int(m_boxes.size()); }
    void onChosen(AddressPart part);

    std::vector<std::unique_ptr<db::DataSet>> m_lists;
    std::vector<QPointer<ui::DbLookupCombo>> m_boxes;
};

} // namespace shell
