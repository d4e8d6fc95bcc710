// A notice print as the workstation's settings make it.
#include "notices/core/notice_setup.h"

#include "platform/settings/workstation_settings.h"

namespace notices {

NoticeRequest noticeRequest(NoticeKind kind, const settings::WorkstationSettings& s, const QString& reportDir,
                            bool blankNotices) {
    NoticeRequest r;
    r.kind = kind;
    r.mode = s.chargingInArrears() ? billing::ChargingMode::InArrears : billing::ChargingMode::InAdvance;
    r.months = s.monthsPerNotice();
    r.threshold = s.debtThreshold();
    r.chargingStartsLater = s.printFutureStart();
    r.zeroTariff = s.printZeroTariff();
    r.interval = s.printInterval();
    r.templatePath = noticeTemplatePath(reportDir, kind, s.printDoubleNotices(), blankNotices);
    return r;
}

ChargeDateScope chargeDateScope(NoticeKind kind) {
    switch (kind) {
    case NoticeKind::Entrance:
    case NoticeKind::FilteredEntrance:
    case NoticeKind::Selected:
    case NoticeKind::SelectedMonths:
        return ChargeDateScope::CurrentEntrance;
    case NoticeKind::Register:
    case NoticeKind::FilteredRegister:
    case NoticeKind::Year:
    // A city is printed only from the command line, which offers no charge date.
    case NoticeKind::City:
        return ChargeDateScope::AllEntrances;
    }
    return ChargeDateScope::CurrentEntrance;
}

} // namespace notices
