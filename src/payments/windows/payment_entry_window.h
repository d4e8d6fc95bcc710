// The manual payment entry window PaymentEntryWindow: account, amount, date and place of one payment at a
// time.
#pragma once

#include "shell/base/workstation_window.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui {
class DbDateEdit;
class MoneyLineEdit;
} // namespace ui

namespace payments {

// Each "Добавить" records one payment through the payment core and clears the account and the
// amount for the next one, keeping the date and the place. Closing the window tells the
// workstation that paid sums changed, so the main window's debts are re-read.
class PaymentEntryWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit PaymentEntryWindow(const shell::ShellContext& context);

    static QString notRegisteredText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void add();

    QLineEdit* m_account = nullptr;
    ui::MoneyLineEdit* m_amount = nullptr;
    ui::DbDateEdit* m_date = nullptr;
    QComboBox* m_place = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace payments
