// Date edit bound to a data set field.
#include "directories/bound_date_edit.h"

#include "platform/db/dataset.h"
#include "platform/ui/field_link.h"

#include <QScopedValueRollback>

namespace directories {

namespace {
// Stands for "no date". It is also the edit's minimum date, and QDateEdit shows the special value
// text (a single space) at its minimum, so an empty field reads blank.
const QDate kNoDate(1900, 1, 1);
}

BoundDateEdit::BoundDateEdit(QWidget* parent) : QDateEdit(parent), m_link(new ui::FieldLink(this)) {
    setCalendarPopup(true);
    setMinimumDate(kNoDate);
    setSpecialValueText(QStringLiteral(" "));
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setDate(kNoDate);
    connect(m_link, &ui::FieldLink::changed, this, &BoundDateEdit::showValue);
    connect(this, &QDateEdit::dateChanged, this, &BoundDateEdit::onChanged);
}

void BoundDateEdit::bind(db::DataSet* dataSet, const QString& field) { m_link->bind(dataSet, field); }

void BoundDateEdit::setNullableDate(const QDate& date) { setDate(date.isValid() ? date : kNoDate); }

QDate BoundDateEdit::nullableDate() const { return date() == kNoDate ? QDate() : date(); }

void BoundDateEdit::showValue() {
    // While this is set, onChanged ignores the dateChanged signal that setDate below emits, so
    // showing a value never writes it back into the data set.
    QScopedValueRollback<bool> guard(m_showing, true);
    const QVariant v = m_link->value();
    // A field read as text is parsed as an ISO date. Text that does not parse, or a NULL, shows as
    // blank.
    const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : QDate::fromString(v.toString(), Qt::ISODate);
    setDate(d.isValid() ? d : kNoDate);
}

void BoundDateEdit::onChanged(const QDate& date) {
    if (m_showing)
        return;
    // With no row to write into, the edit keeps the date as the dialog's own value.
    if (!m_link->canModify())
        return;
    // The minimum date is stored as NULL. If the link refuses the write, the field's current value
    // goes back into the edit.
    if (!m_link->write(date == kNoDate ? QVariant() : QVariant(date)))
        showValue();
}

} // namespace directories
