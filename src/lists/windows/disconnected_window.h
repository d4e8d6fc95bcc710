// The disconnected apartments DisconnectedWindow "Отключенные квартиры": list, overpayment filter, printing,
// editing.
#pragma once

#include "lists/windows/list_window.h"

namespace ui {
class MoneyLineEdit;
}

namespace lists {

class DisconnectedWindow : public ListWindow {
    Q_OBJECT
public:
    explicit DisconnectedWindow(const shell::ShellContext& context);

    static inline const QString kPrintHeading = QStringLiteral("Список отключенных квартир.");

protected:
    QString firstStatement() const override;

private:
    void applyFilter(); // BitBtn2 "ОК"
    void reset();       // BitBtn3 "Сброс"
    void print();       // BitBtn1 "Печать"

    ui::MoneyLineEdit* m_overpayment = nullptr;
};

} // namespace lists
