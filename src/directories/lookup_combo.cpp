// Drop-down list over a data set.
#include "directories/lookup_combo.h"

#include "platform/db/dataset.h"
#include "platform/ui/field_link.h"

namespace directories {

namespace {
// Keys compare by their text, so an integer 5 matches the string "5". An invalid value matches
// nothing, not even another invalid value, so an empty field or key selects no row.
bool sameKey(const QVariant& a, const QVariant& b) {
    return a.isValid() && b.isValid() && a.toString() == b.toString();
}
} // namespace

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent), m_link(new ui::FieldLink(this)) {
    setEditable(false);
    connect(m_link, &ui::FieldLink::changed, this, &LookupCombo::showKey);
    connect(this, &QComboBox::activated, this, &LookupCombo::onActivated);
}

// All connections from the previous list to this box are dropped before the new list is connected,
// so resetting the old list no longer rebuilds the box. Because m_list is a QPointer, it becomes
// null if the list is destroyed.
void LookupCombo::setList(db::DataSet* list, const QString& keyField, const QString& listField) {
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    m_keyField = keyField;
    m_listField = listField;
    if (m_list)
        connect(m_list, &db::DataSet::rowsReset, this, &LookupCombo::rebuild);
    rebuild();
}

void LookupCombo::bind(db::DataSet* dataSet, const QString& field) { m_link->bind(dataSet, field); }

QVariant LookupCombo::keyValue() const { return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant(); }

// Signals are blocked while refilling, so clear() and addItem() emit nothing to listeners. Items
// are added only when both fields exist in the list. showKey() then reselects the current key
// among the new rows.
void LookupCombo::rebuild() {
    const QSignalBlocker block(this);
    clear();
    if (m_list && m_list->isOpen()) {
        const int k = m_list->fieldIndex(m_keyField), s = m_list->fieldIndex(m_listField);
        for (int row = 0; k >= 0 && s >= 0 && row < m_list->rowCount(); ++row)
            addItem(m_list->text(row, s), m_list->value(row, k));
    }
    showKey();
}

void LookupCombo::showKey() {
    // A bound box takes its key from the field; an unbound box uses m_key. If several rows share
    // the key, the first one wins.
    const QVariant key = m_link->isBound() ? m_link->value() : m_key;
    int index = -1;
    for (int i = 0; i < count(); ++i)
        if (sameKey(itemData(i), key)) {
            index = i;
            break;
        }
    const QSignalBlocker block(this);
    setCurrentIndex(index);
}

// keyChosen is emitted even when the key is unchanged. It carries the key actually shown, which is
// invalid when no row has it.
void LookupCombo::chooseKey(const QVariant& key) {
    if (m_link->isBound()) {
        m_link->write(key);
    } else {
        m_key = key;
    }
    showKey();
    emit keyChosen(keyValue());
}

void LookupCombo::clearChoice() {
    m_key = QVariant();
    showKey();
}

void LookupCombo::onActivated(int index) { chooseKey(itemData(index)); }

// The signal comes before the list opens, so a handler can reload the list; the resulting
// rowsReset rebuilds the items in time for the popup.
void LookupCombo::showPopup() {
    emit popupAboutToShow();
    QComboBox::showPopup();
}

} // namespace directories
