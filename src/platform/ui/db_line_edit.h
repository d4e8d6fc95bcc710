// Entry field bound to a data set field: upper-case option, key filter, length limit.
#pragma once

#include "platform/ui/key_filter.h"
#include "platform/ui/money_line_edit.h"

#include <QLineEdit>

namespace db {
class DataSet;
}

namespace ui {

class FieldLink;

// Shows the field of the data set's current row (or of its edit buffer). Typing puts the data
// set into Edit and stores the text in the field: line breaks become blanks and blanks around
// the text are dropped; an empty text is NULL for number and date fields; numbers are read with
// the workstation's decimal comma. The edit is read-only while the data set has no row to
// change, or when locked.
class DbLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DbLineEdit(QWidget* parent = nullptr);

    void bind(db::DataSet* dataSet, const QString& field);
    FieldLink* fieldLink() const { return m_link; }

    void setUpperCase(bool on);
    bool upperCase() const { return m_upperCase; }
    void setKeys(KeyFilter::Keys keys);
    KeyFilter::Keys keys() const { return m_keys; }
    // An amount of money: digits and commas are typed, and the field gets the amount only when
    // the whole text reads as one exactly (MoneyLineEdit::read); otherwise it gets the text as
    // typed, which the server refuses when the row is stored, so "1,999" is never rounded to 2,00.
    // `keys`: the keys the amount is typed with (a leading minus with Signed).
    void setMoney(bool on, MoneyLineEdit::Keys keys = MoneyLineEdit::Keys::Unsigned);
    // Never editable, whatever the data set's state.
    void setLocked(bool locked);

signals:
    void errorOccurred(const QString& message);

private:
    void load();
    void onEdited(const QString& text);
    void installFilter();

    FieldLink* m_link;
    KeyFilter::Keys m_keys = KeyFilter::Keys::Any;
    bool m_upperCase = false;
    bool m_money = false;
    bool m_locked = false;
};

} // namespace ui
