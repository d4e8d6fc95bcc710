// Line edit bound to a data set field.
#include "directories/bound_line_edit.h"

#include "platform/db/dataset.h"
#include "platform/ui/field_link.h"

namespace directories {

BoundLineEdit::BoundLineEdit(QWidget* parent) : QLineEdit(parent), m_link(new ui::FieldLink(this)) {
    connect(m_link, &ui::FieldLink::changed, this, &BoundLineEdit::showValue);
    // Passes the link's failures on to whoever listens to this edit.
    connect(m_link, &ui::FieldLink::errorOccurred, this, &BoundLineEdit::errorOccurred);
    // textEdited fires only for the operator's typing, not for setText, so showValue never writes
    // back.
    connect(this, &QLineEdit::textEdited, this, &BoundLineEdit::onEdited);
}

void BoundLineEdit::bind(db::DataSet* dataSet, const QString& field) { m_link->bind(dataSet, field); }

void BoundLineEdit::setKeys(ui::KeyFilter::Keys keys, bool upperCase) { ui::KeyFilter::install(this, keys, upperCase); }

QVariant BoundLineEdit::valueOfText(const QString& text) const {
    switch (m_link->fieldType()) {
    case db::FieldType::Numeric:
    case db::FieldType::Float: {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return QVariant();
        // Blanks around the number are dropped first. The result stays text, so no double rounding
        // happens.
        return QString(t).replace(QLatin1Char(','), QLatin1Char('.'));
    }
    default:
        return m_link->valueFromText(text);
    }
}

void BoundLineEdit::showValue() {
    const QString t = m_link->textFromValue(m_link->value());
    // Comparing first leaves the text, cursor and undo history alone when the field already holds
    // what is shown.
    if (t != text())
        setText(t);
}

void BoundLineEdit::onEdited(const QString& text) {
    // If the link refuses the write, the field's stored value replaces the typed text.
    if (!m_link->write(valueOfText(text)))
        showValue();
}

} // namespace directories
