// Data-aware entry field.
#include "platform/ui/db_line_edit.h"

#include "platform/ui/field_link.h"
#include "platform/ui/money_line_edit.h"
#include "platform/ui/single_line.h"

namespace ui {

// The link's changed signal reloads the text, so any change to the field or row from elsewhere
// shows up at once.
DbLineEdit::DbLineEdit(QWidget* parent) : QLineEdit(parent), m_link(new FieldLink(this)) {
    connect(m_link, &FieldLink::changed, this, &DbLineEdit::load);
    connect(m_link, &FieldLink::errorOccurred, this, &DbLineEdit::errorOccurred);
    connect(this, &QLineEdit::textEdited, this, &DbLineEdit::onEdited);
    installFilter();
    // Shows the unbound link's text and read-only state before bind() is called.
    load();
}

void DbLineEdit::bind(db::DataSet* dataSet, const QString& field) {
    m_link->bind(dataSet, field);
}

void DbLineEdit::setUpperCase(bool on) {
    m_upperCase = on;
    installFilter();
}

void DbLineEdit::setKeys(KeyFilter::Keys keys) {
    m_keys = keys;
    installFilter();
}

void DbLineEdit::setMoney(bool on, MoneyLineEdit::Keys keys) {
    m_money = on;
    // Turning money off sets the keys back to Any, dropping any keys given earlier with setKeys().
    m_keys = on ? MoneyLineEdit::filterKeys(keys) : KeyFilter::Keys::Any;
    installFilter();
}

// Always a filter, if only for the line breaks of pasted text.
void DbLineEdit::installFilter() {
    KeyFilter::install(this, m_keys, m_upperCase);
}

void DbLineEdit::setLocked(bool locked) {
    m_locked = locked;
    load();
}

void DbLineEdit::load() {
    const QString text = m_link->textFromValue(m_link->value());
    // The comparison matters because setText moves the cursor to the end; otherwise every
    // keystroke, echoed back through the link's changed signal, would make the cursor jump.
    if (text != this->text())
        setText(text);
    setReadOnly(m_locked || !m_link->canModify());
}

void DbLineEdit::onEdited(const QString& text) {
    const QString value = singleLine(text);
    QVariant stored;
    // With money on, "12,50" is stored as an amount, "abc" as the text itself, and an empty text
    // as an invalid QVariant.
    if (!m_money)
        stored = m_link->valueFromText(value);
    else if (const std::optional<money::Money> amount = MoneyLineEdit::read(value))
        stored = QVariant::fromValue(*amount);
    else if (!value.isEmpty())
        stored = value;
    // A refused write reloads the field, so the edit never shows text the field did not take.
    if (!m_link->write(stored))
        load();
}

} // namespace ui
