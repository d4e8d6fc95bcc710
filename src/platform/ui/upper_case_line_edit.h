// An entry field (not bound to data) that turns letters into capitals as they are typed.
#pragma once

#include "platform/ui/key_filter.h"

#include <QLineEdit>

namespace ui {

class UpperCaseLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit UpperCaseLineEdit(QWidget* parent = nullptr);
    // Combines the capitals with a character set (digits only, ...).
    void setKeys(KeyFilter::Keys keys);
};

} // namespace ui
