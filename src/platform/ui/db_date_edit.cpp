// Nullable, optionally data-aware date edit.
#include "platform/ui/db_date_edit.h"

#include "platform/ui/field_link.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScopedValueRollback>

namespace ui {

namespace {
// The edit's minimum stands for "no date": it shows as the blank special value text.
const QDate kNullDate(100, 1, 1);
} // namespace

DbDateEdit::DbDateEdit(QWidget* parent) : QDateEdit(parent), m_link(new FieldLink(this)) {
    setCalendarPopup(true);
    setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    setMinimumDate(kNullDate);
    setSpecialValueText(QStringLiteral(" "));
    {
        QScopedValueRollback<bool> guard(m_loading, true);
        setDate(kNullDate);
    }
    connect(this, &QDateEdit::dateChanged, this, &DbDateEdit::onDateChanged);
    connect(m_link, &FieldLink::changed, this, &DbDateEdit::load);
    connect(m_link, &FieldLink::errorOccurred, this, &DbDateEdit::errorOccurred);
}

void DbDateEdit::bind(db::DataSet* dataSet, const QString& field) { m_link->bind(dataSet, field); }

QDate DbDateEdit::nullableDate() const { return isNull() ? QDate() : date(); }

bool DbDateEdit::isNull() const { return date() == kNullDate; }

void DbDateEdit::setNullableDate(const QDate& value) { setDate(value.isValid() ? value : kNullDate); }

void DbDateEdit::setLocked(bool locked) {
    m_locked = locked;
    if (m_link->isBound())
        load();
    else
        setReadOnly(locked);
}

void DbDateEdit::setKeepDateWithoutRow(bool on) {
    m_keepWithoutRow = on;
    if (m_link->isBound())
        load();
}

void DbDateEdit::load() {
    {
        QScopedValueRollback<bool> guard(m_loading, true);
        const QVariant v = m_link->value();
        QDate d = v.toDate();
        if (!d.isValid() && v.typeId() == QMetaType::QString)
            d = QDate::fromString(v.toString(), Qt::ISODate);
        const QDate before = nullableDate();
        setNullableDate(d);
        if (before != nullableDate())
            emit nullableDateChanged(nullableDate());
    }
    setReadOnly(m_locked || (!m_link->canModify() && !m_keepWithoutRow));
}

void DbDateEdit::onDateChanged() {
    if (m_loading)
        return;
    emit nullableDateChanged(nullableDate());
    if (!m_link->isBound() || (m_keepWithoutRow && !m_link->canModify()))
        return;
    const QDate d = nullableDate();
    if (!m_link->write(d.isValid() ? QVariant(d) : QVariant()))
        load();
}

void DbDateEdit::keyPressEvent(QKeyEvent* event) {
    if (!isReadOnly()) {
        const bool allSelected = lineEdit()->selectedText() == lineEdit()->text();
        if (event->key() == Qt::Key_Delete || (event->key() == Qt::Key_Backspace && allSelected)) {
            setNull();
            event->accept();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
}

void DbDateEdit::mousePressEvent(QMouseEvent* event) {
    QDateEdit::mousePressEvent(event);
    // An empty edit would open the calendar in the year 100.
    if (isNull() && calendarWidget())
        calendarWidget()->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
}

} // namespace ui
