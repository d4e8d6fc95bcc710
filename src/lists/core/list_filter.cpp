// The number typed into a list's filter field.
#include "lists/core/list_filter.h"

#include "platform/money/money.h"

namespace lists {

std::optional<QString> filterNumber(const QString& text) {
    const std::optional<money::Money> value = money::Money::parse(text.trimmed());
    if (!value)
        return std::nullopt;
    return value->toFileString();
}

} // namespace lists
