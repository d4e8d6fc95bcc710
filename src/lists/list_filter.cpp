// The number typed into a list's filter field.
#include "lists/list_filter.h"

#include "model/money.h"

namespace lists {

std::optional<QString> filterNumber(const QString& text) {
    const std::optional<model::Money> value = model::Money::parse(text.trimmed());
    if (!value)
        return std::nullopt;
    return value->toFileString();
}

} // namespace lists
