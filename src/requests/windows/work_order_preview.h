// Shows a prepared work order in the print preview, through the workstation's dialogs.
#pragma once

#include <QString>

class QWidget;

namespace report {
class Report;
}
namespace ui {
class Dialogs;
}

namespace requests {

// The preview is a window of its own, named "WorkOrderPreview", deleted when it closes; it prints
// and saves as PDF.
void showWorkOrderPreview(const report::Report& report, ui::Dialogs& dialogs, QWidget* parent);

} // namespace requests
