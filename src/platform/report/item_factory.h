// Creates report items by the XML tag of their element.
#pragma once

#include "platform/report/report_item.h"

#include <QHash>
#include <functional>
#include <memory>

namespace report {

// Known tags: text, line, rect, picture, barcode. Further kinds register here.
class ItemFactory {
public:
    using Creator = std::function<std::unique_ptr<ReportItem>()>;
    static ItemFactory& instance();

    void registerTag(const QString& tag, Creator creator);
    bool knows(const QString& tag) const { return m_creators.contains(tag); }
    // A new item for the tag, or null for an unknown tag.
    std::unique_ptr<ReportItem> create(const QString& tag) const;
    QStringList tags() const { return m_creators.keys(); }

private:
    ItemFactory();
    QHash<QString, Creator> m_creators;
};

} // namespace report
