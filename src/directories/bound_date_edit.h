// A date edit bound to one date field of a data set, able to show and store an empty date.
#pragma once

#include <QDateEdit>

namespace db {
class DataSet;
}
namespace ui {
class FieldLink;
}

namespace directories {

// An empty field shows as a blank edit (the edit's minimum date stands for "no date"). Choosing
// or typing a date writes it into the data set's edit buffer; setNullableDate() does the same,
// as a program setting the date of a data-aware edit does.
class BoundDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit BoundDateEdit(QWidget* parent = nullptr);

    void bind(db::DataSet* dataSet, const QString& field);
    ui::FieldLink* link() const { return m_link; }

    // An invalid date clears the field.
    void setNullableDate(const QDate& date);
    QDate nullableDate() const; // invalid when empty

private:
    void showValue();
    void onChanged(const QDate& date);

    ui::FieldLink* m_link;
    bool m_showing = false;
};

} // namespace directories
