// Something that can lay out pages one at a time: a prepared report or a grid print.
#pragma once

#include "platform/report/display_list.h"

#include <QPageLayout>
#include <QString>

namespace report {

// Pages are laid out on request, so a preview or an export never needs all pages in memory.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    // Size and orientation of every page (all pages of one source share it).
    virtual QPageLayout pageLayout() const = 0;
    // Lays out page `index` (0-based); an empty list for an index out of range.
    virtual PageDisplayList page(int index) const = 0;
    // Title for the preview window and the PDF document.
    virtual QString title() const { return QString(); }
};

} // namespace report
