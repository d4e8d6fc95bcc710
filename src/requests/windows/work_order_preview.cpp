// Shows a prepared work order in the print preview.
#include "requests/windows/work_order_preview.h"

#include "platform/report/report.h"
#include "platform/report/ui/preview_dialog.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"

namespace requests {

void showWorkOrderPreview(const report::Report& report, ui::Dialogs& dialogs, QWidget* parent) {
    // The report is prepared once, here, and the preview deletes itself when it closes.
    auto* preview = new report::ui::PreviewDialog(report.prepare(), parent);
    preview->setObjectName(QStringLiteral("WorkOrderPreview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setProposedFileName(QStringLiteral("Заявка"));
    // The chooser captures dialogs by reference, so the Dialogs object must outlive the preview.
    // The proposed path is read from the preview at the moment of saving.
    preview->setSaveFileChooser([&dialogs, preview](QWidget*) {
        return dialogs.saveFile(QStringLiteral("Сохранить в PDF"), QStringLiteral("PDF|*.pdf"),
                                preview->proposedFilePath());
    });
    preview->setErrorReporter(
        [&dialogs](QWidget*, const QString& text) { dialogs.message(ui::kFailureCaption, text); });
    dialogs.showModal(preview);
}

} // namespace requests
