// Check box bound to a data set field.
#pragma once

#include <QCheckBox>
#include <QVariant>

namespace db {
class DataSet;
}

namespace ui {

class FieldLink;

// Checked when the field is true (or non-zero). A click stores true/false in boolean fields and
// 1/0 in number fields.
class DbCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DbCheckBox(QWidget* parent = nullptr);

    void bind(db::DataSet* dataSet, const QString& field);
    FieldLink* fieldLink() const { return m_link; }
    void setLocked(bool locked);

signals:
    void errorOccurred(const QString& message);

private:
    void load();
    void onClicked(bool checked);

    FieldLink* m_link;
    bool m_locked = false;
};

} // namespace ui
