// Data-aware check box.
#include "platform/ui/db_check_box.h"

#include "platform/ui/field_link.h"

namespace ui {

// FieldLink changes reload the box, and only clicks write. setChecked() in load() does not emit
// clicked, so reloading never writes back.
DbCheckBox::DbCheckBox(QWidget* parent) : QCheckBox(parent), m_link(new FieldLink(this)) {
    connect(m_link, &FieldLink::changed, this, &DbCheckBox::load);
    connect(m_link, &FieldLink::errorOccurred, this, &DbCheckBox::errorOccurred);
    connect(this, &QCheckBox::clicked, this, &DbCheckBox::onClicked);
}

void DbCheckBox::bind(db::DataSet* dataSet, const QString& field) {
    m_link->bind(dataSet, field);
}

void DbCheckBox::setLocked(bool locked) {
    m_locked = locked;
    load();
}

void DbCheckBox::load() {
    const QVariant v = m_link->value();
    bool on = false;
    // Text is trimmed and lowercased. Empty, "0", "f" and "false" leave the box unchecked, so " F
    // " is unchecked and "yes" is checked.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        on =
            !s.isEmpty() && s != QLatin1String("0") && s != QLatin1String("f") && s != QLatin1String("false");
    } else {
        on = v.toBool();
    }
    setChecked(on);
    // An unbound box stays enabled unless locked.
    setEnabled(!m_locked && (!m_link->isBound() || m_link->canModify()));
}

void DbCheckBox::onClicked(bool checked) {
    if (!m_link->isBound())
        return;
    QVariant value;
    switch (m_link->fieldType()) {
    case db::FieldType::Integer:
    case db::FieldType::Float:
    case db::FieldType::Numeric:
        value = qint64(checked ? 1 : 0);
        break;
    default:
        value = checked;
    }
    // When the write is refused, the box reloads and shows the stored value again instead of the
    // click.
    if (!m_link->write(value))
        load();
}

} // namespace ui
