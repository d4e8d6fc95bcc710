// The debt status DebtStatusWindow ("Оплачено по..."): debt, fee, charging start and the paid-up-to date of
// one subscriber.
#pragma once

#include "shell/base/workstation_window.h"

#include <memory>

class QLineEdit;

namespace db {
class DataSet;
}

namespace debts {

// Shows the subscriber current in the main window's list when it opens: the status statement
// of the current charging mode and months per notice is read anew each time, and "Оплачено по"
// is computed from it once per opening, with its message.
class DebtStatusWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit DebtStatusWindow(const shell::ShellContext& context);
    ~DebtStatusWindow() override;

    db::DataSet& status() { return *m_status; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void readStatus();
    void showPaidUpTo();

    std::unique_ptr<db::DataSet> m_status;
    QLineEdit* m_paidUpTo = nullptr;
};

} // namespace debts
