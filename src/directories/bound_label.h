// A read-only text showing one field of a data set's current row.
#pragma once

#include <QLabel>

namespace db {
class DataSet;
}
namespace ui {
class FieldLink;
}

namespace directories {

class BoundLabel : public QLabel {
    Q_OBJECT
public:
    explicit BoundLabel(QWidget* parent = nullptr);
    void bind(db::DataSet* dataSet, const QString& field);

private:
    ui::FieldLink* m_link;
};

} // namespace directories
