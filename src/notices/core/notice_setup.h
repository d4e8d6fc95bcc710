// A notice print as the workstation's settings make it: charging mode, months, filter, template.
#pragma once

#include "notices/core/notice_print.h"

namespace settings {
class WorkstationSettings;
}

namespace notices {

// Which entrances the charge date offered after a print is meant for.
enum class ChargeDateScope {
    CurrentEntrance, // the entrance print, its filtered form and the prints of chosen subscribers
    AllEntrances,    // the register prints and the year print
};

// The request of a print of that kind from dat.ini: the charging mode and N, the print filter,
// the period as an interval or a month list, and the template under reportDir (the "двойные"
// folder with double notices, the blank notice when asked for). The caller adds what the
// operator chose: the entrance, the accounts, the months ticked.
NoticeRequest noticeRequest(NoticeKind kind, const settings::WorkstationSettings& settings,
                            const QString& reportDir, bool blankNotices);

// The charge date a finished print of that kind offers; each print names its own, so that an
// offer left unanswered by one print never carries over to the next.
ChargeDateScope chargeDateScope(NoticeKind kind);

} // namespace notices
