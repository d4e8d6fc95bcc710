// A horizontal strip of a page holding positioned items: page header, master (one per row) or page footer.
#pragma once

#include "platform/report/report_item.h"

#include <memory>
#include <vector>

namespace report {

struct Band {
    enum class Type { PageHeader, Master, PageFooter };
    Type type = Type::Master;
    double height = 0;      // mm
    QString dataSet;        // master band: the data set whose rows repeat it; empty: printed once
    int maxRowsPerPage = 0; // master band: 0 = as many as fit
    // Master band printed once per page: where it may be cut (mm from its top) when its texts make
    // it taller than the page, the part from there down going on a page of its own. 0: never cut.
    double splitAt = 0;
    std::vector<std::shared_ptr<const ReportItem>> items;
};

} // namespace report
