// A drop-down list of the rows of a data set (key and shown field), optionally bound to a field.
#pragma once

#include <QComboBox>
#include <QPointer>

namespace db {
class DataSet;
}
namespace ui {
class FieldLink;
}

namespace directories {

// Lists the rows of its list data set, showing listField and standing for keyField. Bound to a
// field, the choice is written into that field (putting its data set into Edit) and the box
// shows the row whose key the field holds, or nothing. Unbound, the box keeps its own key.
class LookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit LookupCombo(QWidget* parent = nullptr);

    void setList(db::DataSet* list, const QString& keyField, const QString& listField);
    void bind(db::DataSet* dataSet, const QString& field);

    // The key of the row shown; invalid when the box is empty.
    QVariant keyValue() const;
    // Shows the row with that key (nothing when there is none); writes it when bound.
    void chooseKey(const QVariant& key);
    // Empties an unbound box.
    void clearChoice();

    void showPopup() override;

signals:
    // The operator (or chooseKey) chose another row.
    void keyChosen(const QVariant& key);
    // The drop-down button was pressed, before the list opens.
    void popupAboutToShow();

private:
    void rebuild();
    void showKey();
    void onActivated(int index);

    QPointer<db::DataSet> m_list;
    QString m_keyField, m_listField;
    ui::FieldLink* m_link;
    QVariant m_key; // the unbound box's choice
};

} // namespace directories
