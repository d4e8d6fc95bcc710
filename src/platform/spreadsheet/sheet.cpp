// The table interface the spreadsheet writers read.
#include "platform/spreadsheet/sheet.h"

namespace spreadsheet {

SheetSource::~SheetSource() = default;

double SheetSource::width(int) const {
    return 0;
}

Cell SheetSource::footer(int) const {
    return Cell::blank();
}

bool SheetSource::hasFooter() const {
    for (int c = 0; c < columnCount(); ++c)
        if (footer(c).type != CellType::Blank)
            return true;
    return false;
}

} // namespace spreadsheet
