// The manual payment entry window PaymentEntryWindow: account, amount, date and place of one payment at a
// time.
#pragma once

#include "platform/money/money.h"
#include "shell/base/workstation_window.h"

#include <QDate>
#include <QDateTime>
#include <optional>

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

    // How long a payment whose COMMIT lost its answer asks before the same one is recorded again.
    static constexpr int kDoubtMinutes = 10;
    static QString repeatInDoubtQuestion(qint64 account, money::Money amount);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void add();
    // After a refusal the window is ready for the next payment as after a success, except that
    // the typed values stay: the focus in the account, its text selected.
    void readyAgain();

    struct InDoubt {
        qint64 account = 0;
        money::Money amount;
        QDate date;
        QString place;
        QDateTime at;
    };
    std::optional<InDoubt> m_inDoubt;

    QLineEdit* m_account = nullptr;
    ui::MoneyLineEdit* m_amount = nullptr;
    ui::DbDateEdit* m_date = nullptr;
    QComboBox* m_place = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace payments
