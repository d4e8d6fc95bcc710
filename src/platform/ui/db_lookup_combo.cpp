// Lookup box over a list data set.
#include "platform/ui/db_lookup_combo.h"

#include "platform/db/dataset.h"
#include "platform/db/dataset_model.h"
#include "platform/db/error.h"
#include "platform/db/failure_text.h"
#include "platform/ui/field_link.h"

#include <QScopedValueRollback>

namespace ui {

DbLookupCombo::DbLookupCombo(QWidget* parent) : QComboBox(parent), m_link(new FieldLink(this)) {
    setEditable(false);
    connect(m_link, &FieldLink::changed, this, &DbLookupCombo::load);
    connect(m_link, &FieldLink::errorOccurred, this, &DbLookupCombo::errorOccurred);
    connect(this, &QComboBox::activated, this, &DbLookupCombo::choose);
}

void DbLookupCombo::setLookup(db::DataSet* list, const QString& keyField, const QString& listField) {
    // Drops the old list's connections, so its resets and row moves no longer reload this box.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    // The old model is deleted only after the box has been given the new one or cleared.
    db::DataSetModel* old = m_model;
    m_list = list;
    m_keyField = keyField;
    m_listField = listField;
    m_model = nullptr;
    {
        // While m_loading is set, choose() ignores every call made during the model switch.
        QScopedValueRollback<bool> guard(m_loading, true);
        if (list) {
            m_model = new db::DataSetModel(list, this);
            m_model->setFields({listField});
            setModel(m_model);
            setModelColumn(0);
            // After the model's own reset.
            connect(list, &db::DataSet::rowsReset, this, &DbLookupCombo::load);
            // This reload only matters in followList mode; otherwise the box ignores the list's
            // row moves.
            connect(list, &db::DataSet::currentRowChanged, this, [this] {
                if (m_followList)
                    load();
            });
        } else {
            clear();
        }
    }
    delete old;
    load();
}

void DbLookupCombo::bind(db::DataSet* dataSet, const QString& field) {
    m_link->bind(dataSet, field);
}

void DbLookupCombo::setFollowList(bool on) {
    m_followList = on;
    load();
}

void DbLookupCombo::setLocked(bool locked) {
    m_locked = locked;
    load();
}

int DbLookupCombo::rowOfKey(const QVariant& key) const {
    if (!m_list || !key.isValid())
        return -1;
    // If the key field is not in the list, no key can ever match.
    const int f = m_list->fieldIndex(m_keyField);
    if (f < 0)
        return -1;
    const QString wanted = key.toString();
    // Matching on text or value lets a key given as the string "12" find an integer 12. The scan
    // is linear, and the first matching row wins.
    for (int r = 0; r < m_list->rowCount(); ++r)
        if (m_list->text(r, f) == wanted || m_list->value(r, f) == key)
            return r;
    return -1;
}

QVariant DbLookupCombo::currentKey() const {
    if (!m_list || currentIndex() < 0)
        return QVariant();
    return m_list->value(currentIndex(), m_keyField);
}

bool DbLookupCombo::setCurrentKey(const QVariant& key) {
    // The key is kept even when it is not found, so load() shows it once the list is re-read and
    // holds it.
    m_ownKey = key;
    const int row = rowOfKey(key);
    QScopedValueRollback<bool> guard(m_loading, true);
    setCurrentIndex(row);
    return row >= 0;
}

void DbLookupCombo::load() {
    {
        QScopedValueRollback<bool> guard(m_loading, true);
        // Priority order: the bound field's value, then the list's current row with followList on,
        // then the key kept by the box itself.
        if (m_link->isBound())
            setCurrentIndex(rowOfKey(m_link->value()));
        else if (m_followList && m_list)
            setCurrentIndex(m_list->currentRow());
        else
            setCurrentIndex(rowOfKey(m_ownKey));
    }
    // An unbound box is disabled only by the lock; a bound one is also disabled when its field
    // cannot be changed.
    setEnabled(!m_locked && (!m_link->isBound() || m_link->canModify()));
}

void DbLookupCombo::choose(int index) {
    if (m_loading || !m_list || index < 0 || index >= m_list->rowCount())
        return;
    {
        QScopedValueRollback<bool> guard(m_loading, true);
        // Shows the item first, so a call from code displays it as an operator's click would.
        setCurrentIndex(index);
    }
    const QVariant key = m_list->value(index, m_keyField);
    m_ownKey = key;
    if (m_followList) {
        try {
            // If moving the list fails, the error is reported and the box shows the list's actual
            // row again; nothing is stored and keyChosen is not emitted.
            m_list->setCurrentRow(index);
        } catch (const db::Error& e) {
            emit errorOccurred(db::failureText(e));
            load();
            return;
        }
    }
    // A refused write reloads the box from the field and keyChosen is not emitted.
    if (m_link->isBound() && !m_link->write(key)) {
        load();
        return;
    }
    emit keyChosen(key);
}

void DbLookupCombo::showPopup() {
    emit popupAboutToShow();
    QComboBox::showPopup();
}

void DbLookupCombo::hidePopup() {
    QComboBox::hidePopup();
    emit popupClosed();
}

} // namespace ui
