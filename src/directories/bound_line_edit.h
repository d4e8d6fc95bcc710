// A line edit bound to one field of a data set (stand-in until the widget layer offers one).
#pragma once

#include "platform/ui/key_filter.h"

#include <QLineEdit>

namespace db {
class DataSet;
}
namespace ui {
class FieldLink;
}

namespace directories {

// Shows the field of the data set's current row (or of its edit buffer) and writes what the
// operator types into the edit buffer, which puts the data set into Edit as a bound editor does.
// Numbers of numeric and floating columns are written as the typed text with the comma turned
// into a point, so that the server reads them exactly ("250,50" is 250.50, never a binary double).
class BoundLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit BoundLineEdit(QWidget* parent = nullptr);

    void bind(db::DataSet* dataSet, const QString& field);
    // Character set and forced capitals, as for an entry field.
    void setKeys(ui::KeyFilter::Keys keys, bool upperCase = false);
    ui::FieldLink* link() const { return m_link; }

    // The value the text stands for in the bound field: NULL for an empty number or date.
    QVariant valueOfText(const QString& text) const;

signals:
    void errorOccurred(const QString& message);

private:
    void showValue();
    void onEdited(const QString& text);

    ui::FieldLink* m_link;
};

} // namespace directories
