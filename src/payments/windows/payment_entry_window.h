// The manual payment entry window PaymentEntryWindow: account, amount, date and place of one payment at a
// time.
#pragma once

#include "platform/money/money.h"
#include "shell/base/workstation_window.h"

#include "payments/core/payment_desk.h"

#include <QDate>
#include <exception>
#include <memory>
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

protected:
    void showEvent(QShowEvent* event) override;

private:
    void add();
    // The steps of one payment, each a continuation of the statements before it: the desk is
    // asked (again after a confirmed question), its answer shown, the payment recorded. The
    // statements wait as a state of the window (see ui::StatementWait), never in a loop here.
    void askDesk();
    void answered(const DeskAnswer& answer);
    void recorded(const DeskResult& result);
    // The payment is done with (recorded, refused or dropped): the window takes the next one.
    void settled();
    // After a refusal the window is ready for the next payment as after a success, except that
    // the typed values stay: the focus in the account, its text selected.
    void readyAgain();

    // The form as it was when its key was made: the key of its payment's intent stays while
    // the form stays the same, so that the same payment sent again (after a lost answer) is known
    // by the register, and a changed form is another payment.
    struct Form {
        qint64 account = 0;
        money::Money amount;
        QDate date;
        QString place;
        bool operator==(const Form&) const = default;
    };
    Form m_form;
    QString m_formKey;
    // The payment being taken: its desk and the questions confirmed so far.
    std::shared_ptr<PaymentDesk> m_desk;
    DeskAnswer::Confirmed m_confirmed = 0;
    bool m_taking = false;

    QLineEdit* m_account = nullptr;
    ui::MoneyLineEdit* m_amount = nullptr;
    ui::DbDateEdit* m_date = nullptr;
    QComboBox* m_place = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace payments
