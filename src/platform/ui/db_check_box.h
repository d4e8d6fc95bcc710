// Check box bound to a data set field.
#pragma once

#include <QCheckBox>
#include <QVariant>

namespace db {
class DataSet;
}

namespace ui {

class FieldLink;

// Checked when the field is true (or non-zero, or equals the checked value when one is set).
// A click stores true/false in boolean fields, 1/0 in number fields, or the values given.
class DbCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DbCheckBox(QWidget* parent = nullptr);

    void bind(db::DataSet* dataSet, const QString& field);
    FieldLink* fieldLink() const { return m_link; }
    void setValues(const QVariant& checked, const QVariant& unchecked);
    void setLocked(bool locked);

signals:
    void errorOccurred(const QString& message);

private:
    void load();
    void onClicked(bool checked);

    FieldLink* m_link;
    QVariant m_checkedValue;
    QVariant m_uncheckedValue;
    bool m_locked = false;
};

} // namespace ui
