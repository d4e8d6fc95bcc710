// The subscriber list SubscriberListWindow "Список абонентов": every subscriber, tariff filter, printing,
// editing.
#pragma once

#include "lists/windows/list_window.h"

class QLineEdit;

namespace lists {

// Opens each time with its first statement (whatever another part of the program did before).
class SubscriberListWindow : public ListWindow {
    Q_OBJECT
public:
    explicit SubscriberListWindow(const shell::ShellContext& context);

protected:
    QString firstStatement() const override;

private:
    void applyFilter(); // BitBtn1 "ОК"
    void print();       // BitBtn2 "ОК", N2 "Печать списка"

    QLineEdit* m_tariff = nullptr;
};

} // namespace lists
