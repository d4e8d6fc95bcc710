// Entry field for an amount of money that is read exactly, to the kopeck, or refused.
#pragma once

#include "platform/money/money.h"

#include <QLineEdit>
#include <optional>

namespace ui {

// Digits and commas are typed (other keys are swallowed). money() reads the whole text as one
// amount with at most two decimals; a text such as "1,2,3" or "1,999" gives nothing, so that the
// window refuses it with its message instead of storing 1,23 or 2,00.
class MoneyLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyLineEdit(QWidget* parent = nullptr);

    std::optional<money::Money> money() const { return read(text()); }

    // The amount a typed or pasted text stands for: "250", "250,5", "250,50" and "250.50" read;
    // line breaks and blanks around the text are dropped first; anything else gives nothing.
    static std::optional<money::Money> read(const QString& text);
};

} // namespace ui
