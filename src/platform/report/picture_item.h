// A picture read from a file (the logo); a file that is missing or unreadable leaves the place empty.
#pragma once

#include "platform/report/report_item.h"

namespace report {

// <picture x y w h file="../foto.jpg" keepAspect="1"/>; a relative name is taken from the
// directory of the template. The file is read when a page is first laid out.
class PictureItem : public ReportItem {
public:
    bool read(const ItemElement& element, QString* error) override;
    void layout(const LayoutContext& context, PageDisplayList& page) const override;

private:
    QString m_path;
    bool m_keepAspect = true;
};

} // namespace report
