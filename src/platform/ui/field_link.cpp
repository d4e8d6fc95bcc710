// Binding of editors to a data set field.
#include "platform/ui/field_link.h"

#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/failure_text.h"

#include <QLocale>
#include <QScopedValueRollback>

namespace ui {

FieldLink::FieldLink(QObject* parent) : QObject(parent) {}

void FieldLink::bind(db::DataSet* dataSet, const QString& field) {
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    m_field = field;
    if (m_dataSet) {
        connect(m_dataSet, &db::DataSet::currentRowChanged, this, &FieldLink::notify);
        connect(m_dataSet, &db::DataSet::rowsReset, this, &FieldLink::notify);
        // The editor's own first keystroke switches the state to Edit: it must not reload the
        // old value over what is being typed.
        connect(m_dataSet, &db::DataSet::stateChanged, this, &FieldLink::notify);
        connect(m_dataSet, &db::DataSet::valueChanged, this, &FieldLink::onValueChanged);
        connect(m_dataSet, &QObject::destroyed, this, &FieldLink::changed);
    }
    emit changed();
}

void FieldLink::notify() {
    if (!m_writing)
        emit changed();
}

void FieldLink::onValueChanged(const QString& field) {
    if (!m_writing && field.compare(m_field, Qt::CaseInsensitive) == 0)
        emit changed();
}

QVariant FieldLink::value() const {
    if (!isBound() || !m_dataSet->isOpen())
        return QVariant();
    return m_dataSet->fieldValue(m_field);
}

db::FieldType FieldLink::fieldType() const {
    if (!isBound() || !m_dataSet->isOpen())
        return db::FieldType::Text;
    const int f = m_dataSet->fieldIndex(m_field);
    return f >= 0 ? m_dataSet->fieldType(f) : db::FieldType::Text;
}

bool FieldLink::canModify() const {
    if (!isBound())
        return false;
    switch (m_dataSet->state()) {
    case db::DataSetState::Edit:
    case db::DataSetState::Insert:
        return true;
    case db::DataSetState::Browse:
        return m_dataSet->currentRow() >= 0;
    case db::DataSetState::Inactive:
        return false;
    }
    return false;
}

bool FieldLink::write(const QVariant& value) {
    if (!canModify())
        return false;
    QScopedValueRollback<bool> guard(m_writing, true);
    try {
        m_dataSet->setValue(m_field, value);
        return true;
    } catch (const db::Error& e) {
        emit errorOccurred(db::failureText(e));
        return false;
    }
}

QVariant FieldLink::valueFromText(const QString& text) const {
    const db::FieldType type = fieldType();
    if (type == db::FieldType::Text || type == db::FieldType::Other)
        return text;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    bool ok = false;
    switch (type) {
    case db::FieldType::Integer: {
        const qint64 v = t.toLongLong(&ok);
        return ok ? QVariant(v) : QVariant(t);
    }
    case db::FieldType::Numeric:
        // An amount, with a comma or a point, exactly; any other text goes as typed and the
        // server refuses it when the row is stored, so nothing is rounded or cut on the way.
        if (const std::optional<money::Money> amount = money::Money::parse(t))
            return QVariant::fromValue(*amount);
        return t;
    case db::FieldType::Float: {
        double v = QLocale().toDouble(t, &ok);
        if (!ok)
            v = QLocale::c().toDouble(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
        return ok ? QVariant(v) : QVariant(t);
    }
    default:
        // Dates and other values are bound as typed; the server reads or refuses them.
        return t;
    }
}

QString FieldLink::displayText() const {
    const db::FieldType type = fieldType();
    if (type == db::FieldType::Numeric || type == db::FieldType::Float)
        if (const std::optional<money::Money> amount = m_dataSet->fieldMoney(m_field))
            return amount->toLocaleString();
    return textFromValue(value());
}

QString FieldLink::textFromValue(const QVariant& value) const {
    if (!value.isValid())
        return QString();
    switch (fieldType()) {
    case db::FieldType::Numeric:
        // Without digit groups: the text must read back as the same amount when edited.
        if (const std::optional<money::Money> amount = db::toMoney(value))
            return amount->toString();
        return value.toString();
    case db::FieldType::Float:
        return value.typeId() == QMetaType::QString ? value.toString()
                                                    : QLocale().toString(value.toDouble(), 'f', 2);
    case db::FieldType::Date:
        return value.typeId() == QMetaType::QDate ? QLocale().toString(value.toDate(), QLocale::ShortFormat)
                                                  : value.toString();
    case db::FieldType::Integer:
        return value.typeId() == QMetaType::QString ? value.toString() : QString::number(value.toLongLong());
    default:
        return value.toString();
    }
}

} // namespace ui
