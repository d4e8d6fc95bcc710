// The period a print of notices asks for, in the words of a file name.
#pragma once

#include "notices/core/notice_print.h"

#include <QDate>
#include <QString>

namespace notices {

// The months the notices of `request` charge, printed on `today`, as the name of the PDF a
// preview proposes says them: "ноябрь 2026" (one month), "август – октябрь 2026" (several),
// "декабрь 2026 – февраль 2027" (across a new year), "февраль май июнь 2026" (the months
// ticked), "2026 год" (the year print). In advance the period starts with today's month, in
// arrears it ends with the month before.
QString noticePeriodWords(const NoticeRequest& request, const QDate& today);

} // namespace notices
