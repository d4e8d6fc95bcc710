// Nullable, optionally data-aware date edit.
#include "platform/ui/db_date_edit.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/dialogs_owner.h"
#include "platform/ui/field_link.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>

namespace ui {

namespace {
// The edit's minimum stands for "no date": it shows as the blank special value text.
const QDate kNullDate(100, 1, 1);

// Where day, month and year stand in a display format such as "dd.MM.yyyy", how many digits
// each takes at most, and the separator between them.
struct DateOrder {
    QChar part[3] = {QLatin1Char('d'), QLatin1Char('M'), QLatin1Char('y')};
    int digits[3] = {2, 2, 4};
    QChar separator = QLatin1Char('.');
};

DateOrder orderOf(const QString& format) {
    DateOrder order;
    int found = 0;
    bool separatorFound = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        if ((c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) && found < 3) {
            order.part[found] = c;
            order.digits[found] = c == QLatin1Char('y') ? (run >= 4 ? 4 : 2) : 2;
            ++found;
        } else if (found > 0 && !separatorFound && !c.isLetterOrNumber() && c != QLatin1Char('\'')) {
            order.separator = c;
            separatorFound = true;
        }
        i += run;
    }
    return order;
}

bool isSeparatorKey(QChar c) {
    return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('/') || c == QLatin1Char('-') ||
           c == QLatin1Char(' ');
}

} // namespace

const QString DbDateEdit::kDefaultRefusalMessage =
    QStringLiteral("Даты %1 не существует: в поле оставлена прежняя дата, введите верную");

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

void DbDateEdit::bind(db::DataSet* dataSet, const QString& field) {
    m_link->bind(dataSet, field);
}

QDate DbDateEdit::nullableDate() const {
    return isNull() ? QDate() : date();
}

bool DbDateEdit::isNull() const {
    return date() == kNullDate;
}

void DbDateEdit::setNullableDate(const QDate& value) {
    m_typing = false;
    m_refused.clear();
    setDate(value.isValid() ? value : kNullDate);
}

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
    m_typing = false;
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

QValidator::State DbDateEdit::validate(QString& input, int& pos) const {
    // A date being typed is ours to read: the edit must not take "01.03.202" for the year 202.
    if (m_typing)
        return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

void DbDateEdit::showTyped() {
    lineEdit()->setText(m_typed);
}

QDate DbDateEdit::typedDate(bool finished) const {
    const DateOrder order = orderOf(displayFormat());
    const QStringList groups = m_typed.split(order.separator);
    // When the typing ends, parts not typed are those of the date shown before ("16" over
    // 15.05.2024 gives 16.05.2024); an empty edit has none to give.
    const QDate before = nullableDate();
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString g = i < groups.size() ? groups[i] : QString();
        int v = 0;
        if (g.isEmpty()) {
            if (!finished || !before.isValid())
                return QDate();
            v = order.part[i] == QLatin1Char('d')   ? before.day()
                : order.part[i] == QLatin1Char('M') ? before.month()
                                                    : before.year();
        } else {
            // A year is typed whole: "01.03.202" is no date.
            if (order.part[i] == QLatin1Char('y') && g.size() != order.digits[i])
                return QDate();
            v = g.toInt();
            if (order.part[i] == QLatin1Char('y') && order.digits[i] == 2)
                v += 2000;
        }
        if (order.part[i] == QLatin1Char('d'))
            day = v;
        else if (order.part[i] == QLatin1Char('M'))
            month = v;
        else
            year = v;
    }
    const QDate d(year, month, day);
    if (!d.isValid() || d <= kNullDate || d < minimumDate() || d > maximumDate())
        return QDate();
    return d;
}

void DbDateEdit::finishTyping() {
    if (!m_typing)
        return;
    const QDate typed = typedDate(true);
    // Stores a whole valid date; anything else gives back the date shown before, and is kept
    // for the window to say.
    const QString text = m_typed;
    setNullableDate(typed.isValid() ? typed : nullableDate());
    if (!typed.isValid())
        m_refused = text;
}

