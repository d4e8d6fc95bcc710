// What the notice printing windows share.
#include "printing/windows/notice_desk.h"

#include "platform/db/error.h"
#include "platform/report/ui/preview_dialog.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"

namespace printing {

// The offer callback may be empty; offerChargeDate then does nothing.
NoticeDesk::NoticeDesk(const shell::ShellContext& context, ChargeDateOffer offer)
    : m_context(context), m_offer(std::move(offer)) {}

// The request draws on the workstation's settings, its report folder and its blank-notice flag at
// the moment of the call.
NoticeRequest NoticeDesk::request(NoticeKind kind) const {
    shell::Workstation& ws = workstation();
    return noticeRequest(kind, ws.settings(), ws.reportDir(), ws.printBlankNotices());
}

// Returns 0 when the entrance list is closed or has no current row, so callers can treat 0 as "no
// entrance".
qint64 NoticeDesk::currentEntrance() const {
    db::DataSet& entrances = workstation().entrances();
    const int row = entrances.isOpen() ? entrances.currentRow() : -1;
    return row >= 0 ? entrances.value(row, QStringLiteral("id_podezd")).toLongLong() : 0;
}

// Returns false only when preparation throws NoticeError or db::Error, after showing the failure;
// any other exception propagates. The warnings are shown one by one before the preview opens.
bool NoticeDesk::print(const NoticeRequest& request, QWidget* parent) const {
    ui::Dialogs& d = dialogs();
    NoticePrint notices;
    try {
        notices = prepareNotices(workstation().session(), request);
    } catch (const NoticeError& e) {
        ui::showFailure(d, e.message());
        return false;
    } catch (const db::Error& e) {
        ui::showFailure(d, e);
        return false;
    }
    for (const QString& warning : std::as_const(notices.warnings))
        d.message(QStringLiteral("Внимание"), warning);
    // The pages are laid out as the preview shows them, never all at once up front.
    auto* preview = new report::ui::PreviewDialog(notices.report->prepare(QStringLiteral("Извещения")),
                                                  m_context.mainWindow ? m_context.mainWindow : parent);
    preview->setObjectName(QStringLiteral("NoticePreview"));
    // The preview deletes itself when closed, so no one here keeps or frees it.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setErrorReporter([&d](QWidget*, const QString& text) { ui::showFailure(d, text); });
    preview->setSaveFileChooser([&d](QWidget*) {
        return d.saveFile(QStringLiteral("Сохранить в PDF"), QStringLiteral("PDF (*.pdf)"));
    });
    // Returns true once the preview has been shown, whatever the user then does in it.
    d.showModal(preview);
    return true;
}

// Offers only when a callback was given and the workstation setting asks for it.
void NoticeDesk::offerChargeDate(NoticeKind kind) const {
    if (m_offer && workstation().settings().offerChargeDateAfterPrint())
        m_offer(chargeDateScope(kind));
}

} // namespace printing
