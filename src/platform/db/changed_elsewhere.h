// The refusal of a change written over a row that another workstation changed since it was read.
#pragma once

#include "platform/db/error.h"

#include <QString>

namespace db {

// The SQLSTATE under which korvel.row_written refuses a statement that wrote nothing: the row no
// longer held what the window read (or is gone). The window tells the operator and reads it again.
inline const QString kChangedElsewhereState = QStringLiteral("KV001");
inline const QString kChangedElsewhereText =
    QStringLiteral("Данные изменены на другом рабочем месте. Запись перечитана, изменения не сохранены.");

inline bool isChangedElsewhere(const Error& e) {
    return e.sqlState() == kChangedElsewhereState;
}

} // namespace db
