// Pictures of a template.
#include "platform/report/picture_item.h"

#include <QDir>
#include <QImageReader>

namespace report {

// Geometry is read first, and a picture without a file is refused. A relative name is joined to
// the template's directory, and an absolute one is kept as given.
bool PictureItem::read(const ItemElement& e, QString* error) {
    if (!readGeometry(e, error))
        return false;
    const QString file = e.string(QStringLiteral("file"));
    if (file.isEmpty()) {
        if (error)
            *error = QStringLiteral("у рисунка не указан файл (file)");
        return false;
    }
    m_path = QDir::isAbsolutePath(file) ? file : QDir(e.baseDir).filePath(file);
    m_keepAspect = e.flag(QStringLiteral("keepAspect"), true, error);
    // The keepAspect flag reports a bad value only through *error. Without an error pointer, the
    // item is accepted whatever the flag held.
    return !error || error->isEmpty();
}

void PictureItem::layout(const LayoutContext& context, PageDisplayList& page) const {
    // context.images caches images by path across layouts. A failed read is stored as a null
    // image, so a missing file is tried once and the item simply draws nothing.
    auto it = context.images->find(m_path);
    if (it == context.images->end())
        it = context.images->insert(m_path, QImageReader(m_path).read());
    if (it->isNull())
        return;
    DisplayItem d;
    d.kind = DisplayItem::Kind::Image;
    d.rect = placed(context);
    // The image is scaled to fit inside the box and centred. A 200×100 image in a 50×50 box
    // becomes 50×25, placed 12.5 from the top.
    if (m_keepAspect && it->width() > 0 && it->height() > 0) {
        QSizeF size = QSizeF(it->size()).scaled(d.rect.size(), Qt::KeepAspectRatio);
        d.rect = QRectF(d.rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    d.image = *it;
    page.items.append(std::move(d));
}

} // namespace report
