// The request registration window: the address choice, storing once, printing the work order.
#include "requests/windows/registration_window.h"

#include "billing/clock.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/failure_text.h"
#include "platform/report/report.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/db_memo.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "requests/core/request_statements.h"
#include "requests/core/work_orders.h"
#include "requests/windows/work_order_preview.h"
#include "shell/base/address_picker.h"
#include "shell/core/workstation.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace requests {

// The apartments list is created, keyed by id_abonenta, before build(), because build() hands
// m_apartments.get() to the apartment combo as its lookup source.
RequestRegistrationWindow::RequestRegistrationWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm38"), QStringLiteral("Добавление новой заявки")),
      m_book(context.workstation.session()) {
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    db::Session& s = workstation().session();
    m_apartments = db::keyedList(s, sql::kChoiceApartments, QStringLiteral("id_abonenta"));
    build();
}

RequestRegistrationWindow::~RequestRegistrationWindow() {
    deleteWidgets();
}

void RequestRegistrationWindow::build() {
    auto* form = new QFormLayout;
    // City and street by name; each choice re-reads the lists after it, the entrance's the
    // apartments.
    shell::AddressPickerShape shape;
    shape.byName = true;
    m_address = new shell::AddressPicker(workstation().session(), shape, this);
    const char* labels[] = {"город", "улица", "дом", "корпус", "подъезд"};
    // Adds one row per address part, from the first part through Entrance, with labels[part] as
    // its caption. This relies on the parts being numbered from 0 in the order city, street,
    // house, block, entrance, since the array holds exactly five captions.
    for (int part = 0; part <= int(shell::AddressPart::Entrance); ++part)
        form->addRow(QString::fromUtf8(labels[part]), m_address->box(shell::AddressPart(part)));
    ui::showFailuresOf(dialogs(), m_address, &shell::AddressPicker::failed, this);
    // Only the entrance choice needs the window, because it re-reads the apartments. A failure
    // there is shown through the dialogs by guarded() rather than leaving the slot.
    connect(m_address, &shell::AddressPicker::chosen, this, [this](shell::AddressPart part) {
        if (part == shell::AddressPart::Entrance)
            ui::guarded(dialogs(), [this] { onEntranceChosen(); });
    });
    m_apartmentBox = new ui::DbLookupCombo(this);
    m_apartmentBox->setObjectName(QStringLiteral("DBLookupComboboxEh2"));
    // The combo shows nlk and keeps id_abonenta as its key, and that key is what store() sends as
    // the request's account.
    m_apartmentBox->setLookup(m_apartments.get(), QStringLiteral("id_abonenta"), QStringLiteral("nlk"));
    form->addRow(QStringLiteral("№квартиры"), m_apartmentBox);

    m_date = new ui::DbDateEdit(this);
    m_date->setObjectName(QStringLiteral("DBDateTimeEditEh3"));
    form->addRow(QStringLiteral("Дата ввода заявки"), m_date);

    auto* textLabel = new QLabel(QStringLiteral("Текст заявки"), this);
    textLabel->setObjectName(QStringLiteral("Label7"));
    m_text = new ui::DbMemo(this);
    m_text->setObjectName(QStringLiteral("DBMemo1"));
    m_text->setMaxLength(RequestBook::kMaxTextLength);

    auto button = [this](const QString& name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        // With auto-default off, a focused button does not take Enter. The store button is made
        // the default below, so Enter stores.
        b->setAutoDefault(false);
        return b;
    };
    auto* newButton =
        button(QStringLiteral("BitBtn2"), QStringLiteral("Новая"), QStringLiteral("Добавить новую заявку"));
    auto* storeButton =
        button(QStringLiteral("BitBtn1"), QStringLiteral("Сохранить"), QStringLiteral("Сохранить заявку"));
    auto* printButton = button(QStringLiteral("Button1"), QStringLiteral("Печать"),
                               QStringLiteral("Сохранить и распечатать заявку"));
    auto* journalButton =
        button(QStringLiteral("BitBtn3"), QStringLiteral("Просмотр"), QStringLiteral("Просмотр заявок"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {newButton, storeButton, printButton, journalButton})
        buttons->addWidget(b);

    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(textLabel);
    top->addWidget(m_text, 1);
    top->addLayout(buttons);
    resize(460, 480);

    setDefaultButton(storeButton);
    connect(newButton, &QPushButton::clicked, this, &RequestRegistrationWindow::startNew);
    connect(storeButton, &QPushButton::clicked, this, [this] { store(); });
    connect(printButton, &QPushButton::clicked, this, &RequestRegistrationWindow::print);
    // The zero-delay timer runs the journal command on a later turn of the event loop, after
    // reject() has let the modal call return. Because workstation() is the timer's context, the
    // call is dropped if the workstation is destroyed first.
    connect(journalButton, &QPushButton::clicked, this, [this] {
        // The request on screen is dropped; the journal opens once this window has closed.
        m_draft.start();
        reject();
        QTimer::singleShot(0, &workstation(),
                           [commands = &commands()] { commands->run(shell::CommandId::RequestJournal); });
    });
}

// The flag is set before showModal because showEvent reads it to decide whether to copy the main
// window's current entrance.
void RequestRegistrationWindow::openNew() {
    m_forCurrentEntrance = false;
    dialogs().showModal(this);
}

void RequestRegistrationWindow::openForCurrentEntrance() {
    m_forCurrentEntrance = true;
    dialogs().showModal(this);
}

void RequestRegistrationWindow::showEvent(QShowEvent* event) {
    // Only show events raised by the program reread the lists; spontaneous ones from the window
    // system leave the form as it is. startNew() stands outside guarded(), so even when rereading
    // fails the form is still cleared and dated today.
    if (!event->spontaneous()) {
        ui::guarded(dialogs(), [&] {
            rereadAll();
            if (m_forCurrentEntrance)
                chooseCurrentEntrance();
        });
        startNew();
    }
    ui::BaseWindow::showEvent(event);
}

void RequestRegistrationWindow::rereadAll() {
    // Restarting the picker changes the entrance key, so the apartments are re-read at once for
    // whatever entrance it now holds, possibly none.
    m_address->restart();
    onEntranceChosen();
}

void RequestRegistrationWindow::onEntranceChosen() {
    // The apartment choice is cleared before the refresh, so an apartment of the previous entrance
    // is never kept.
    m_apartmentBox->setCurrentKey(QVariant());
    m_apartments->setParam(QStringLiteral("id_podezd"), m_address->key(shell::AddressPart::Entrance));
    m_apartments->refresh();
}

void RequestRegistrationWindow::chooseCurrentEntrance() {
    db::DataSet& main = workstation().entrances();
    // With the main list closed or on no row, nothing is chosen and the picker stays as
    // rereadAll() left it.
    const int row = main.isOpen() ? main.currentRow() : -1;
    if (row < 0)
        return;
    auto field = [&](const char* name) { return main.value(row, QString::fromLatin1(name)); };
    // City and street by name, house with its letter, block, entrance by number: each choice
    // re-reads the list after it.
    using shell::AddressPart;
    // The && chain stops at the first part that cannot be chosen. For example, if the street is
    // not found, house, block and entrance stay unchosen, and store() then names what is missing.
    m_address->chooseWhere(AddressPart::City, QStringLiteral("city"), field("city")) &&
        m_address->chooseWhere(AddressPart::Street, QStringLiteral("street"), field("street")) &&
        m_address->chooseWhere(AddressPart::House, QStringLiteral("n_dom_s_literoy"),
                               field("n_dom_s_literoy")) &&
        m_address->chooseWhere(AddressPart::Building, QStringLiteral("korpus"), field("korpus")) &&
        m_address->chooseWhere(AddressPart::Entrance, QStringLiteral("n_podezda"), field("n_podezda"));
}

void RequestRegistrationWindow::startNew() {
    // A fresh draft makes the next store() register a new request. The address picker is not
    // touched, so the same address serves the next request.
    m_draft.start();
    m_apartmentBox->setCurrentKey(QVariant());
    m_text->clear();
    m_date->setNullableDate(billing::Clock::today());
}

bool RequestRegistrationWindow::store() {
    // Once the draft is stored, store() returns true without writing again, so print() after a
    // store, or a second print, adds no second request.
    if (m_draft.isStored())
        return true;
    AddressChoice choice;
    using shell::AddressPart;
    choice.city = m_address->key(AddressPart::City).isValid();
    choice.street = m_address->key(AddressPart::Street).isValid();
    choice.house = m_address->key(AddressPart::House).isValid();
    // The block counts as chosen by isChosen(), not by a valid key as the other four parts do.
    choice.block = m_address->isChosen(AddressPart::Building);
    choice.entrance = m_address->key(AddressPart::Entrance).isValid();
    const QString missing = RequestBook::missingChoiceText(choice);
    if (!missing.isEmpty()) {
        dialogs().message(ui::kFailureCaption, missing);
        return false;
    }
    NewRequest request;
    request.entrance = int(m_address->key(shell::AddressPart::Entrance).toLongLong());
    // With no apartment chosen, account is left as NewRequest sets it.
    if (const QVariant apartment = m_apartmentBox->currentKey(); apartment.isValid())
        request.account = apartment.toLongLong();
    request.text = m_text->toPlainText();
    request.entered = m_date->nullableDate();
    try {
        // A db::Error ends store() with false after the message, so print() stops before making a
        // work order.
        m_draft.store(m_book, request);
    } catch (const db::Error& e) {
        // The window's message, then what happened.
        dialogs().message(ui::kFailureCaption,
                          RequestBook::registrationFailedText() + QStringLiteral("\n") + db::failureText(e));
        return false;
    }
    dialogs().message(QStringLiteral("Успех"), RequestBook::registeredText());
    return true;
}

void RequestRegistrationWindow::print() {
    // store() has already reported a missing address part or a failed write; a request stored
    // earlier passes at once.
    if (!store())
        return;
    report::Report report;
    // storedId() is dereferenced only after store() returned true, which it does only for a stored
    // draft. guarded() shows a failure of the work order and returns false, and then no preview
    // opens.
    if (!ui::guarded(dialogs(), [&] {
            WorkOrders(workstation().session(), workstation().appDir())
                .workOrder(*m_draft.storedId(), report);
        }))
        return;
    showWorkOrderPreview(report, dialogs(), this);
}

} // namespace requests
