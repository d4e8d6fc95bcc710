// The tie between a data-aware editor and one field of a data set.
#pragma once

#include "platform/db/dataset.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

namespace ui {

// Watches the data set (current row, state, re-reads, values set by others) and tells the
// editor to show the field again through changed(). write() puts the data set into Edit, as
// typing into a bound editor does, and stores the value in its edit buffer; the editor's own
// write does not come back to it as changed().
class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QObject* parent = nullptr);

    void bind(db::DataSet* dataSet, const QString& field);
    db::DataSet* dataSet() const { return m_dataSet; }
    const QString& field() const { return m_field; }
    bool isBound() const { return m_dataSet && !m_field.isEmpty(); }

    // The value to show: the edit buffer while editing, else the current row's; invalid for NULL.
    QVariant value() const;
    // The field's type; Text when unknown (data set closed).
    db::FieldType fieldType() const;
    // Whether a write can succeed: the data set is editing or inserting, or browses a row.
    bool canModify() const;
    // Stores the value (an invalid QVariant for NULL); false, with errorOccurred, when refused.
    bool write(const QVariant& value);

    // The value of an entry text for this field: NULL when empty (except for text fields), an
    // amount (money::Money, typed with a comma or a point) for a numeric field, other numbers
    // read with the workstation's or the C locale, text as it is; a text that does not read as
    // the field's kind stays the text, for the server to refuse.
    QVariant valueFromText(const QString& text) const;
    // The text an entry shows for a value: amounts with two decimals and the decimal comma,
    // without digit groups ("1250,50"), so that the text reads back as the same amount.
    QString textFromValue(const QVariant& value) const;
    // The text a label shows for the field's value: amounts grouped in the workstation's locale
    // ("1 250,50"), read from the server's text (a double precision column's too), else as
    // textFromValue.
    QString displayText() const;

signals:
    void changed();
    void errorOccurred(const QString& message);

private:
    void notify();
    void onValueChanged(const QString& field);

    QPointer<db::DataSet> m_dataSet;
    QString m_field;
    bool m_writing = false;
};

} // namespace ui
