// SQL of the list of accepted bank files.
#pragma once

#include <QString>

namespace bank::sql {

inline const QString kAcceptedFiles = QStringLiteral("select * from korvel.reestr order by id_reestr DESC");
inline const QString kDeleteAcceptedFile =
    QStringLiteral("delete from korvel.reestr where id_reestr = :id_reestr");

} // namespace bank::sql
