// What the notice printing windows share: a print from the settings, its preview or its failure,
// and the charge date offered afterwards.
#pragma once

#include "notices/core/notice_print.h"
#include "notices/core/notice_setup.h"
#include "shell/base/shell_context.h"
#include "shell/base/subscriber_selection.h"

#include <functional>

class QWidget;

namespace notices {

// Shows the charge date dialog in the form of the scope, dated today (the composition root
// links it to the entrances' charge date dialog).
using ChargeDateOffer = std::function<void(ChargeDateScope)>;

// What the notice windows reach through the composition root.
struct NoticeLinks {
    ChargeDateOffer offerChargeDate;         // the entrances' charge date dialog
    std::function<void()> openPrintSettings; // the settings dialog on its "Печать" page
    // "Печать пустых квитанций" as the settings dialog was left (never stored: off at every start
    // of the program); none: off.
    std::function<bool()> printBlankNotices;
    shell::SubscriberSelection selection; // the main window's highlighted subscribers
};

class NoticeDesk {
public:
    NoticeDesk(const shell::ShellContext& context, NoticeLinks links);

    // The request of a print of that kind as dat.ini and the blank-notice choice make it.
    NoticeRequest request(NoticeKind kind) const;
    // The subscribers highlighted in the main window, and clearing them after their print.
    const shell::SubscriberSelection& selection() const { return m_links.selection; }
    // The current row of the main window's entrance list; 0 when there is none.
    qint64 currentEntrance() const;

    // Lays the notices out and shows their preview (paging, printing, saving as PDF), modally.
    // A print that cannot be made (a template that cannot be read, a threshold that is not a
    // number, a refused statement) is said in a message "Ошибка" with its reason and gives
    // false: nothing was printed. A warning of the print (a taxpayer number no barcode can
    // carry) is said once, as "Внимание", before the preview.
    bool print(const NoticeRequest& request, QWidget* parent) const;

    // After a print of that kind: the charge date dialog in the print's own form when "Вывод
    // формы для сохранения даты печати квитанций" (CheckBox103) is on.
    void offerChargeDate(NoticeKind kind) const;

    shell::Workstation& workstation() const { return m_context.workstation; }
    QString printedWhat(const NoticeRequest& request) const;
    ui::Dialogs& dialogs() const { return m_context.dialogs; }

private:
    shell::ShellContext m_context;
    NoticeLinks m_links;
};

} // namespace notices
