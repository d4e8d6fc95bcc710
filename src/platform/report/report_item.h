// Base of the objects placed on a band (text, line, rectangle, picture, barcode), positioned in mm.
#pragma once

#include "platform/report/display_list.h"
#include "platform/report/expression.h"

#include <QHash>
#include <QXmlStreamAttributes>

namespace report {

// One element of a template file as an item reads it.
struct ItemElement {
    QString tag;
    QXmlStreamAttributes attributes;
    QString text;    // the element's content
    QString baseDir; // directory of the template file, for relative file names

    bool has(const QString& name) const { return attributes.hasAttribute(name); }
    QString string(const QString& name, const QString& def = QString()) const;
    // A number attribute; a missing one gives `def`, a malformed one sets *error.
    double number(const QString& name, double def, QString* error) const;
    bool flag(const QString& name, bool def, QString* error) const;
    QColor color(const QString& name, const QColor& def, QString* error) const;
};

// State shared by the items while one band is laid out.
struct LayoutContext {
    EvalContext eval;
    QPointF originMm;               // top-left corner of the band on the page
    QHash<QString, QImage>* images; // pictures read so far (a null image for a missing file)
};

class ReportItem {
public:
    virtual ~ReportItem() = default;
    // Reads attributes and content. Returns false with a message in *error on a bad value.
    virtual bool read(const ItemElement& element, QString* error) = 0;
    // Appends what the item draws for the current row.
    virtual void layout(const LayoutContext& context, PageDisplayList& page) const = 0;
    // Whether the item may come out taller than its box (a text that grows to show all its lines);
    // the band then pushes what lies below it down.
    virtual bool grows() const { return false; }

    const QRectF& geometry() const { return m_geometry; }

protected:
    // Reads x, y, w, h (mm); w and h must not be negative.
    bool readGeometry(const ItemElement& element, QString* error);
    QRectF placed(const LayoutContext& context) const { return m_geometry.translated(context.originMm); }

    QRectF m_geometry;
};

// "ltrb" letters or "all" to FrameSide bits; -1 for an unknown letter.
int parseFrameSides(const QString& text);

} // namespace report
