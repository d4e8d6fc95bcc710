// The registry of report item kinds.
#include "platform/report/item_factory.h"

#include "platform/report/barcode_item.h"
#include "platform/report/picture_item.h"
#include "platform/report/shape_item.h"
#include "platform/report/text_item.h"

namespace report {

// The "line" and "rect" tags both create a ShapeItem. The constructor registers the five built-in
// tags before instance() first returns.
ItemFactory::ItemFactory() {
    registerTag(QStringLiteral("text"), [] { return std::make_unique<TextItem>(); });
    registerTag(QStringLiteral("line"), [] { return std::make_unique<ShapeItem>(); });
    registerTag(QStringLiteral("rect"), [] { return std::make_unique<ShapeItem>(); });
    registerTag(QStringLiteral("picture"), [] { return std::make_unique<PictureItem>(); });
    registerTag(QStringLiteral("barcode"), [] { return std::make_unique<BarcodeItem>(); });
}

// A function-local static: it is built once, on the first call, and every caller shares the same
// registry.
ItemFactory& ItemFactory::instance() {
    static ItemFactory factory;
    return factory;
}

// QHash::insert replaces an earlier creator of the same tag, so a later registration overrides a
// built-in one instead of adding a second.
void ItemFactory::registerTag(const QString& tag, Creator creator) {
    m_creators.insert(tag, std::move(creator));
}

// The hash is looked up once; an unknown tag gives null, and the caller decides how to report it.
std::unique_ptr<ReportItem> ItemFactory::create(const QString& tag) const {
    auto it = m_creators.constFind(tag);
    return it == m_creators.constEnd() ? nullptr : (*it)();
}

} // namespace report
