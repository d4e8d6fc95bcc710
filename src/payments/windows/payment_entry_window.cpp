// The manual payment entry window PaymentEntryWindow.
#include "payments/windows/payment_entry_window.h"

#include "billing/clock.h"
#include "payments/core/payment_desk.h"
#include "payments/core/payment_recorder.h"
#include "platform/db/error.h"
#include "platform/db/failure_text.h"
#include "platform/money/money.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/money_line_edit.h"
#include "platform/ui/statement_wait.h"
#include "shell/core/workstation.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace payments {

QString PaymentEntryWindow::notRegisteredText() {
    return QStringLiteral("Данный л. счет не зарегистрирован или \n такая запись в базе уже имеется");
}

PaymentEntryWindow::PaymentEntryWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm17"), QStringLiteral("Ввод оплаты")) {
    setWindowFlag(Qt::Tool);
    auto label = [this](const QString& text) { return new QLabel(text, this); };

    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("DBEditEh3"));
    ui::KeyFilter::install(m_account, ui::KeyFilter::Keys::Digits);

    // The amount is read on "Добавить" with a decimal comma or point; what cannot be read exactly
    // is refused there, so no key is swallowed here (a swallowed point would turn 150.50 into 15050).
    m_amount = new ui::MoneyLineEdit(this);
    m_amount->setKeys(ui::MoneyLineEdit::Keys::Any);
    m_amount->setObjectName(QStringLiteral("DBEditEh2"));
    m_amount->setToolTip(QStringLiteral("Введите сумму оплаченную абонентом"));
    m_amount->setMaxDigits(9);

    m_date = new ui::DbDateEdit(this);
    m_date->setObjectName(QStringLiteral("DBDateTimeEditEh1"));
    m_date->setToolTip(QStringLiteral("Введите или выберите дату оплаты"));
    m_date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_date->setRefusalMessage(QStringLiteral("Даты %1 не существует: введите дату платежа"));

    m_place = new QComboBox(this);
    m_place->setObjectName(QStringLiteral("ComboBox1"));
    m_place->setEditable(true);
    m_place->setInsertPolicy(QComboBox::NoInsert);
    m_place->addItems({QStringLiteral("Офис"), QStringLiteral("Банк"), QStringLiteral("Почта")});

    m_add = new QPushButton(QStringLiteral("Добавить"), this);
    m_add->setObjectName(QStringLiteral("Button1"));
    m_add->setToolTip(QStringLiteral("Добавить запись об оплате"));
    auto* view = new QPushButton(QStringLiteral("Просмотр"), this);
    view->setObjectName(QStringLiteral("Button2"));
    view->setToolTip(QStringLiteral("Нажмите для просмотра платежей"));
    view->setAutoDefault(false);
    // Enter anywhere in the window adds the payment, once.
    m_add->setAutoDefault(false);
    m_add->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label(QStringLiteral("Лицевой счет")), 0, 0);
    grid->addWidget(m_account, 0, 1);
    grid->addWidget(label(QStringLiteral("Сумма платежа")), 1, 0);
    grid->addWidget(m_amount, 1, 1);
    grid->addWidget(label(QStringLiteral("Дата платежа")), 2, 0);
    grid->addWidget(m_date, 2, 1);
    grid->addWidget(label(QStringLiteral("Место оплаты")), 3, 0);
    grid->addWidget(m_place, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(view);
    grid->addLayout(buttons, 4, 0, 1, 2);
    setTabOrder(m_account, m_amount);
    setTabOrder(m_amount, m_date);
    setTabOrder(m_date, m_place);
    setTabOrder(m_place, m_add);
    setTabOrder(m_add, view);

    connect(m_add, &QPushButton::clicked, this, &PaymentEntryWindow::add);
    // The journal is opened as the main window opens it.
    connect(view, &QPushButton::clicked, this, [this] { commands().run(shell::CommandId::PaymentsJournal); });
}

void PaymentEntryWindow::readyAgain() {
    m_account->setFocus();
    m_account->selectAll();
}

void PaymentEntryWindow::add() {
    // One payment at a time: the window takes no input while its statements run, and a box of
    // its own is up until the operator answers it.
    if (m_taking)
        return;
    const QString accountText = m_account->text().trimmed();
    const QString amountText = m_amount->text().trimmed();
    if (accountText.isEmpty()) {
        dialogs().message(ui::kFailureCaption, QStringLiteral("Введите лицевой счет"));
        readyAgain();
        return;
    }
    if (amountText.isEmpty()) {
        dialogs().message(ui::kFailureCaption, QStringLiteral("Введите сумму платежа"));
        m_amount->setFocus();
        return;
    }
    // The amount is checked before anything is looked up or written.
    const std::optional<money::Money> amount = m_amount->money();
    if (!amount || amount->kopecks() <= 0) {
        dialogs().message(ui::kFailureCaption, PaymentRecorder::invalidAmountText());
        readyAgain();
        return;
    }
    // A mistyped date is said, not replaced by the date shown before it.
    if (!m_date->refusedText().isEmpty()) {
        dialogs().message(
            ui::kFailureCaption,
            QStringLiteral("Даты %1 не существует: введите дату платежа").arg(m_date->refusedText()));
        m_date->clearRefused();
        m_date->setFocus();
        return;
    }
    bool accountOk = false;
    const qint64 account = accountText.toLongLong(&accountOk);
    if (!accountOk) {
        dialogs().message(ui::kFailureCaption, notRegisteredText());
        readyAgain();
        return;
    }
    const QDate date = m_date->nullableDate();
    const QString place = m_place->currentText().trimmed();
    try {
        PaymentRecorder::checkEnteredDate(date);
    } catch (const PaymentError& e) {
        dialogs().message(ui::kFailureCaption, e.message());
        m_date->setFocus();
        return;
    }
    const Form form{account, *amount, date, place};
    if (m_formKey.isEmpty() || !(form == m_form)) {
        m_form = form;
        m_formKey = PaymentDesk::newFormKey();
    }
    m_desk = std::make_shared<PaymentDesk>(workstation().session(), workstation().chargingMode(),
                                           workstation().settings().monthsPerNotice(),
                                           workstation().settings().paymentCeilingMonths());
    m_confirmed = 0;
    m_taking = true;
    askDesk();
}

