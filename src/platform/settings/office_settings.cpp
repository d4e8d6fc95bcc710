// The word processor's settings in dat.ini.
#include "platform/settings/office_settings.h"

#include "platform/settings/workstation_settings.h"

namespace settings {

int officeAnswerTimeoutSeconds(const WorkstationSettings& settings, int byDefault) {
    constexpr int kLongest = 3600;
    // Reading with default 0 keeps a missing key out of range too: 0, 3601 or -5 give byDefault,
    // 30 gives 30.
    const int seconds =
        settings.file().readInteger(QStringLiteral("Office"), QStringLiteral("AnswerTimeout"), 0);
    return seconds >= 1 && seconds <= kLongest ? seconds : byDefault;
}

} // namespace settings
