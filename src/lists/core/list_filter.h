// The number typed into a list's filter field.
#pragma once

#include <QString>
#include <optional>

namespace lists {

// Reads a filter value as the operator types it: "150", "-20", "12,5" or "12.50" (blanks around
// it dropped), at most two decimals. The result is the value as the server reads a number
// ("12.50"), to be bound as a parameter; anything else (empty text, a lone minus sign, letters)
// gives nothing, and the window answers with "Ошибка" and keeps its list.
std::optional<QString> filterNumber(const QString& text);

// The message shown for a filter value that is not a number.
inline const QString kNotANumberText = QStringLiteral("Введите число");

} // namespace lists
