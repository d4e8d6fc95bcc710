// Creation of the notice printing windows and registration of the main window's print commands.
#pragma once

#include "notices/windows/notice_desk.h"
#include "shell/base/window_on_demand.h"

#include <functional>

namespace notices {

class NoticeWindow;
class MonthsWindow;

struct NoticeWindows {
    shell::OnDemand<NoticeWindow> notices;
    shell::OnDemand<MonthsWindow> months;
};

// Registers PrintEntrance (NoticeWindow), PrintMonths (MonthsWindow) and PrintSelected, the notices of the
// subscribers highlighted in the main window's subscriber grid, in grid order. NoticeWindow and
// MonthsWindow are made (parented to the context's main window) when first opened, and kept.
NoticeWindows installNoticeWindows(const shell::ShellContext& ctx, const NoticeLinks& links);

// "Обычная печать извещений": the highlighted subscribers' notices, then the highlight cleared and,
// when the notices were shown, the charge date of the current entrance offered.
void printSelectedSubscribers(const NoticeDesk& desk, QWidget* parent);

} // namespace notices