void PaymentEntryWindow::askDesk() {
    auto answer = std::make_shared<DeskAnswer>();
    const std::shared_ptr<PaymentDesk> desk = m_desk;
    const Form form = m_form;
    const QString key = m_formKey;
    const DeskAnswer::Confirmed confirmed = m_confirmed;
    ui::StatementWait::run(
        workstation().session(), this,
        [desk, answer, form, key, confirmed] {
            *answer = desk->form(form.account, form.amount, form.date, form.place, key, confirmed);
        },
        [this, answer](std::exception_ptr failure) {
            try {
                if (failure)
                    std::rethrow_exception(failure);
            } catch (const db::Error& e) {
                // A connection lost before anything was sent to be written: nothing is written,
                // and said so.
                if (db::failureKind(e) == db::FailureKind::ConnectionLost)
                    dialogs().message(ui::kFailureCaption, PaymentRecorder::notWrittenText() +
                                                               QStringLiteral(":\n") + e.message());
                else
                    showError(e);
                readyAgain();
                settled();
                return;
            } catch (const std::exception& e) {
                ui::showFailure(dialogs(), QString::fromUtf8(e.what()));
                readyAgain();
                settled();
                return;
            }
            answered(*answer);
        });
}

void PaymentEntryWindow::answered(const DeskAnswer& a) {
    if (a.kind == DeskAnswer::Kind::Refuse) {
        dialogs().message(ui::kFailureCaption, a.text);
        readyAgain();
        settled();
        return;
    }
    if (a.kind == DeskAnswer::Kind::Ask) {
        // An amount far above what the subscriber owes is most often an account typed into
        // it; a payment the register holds already was sent before. Отмена is the default.
        if (!dialogs().cautiousQuestion(QStringLiteral("Внимание"), a.text)) {
            readyAgain();
            settled();
            return;
        }
        m_confirmed |= a.question;
        askDesk();
        return;
    }
    auto result = std::make_shared<DeskResult>();
    const std::shared_ptr<PaymentDesk> desk = m_desk;
    ui::StatementWait::run(
        workstation().session(), this, [desk, result, a] { *result = desk->record(a); },
        [this, result](std::exception_ptr failure) {
            if (!ui::guarded(dialogs(), [&] {
                    if (failure)
                        std::rethrow_exception(failure);
                })) {
                readyAgain();
                settled();
                return;
            }
            recorded(*result);
        });
}

void PaymentEntryWindow::recorded(const DeskResult& r) {
    switch (r.kind) {
    case DeskResult::Kind::Recorded:
        if (r.unconfirmed) {
            // Recorded like any payment; the operator learns that the standby has not got it.
            dialogs().message(QStringLiteral("Внимание"), r.text);
            break;
        }
        if (!r.text.isEmpty()) {
            // Found recorded after a lost answer: said so, and the same payment typed
            // again keeps its key, so the register asks before a second one.
            dialogs().message(QStringLiteral("Внимание"), r.text);
            m_amount->clear();
            readyAgain();
            settled();
            return;
        }
        break;
    case DeskResult::Kind::Ask:
        answered(r.question);
        return;
    case DeskResult::Kind::InDoubt:
        // Perhaps recorded: the amount is cleared so that Enter does not simply send it
        // again; typed again, the same payment keeps its key and the register answers.
        dialogs().message(ui::kFailureCaption, r.text);
        m_amount->clear();
        readyAgain();
        settled();
        return;
    case DeskResult::Kind::Refused:
    case DeskResult::Kind::NotRecorded:
        dialogs().message(ui::kFailureCaption, r.text);
        readyAgain();
        settled();
        return;
    }
    m_formKey.clear();
    // Ready for the next payment of the same day and place.
    m_account->clear();
    m_amount->clear();
    m_account->setFocus();
    settled();
}

void PaymentEntryWindow::settled() {
    m_taking = false;
    m_desk.reset();
    m_confirmed = 0;
}

void PaymentEntryWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        m_account->clear();
        m_amount->clear();
        m_date->setNullableDate(billing::Clock::today());
        m_place->setCurrentIndex(0);
        m_place->setEditText(QStringLiteral("Офис"));
        m_account->setFocus();
    }
    shell::WorkstationWindow::showEvent(event);
}

} // namespace payments
