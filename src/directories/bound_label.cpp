// Read-only text bound to a data set field.
#include "directories/bound_label.h"

#include "platform/ui/field_link.h"

namespace directories {

BoundLabel::BoundLabel(QWidget* parent) : QLabel(parent), m_link(new ui::FieldLink(this)) {
    connect(m_link, &ui::FieldLink::changed, this, [this] { setText(m_link->textFromValue(m_link->value())); });
}

void BoundLabel::bind(db::DataSet* dataSet, const QString& field) { m_link->bind(dataSet, field); }

} // namespace directories
