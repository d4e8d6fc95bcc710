// Checks of a new entrance and the stored form of an empty building.
#include "subscribers/core/entrance_checks.h"

namespace subscribers {

namespace {
bool empty(const QVariant& v) {
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}
} // namespace

QString EntranceChecks::firstMissing(const NewEntrance& e) {
    if (!e.cityChosen)
        return QStringLiteral("Выберите город");
    if (!e.streetChosen)
        return QStringLiteral("Выберите улицу");
    if (empty(e.houseNumber))
        return QStringLiteral("Введите номер дома");
    if (empty(e.entranceNumber))
        return QStringLiteral("Ввведите номер подъезда");
    if (empty(e.warrantyEnd))
        return QStringLiteral("Введите дату окончания гарантии");
    if (empty(e.installedOn))
        return QStringLiteral("Введите дату монтажа");
    return QString();
}

namespace {

// Blanks at either end that QString::trimmed() does not take: the zero-width ones a paste brings.
bool zeroWidth(QChar c) {
    return c == QChar(0x200B) || c == QChar(0x200C) || c == QChar(0x200D) || c == QChar(0x2060) ||
           c == QChar(0xFEFF) || c == QChar(0x180E);
}

// An address part as stored: blanks of every kind trimmed at both ends, in capitals.
QString addressPart(const QVariant& value) {
    if (value.isNull())
        return QString();
    QString text = value.toString();
    for (;;) {
        const qsizetype before = text.size();
        text = text.trimmed();
        while (!text.isEmpty() && zeroWidth(text.front()))
            text.remove(0, 1);
        while (!text.isEmpty() && zeroWidth(text.back()))
            text.chop(1);
        if (text.size() == before)
            break;
    }
    return text.toUpper();
}

} // namespace

QVariant EntranceChecks::korpusToStore(const QVariant& korpus) {
    const QString text = addressPart(korpus);
    return text.isEmpty() ? QVariant(QStringLiteral("-")) : QVariant(text);
}

QVariant EntranceChecks::letterToStore(const QVariant& letter) {
    const QString text = addressPart(letter);
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace subscribers
