// Read-only text showing a data set field.
#pragma once

#include <QLabel>

namespace db {
class DataSet;
}

namespace ui {

class FieldLink;

class DbText : public QLabel {
    Q_OBJECT
public:
    explicit DbText(QWidget* parent = nullptr);

    void bind(db::DataSet* dataSet, const QString& field);
    FieldLink* fieldLink() const { return m_link; }

private:
    void load();

    FieldLink* m_link;
};

} // namespace ui
