// Data-aware entry field.
#include "platform/ui/db_line_edit.h"

#include "platform/ui/field_link.h"

namespace ui {

DbLineEdit::DbLineEdit(QWidget* parent) : QLineEdit(parent), m_link(new FieldLink(this)) {
    connect(m_link, &FieldLink::changed, this, &DbLineEdit::load);
    connect(m_link, &FieldLink::errorOccurred, this, &DbLineEdit::errorOccurred);
    connect(this, &QLineEdit::textEdited, this, &DbLineEdit::onEdited);
    load();
}

void DbLineEdit::bind(db::DataSet* dataSet, const QString& field) { m_link->bind(dataSet, field); }

void DbLineEdit::setUpperCase(bool on) {
    m_upperCase = on;
    installFilter();
}

void DbLineEdit::setKeys(KeyFilter::Keys keys) {
    m_keys = keys;
    installFilter();
}

void DbLineEdit::installFilter() {
    if (m_keys == KeyFilter::Keys::Any && !m_upperCase) {
        const QValidator* old = validator();
        setValidator(nullptr);
        if (old && old->parent() == this)
            delete old;
        return;
    }
    KeyFilter::install(this, m_keys, m_upperCase);
}

void DbLineEdit::setLocked(bool locked) {
    m_locked = locked;
    load();
}

void DbLineEdit::load() {
    const QString text = m_link->textFromValue(m_link->value());
    if (text != this->text())
        setText(text);
    setReadOnly(m_locked || !m_link->canModify());
}

void DbLineEdit::onEdited(const QString& text) {
    if (!m_link->write(m_link->valueFromText(text)))
        load();
}

} // namespace ui
