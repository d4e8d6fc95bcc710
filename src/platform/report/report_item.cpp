// Attribute reading shared by the report items.
#include "platform/report/report_item.h"

namespace report {

// A missing attribute gives `def`; a present one is returned as written, even when it is empty.
QString ItemElement::string(const QString& name, const QString& def) const {
    return attributes.hasAttribute(name) ? attributes.value(name).toString() : def;
}

double ItemElement::number(const QString& name, double def, QString* error) const {
    if (!attributes.hasAttribute(name))
        return def;
    bool ok = false;
    // Surrounding spaces are dropped and a decimal comma is taken as a point, so " 2,5 " reads as
    // 2.5. On failure `def` is returned.
    const double v =
        attributes.value(name).toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // Only the first bad attribute is reported: a later one never overwrites a message already in
    // *error. This lets a caller read several attributes and check once at the end.
    if (!ok && error && error->isEmpty())
        *error = QStringLiteral("атрибут %1=\"%2\" не является числом")
                     .arg(name, attributes.value(name).toString());
    return ok ? v : def;
}

bool ItemElement::flag(const QString& name, bool def, QString* error) const {
    if (!attributes.hasAttribute(name))
        return def;
    // Case and surrounding spaces are ignored, so " TRUE " counts as true. Any other text keeps
    // `def` and reports the lowered value.
    const QString v = attributes.value(name).toString().trimmed().toLower();
    if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes"))
        return true;
    if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no"))
        return false;
    if (error && error->isEmpty())
        *error = QStringLiteral("атрибут %1=\"%2\": ожидается 1 или 0").arg(name, v);
    return def;
}

QColor ItemElement::color(const QString& name, const QColor& def, QString* error) const {
    if (!attributes.hasAttribute(name))
        return def;
    // QColor::fromString accepts colour names such as "red" and "#rrggbb" forms; an unreadable one
    // keeps `def`.
    const QColor c = QColor::fromString(attributes.value(name).toString().trimmed());
    if (!c.isValid() && error && error->isEmpty())
        *error = QStringLiteral("атрибут %1: неизвестный цвет \"%2\"")
                     .arg(name, attributes.value(name).toString());
    return c.isValid() ? c : def;
}

bool ReportItem::readGeometry(const ItemElement& element, QString* error) {
    // Each missing coordinate defaults to 0. A malformed one is recorded by number() and checked
    // below, after all four are read.
    m_geometry =
        QRectF(element.number(QStringLiteral("x"), 0, error), element.number(QStringLiteral("y"), 0, error),
               element.number(QStringLiteral("w"), 0, error), element.number(QStringLiteral("h"), 0, error));
    if (error && !error->isEmpty())
        return false;
    if (m_geometry.width() < 0 || m_geometry.height() < 0) {
        if (error)
            *error = QStringLiteral("ширина и высота не могут быть отрицательными");
        return false;
    }
    return true;
}

// Only the letters l, t, r and b are accepted, in any order, and repeats are harmless: "lt" gives
// FrameLeft|FrameTop and "ll" gives FrameLeft. Any other character, including a space inside, such
// as "l t", rejects the whole text.
int parseFrameSides(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t.isEmpty() || t == QLatin1String("none"))
        return 0;
    if (t == QLatin1String("all"))
        return FrameAll;
    int sides = 0;
    for (QChar c : t) {
        switch (c.unicode()) {
        case 'l':
            sides |= FrameLeft;
            break;
        case 't':
            sides |= FrameTop;
            break;
        case 'r':
            sides |= FrameRight;
            break;
        case 'b':
            sides |= FrameBottom;
            break;
        default:
            return -1;
        }
    }
    return sides;
}

} // namespace report
