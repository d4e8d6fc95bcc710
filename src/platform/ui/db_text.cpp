// Data-aware label.
#include "platform/ui/db_text.h"

#include "platform/ui/field_link.h"

namespace ui {

DbText::DbText(QWidget* parent) : QLabel(parent), m_link(new FieldLink(this)) {
    // Plain text means a field value is never read as rich-text markup.
    setTextFormat(Qt::PlainText);
    connect(m_link, &FieldLink::changed, this, &DbText::load);
}

void DbText::bind(db::DataSet* dataSet, const QString& field) {
    m_link->bind(dataSet, field);
}

void DbText::load() {
    // The label shows the link's display text rather than the raw value.
    setText(m_link->displayText());
}

} // namespace ui
