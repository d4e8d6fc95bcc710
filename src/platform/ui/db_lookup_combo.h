// Lookup box: shows a list data set's field and yields the chosen row's key.
#pragma once

#include <QComboBox>
#include <QPointer>

namespace db {
class DataSet;
class DataSetModel;
} // namespace db

namespace ui {

class FieldLink;

// The items are the rows of the list data set, shown by their list field. Bound to a field of
// another data set (bind), it shows the row whose key equals that field and a choice stores the
// chosen key there, putting that data set into Edit. With followList on it shows the list's
// current row and a choice moves the list (a city box over the city list). Neither bound nor
// following the list, it keeps the key last chosen or given to setCurrentKey, and shows it again
// when the list is re-read.
class DbLookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit DbLookupCombo(QWidget* parent = nullptr);

    void setLookup(db::DataSet* list, const QString& keyField, const QString& listField);
    void bind(db::DataSet* dataSet, const QString& field);
    FieldLink* fieldLink() const { return m_link; }
    void setFollowList(bool on);

    // The key of the shown item; invalid when none is shown.
    QVariant currentKey() const;
    // Shows the item with this key (without storing it); false when the list has none.
    bool setCurrentKey(const QVariant& key);
    // Chooses the item as the operator does: stores the key, moves the list, emits keyChosen.
    void choose(int index);
    void setLocked(bool locked);

    void showPopup() override;
    void hidePopup() override;

signals:
    void keyChosen(const QVariant& key);
    // The drop-down button was pressed, before the list opens.
    void popupAboutToShow();
    // The drop-down closed (whether or not an item was chosen).
    void popupClosed();
    void errorOccurred(const QString& message);

private:
    void load();
    int rowOfKey(const QVariant& key) const;

    QPointer<db::DataSet> m_list;
    db::DataSetModel* m_model = nullptr;
    QString m_keyField;
    QString m_listField;
    FieldLink* m_link;
    QVariant m_ownKey; // the choice of a box neither bound nor following the list
    bool m_followList = false;
    bool m_loading = false;
    bool m_locked = false;
};

} // namespace ui