bool DbDateEdit::sayRefusal() {
    Dialogs* dialogs = dialogsFor(this);
    if (!dialogs || m_refused.isEmpty())
        return false;
    const QString text = m_refusalMessage.arg(m_refused);
    m_refused.clear();
    dialogs->message(QStringLiteral("Ошибка"), text);
    return true;
}

bool DbDateEdit::typeKey(QKeyEvent* event) {
    const QString text = event->text();
    const QChar ch = text.size() == 1 ? text[0] : QChar();
    const bool digit = ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (!m_typing) {
        // From the first character: into the empty edit, over the whole text selected, or at the
        // start of the first part (where the focus puts the cursor); a digit typed further on
        // changes only the part it is typed into.
        const QLineEdit* line = lineEdit();
        const bool allSelected = !line->text().isEmpty() && line->selectedText() == line->text();
        const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        if (!digit || !plain || !(isNull() || allSelected || start == 0))
            return false;
        m_typing = true;
        m_refused.clear();
        m_typed.clear();
    }
    const DateOrder order = orderOf(displayFormat());
    if (event->key() == Qt::Key_Escape) {
        setNullableDate(nullableDate());
        return true;
    }
    if (event->key() == Qt::Key_Backspace) {
        m_typed.chop(1);
        if (m_typed.isEmpty())
            setNullableDate(nullableDate());
        else
            showTyped();
        return true;
    }
    const int group = int(m_typed.count(order.separator));
    const qsizetype groupLength = m_typed.size() - (m_typed.lastIndexOf(order.separator) + 1);
    if (plain && digit) {
        if (groupLength < order.digits[group]) {
            m_typed += ch;
            // A full day or month goes on to the next part by itself.
            if (group < 2 && groupLength + 1 == order.digits[group])
                m_typed += order.separator;
        }
        // The last part typed whole ends the typing with the date.
        const qsizetype lastLength = m_typed.size() - (m_typed.lastIndexOf(order.separator) + 1);
        if (group == 2 && lastLength == order.digits[2] && typedDate(false).isValid()) {
            setNullableDate(typedDate(false));
            return true;
        }
        showTyped();
        return true;
    }
    if (plain && isSeparatorKey(ch)) {
        // After a part ended by itself the separator typed as well is already there.
        if (group < 2 && groupLength > 0)
            m_typed += order.separator;
        showTyped();
        return true;
    }
    finishTyping();
    // A key that ended a typing which made no date: said at once; Enter does no more.
    if (sayRefusal() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        return true;
    return false;
}

void DbDateEdit::focusOutEvent(QFocusEvent* event) {
    finishTyping();
    QDateEdit::focusOutEvent(event);
    // Said once the focus has settled: a message box opened inside a focus change (a click on
    // another control) would leave that click half delivered.
    if (!m_refused.isEmpty())
        QTimer::singleShot(0, this, [this] { sayRefusal(); });
}

bool DbDateEdit::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QDateEdit::event(event);
}

bool DbDateEdit::focusNextPrevChild(bool next) {
    return QWidget::focusNextPrevChild(next);
}

void DbDateEdit::keyPressEvent(QKeyEvent* event) {
    if (!isReadOnly() && typeKey(event)) {
        event->accept();
        return;
    }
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

void DbDateEdit::openCalendar() {
    if (isReadOnly() || !calendarPopup())
        return;
    // The edit opens its calendar only from a press on its arrow.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QPointF arrow =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this).center();
    QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    mousePressEvent(&press);
    QMouseEvent release(QEvent::MouseButtonRelease, arrow, mapToGlobal(arrow), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    mouseReleaseEvent(&release);
}

void DbDateEdit::mousePressEvent(QMouseEvent* event) {
    finishTyping();
    if (!m_refused.isEmpty())
        QTimer::singleShot(0, this, [this] { sayRefusal(); });
    QDateEdit::mousePressEvent(event);
    // An empty edit would open the calendar in the year 100.
    if (isNull() && calendarWidget())
        calendarWidget()->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
}

} // namespace ui
