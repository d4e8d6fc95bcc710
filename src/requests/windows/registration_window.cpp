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
#include "shell/core/workstation.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace requests {

RequestRegistrationWindow::RequestRegistrationWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm38"), QStringLiteral("Добавление новой заявки")),
      m_book(context.workstation.session()) {
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    db::Session& s = workstation().session();
    m_cities = db::keyedList(s, sql::kChoiceCities, QStringLiteral("id_gorod"));
    m_streets = db::keyedList(s, sql::kChoiceStreets, QStringLiteral("id_street"));
    m_houses = db::keyedList(s, sql::kChoiceHouses, QStringLiteral("n_dom_s_literoy"));
    m_blocks = db::keyedList(s, sql::kChoiceBlocks, QStringLiteral("korpus"));
    m_entrances = db::keyedList(s, sql::kChoiceEntrances, QStringLiteral("id_podezd"));
    m_apartments = db::keyedList(s, sql::kChoiceApartments, QStringLiteral("id_abonenta"));
    build();
}

RequestRegistrationWindow::~RequestRegistrationWindow() {
    deleteWidgets();
}

void RequestRegistrationWindow::build() {
    auto* form = new QFormLayout;
    auto box = [&](ui::DbLookupCombo*& b, const QString& name, const QString& label, db::DataSet* d,
                   const QString& key, const QString& shown, void (RequestRegistrationWindow::*onChosen)()) {
        b = new ui::DbLookupCombo(this);
        b->setObjectName(name);
        b->setLookup(d, key, shown);
        form->addRow(label, b);
        connect(b, &ui::DbLookupCombo::keyChosen, this,
                [this, onChosen] { ui::guarded(dialogs(), [&] { (this->*onChosen)(); }); });
    };
    box(m_cityBox, QStringLiteral("DBLookupComboBox1"), QStringLiteral("город"), m_cities.get(),
        QStringLiteral("id_gorod"), QStringLiteral("city"), &RequestRegistrationWindow::onCityChosen);
    box(m_streetBox, QStringLiteral("DBLookupComboBox2"), QStringLiteral("улица"), m_streets.get(),
        QStringLiteral("id_street"), QStringLiteral("street"), &RequestRegistrationWindow::onStreetChosen);
    box(m_houseBox, QStringLiteral("DBLookupComboBox3"), QStringLiteral("дом"), m_houses.get(),
        QStringLiteral("n_dom_s_literoy"), QStringLiteral("n_dom_s_literoy"),
        &RequestRegistrationWindow::onHouseChosen);
    box(m_blockBox, QStringLiteral("DBLookupComboBox4"), QStringLiteral("корпус"), m_blocks.get(),
        QStringLiteral("korpus"), QStringLiteral("korpus"), &RequestRegistrationWindow::onBlockChosen);
    box(m_entranceBox, QStringLiteral("DBLookupComboboxEh1"), QStringLiteral("подъезд"), m_entrances.get(),
        QStringLiteral("id_podezd"), QStringLiteral("n_podezda"),
        &RequestRegistrationWindow::onEntranceChosen);
    m_apartmentBox = new ui::DbLookupCombo(this);
    m_apartmentBox->setObjectName(QStringLiteral("DBLookupComboboxEh2"));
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
    connect(journalButton, &QPushButton::clicked, this, [this] {
        // The request on screen is dropped; the journal opens once this window has closed.
        m_draft.start();
        reject();
        QTimer::singleShot(0, &workstation(),
                           [commands = &commands()] { commands->run(shell::CommandId::RequestJournal); });
    });
}

void RequestRegistrationWindow::openNew() {
    m_forCurrentEntrance = false;
    dialogs().showModal(this);
}

void RequestRegistrationWindow::openForCurrentEntrance() {
    m_forCurrentEntrance = true;
    dialogs().showModal(this);
}

void RequestRegistrationWindow::showEvent(QShowEvent* event) {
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
    m_cityBox->setCurrentKey(QVariant());
    m_cities->close();
    m_cities->open();
    onCityChosen();
}

void RequestRegistrationWindow::onCityChosen() {
    m_streetBox->setCurrentKey(QVariant());
    m_streets->setParam(QStringLiteral("id_gorod"), m_cityBox->currentKey());
    m_streets->refresh();
    onStreetChosen();
}

void RequestRegistrationWindow::onStreetChosen() {
    m_houseBox->setCurrentKey(QVariant());
    m_houses->setParam(QStringLiteral("id_street"), m_streetBox->currentKey());
    m_houses->refresh();
    onHouseChosen();
}

void RequestRegistrationWindow::onHouseChosen() {
    m_blockBox->setCurrentKey(QVariant());
    m_blocks->setParam(QStringLiteral("id_street"), m_streetBox->currentKey());
    m_blocks->setParam(QStringLiteral("n_dom_s_literoy"), m_houseBox->currentKey());
    m_blocks->refresh();
    onBlockChosen();
}

void RequestRegistrationWindow::onBlockChosen() {
    // A block is chosen by its row: the row of entrances without a block has an empty korpus.
    const int block = m_blockBox->currentIndex();
    m_entranceBox->setCurrentKey(QVariant());
    m_entrances->setParam(QStringLiteral("id_street"), block >= 0 ? m_streetBox->currentKey() : QVariant());
    m_entrances->setParam(QStringLiteral("n_dom_s_literoy"), m_houseBox->currentKey());
    m_entrances->setParam(QStringLiteral("korpus"),
                          block >= 0 ? m_blocks->value(block, QStringLiteral("korpus")) : QVariant());
    m_entrances->refresh();
    onEntranceChosen();
}

void RequestRegistrationWindow::onEntranceChosen() {
    m_apartmentBox->setCurrentKey(QVariant());
    m_apartments->setParam(QStringLiteral("id_podezd"), m_entranceBox->currentKey());
    m_apartments->refresh();
}

bool RequestRegistrationWindow::chooseRow(ui::DbLookupCombo* box, db::DataSet& list, const QString& field,
                                          const QVariant& value) {
    for (int row = 0; row < list.rowCount(); ++row) {
        const QVariant v = list.value(row, field);
        const bool same = (!v.isValid() && !value.isValid()) ||
                          (v.isValid() && value.isValid() && v.toString() == value.toString());
        if (same) {
            box->choose(row);
            return true;
        }
    }
    return false;
}

void RequestRegistrationWindow::chooseCurrentEntrance() {
    db::DataSet& main = workstation().entrances();
    const int row = main.isOpen() ? main.currentRow() : -1;
    if (row < 0)
        return;
    auto field = [&](const char* name) { return main.value(row, QString::fromLatin1(name)); };
    // City and street by name, house with its letter, block, entrance by number: each choice
    // re-reads the list after it.
    chooseRow(m_cityBox, *m_cities, QStringLiteral("city"), field("city")) &&
        chooseRow(m_streetBox, *m_streets, QStringLiteral("street"), field("street")) &&
        chooseRow(m_houseBox, *m_houses, QStringLiteral("n_dom_s_literoy"), field("n_dom_s_literoy")) &&
        chooseRow(m_blockBox, *m_blocks, QStringLiteral("korpus"), field("korpus")) &&
        chooseRow(m_entranceBox, *m_entrances, QStringLiteral("n_podezda"), field("n_podezda"));
}

void RequestRegistrationWindow::startNew() {
    m_draft.start();
    m_apartmentBox->setCurrentKey(QVariant());
    m_text->clear();
    m_date->setNullableDate(billing::Clock::today());
}

bool RequestRegistrationWindow::store() {
    if (m_draft.isStored())
        return true;
    AddressChoice choice;
    choice.city = m_cityBox->currentKey().isValid();
    choice.street = m_streetBox->currentKey().isValid();
    choice.house = m_houseBox->currentKey().isValid();
    choice.block = m_blockBox->currentIndex() >= 0;
    choice.entrance = m_entranceBox->currentKey().isValid();
    const QString missing = RequestBook::missingChoiceText(choice);
    if (!missing.isEmpty()) {
        dialogs().message(ui::kFailureCaption, missing);
        return false;
    }
    NewRequest request;
    request.entrance = int(m_entranceBox->currentKey().toLongLong());
    if (const QVariant apartment = m_apartmentBox->currentKey(); apartment.isValid())
        request.account = apartment.toLongLong();
    request.text = m_text->toPlainText();
    request.entered = m_date->nullableDate();
    try {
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
    if (!store())
        return;
    report::Report report;
    if (!ui::guarded(dialogs(), [&] {
            WorkOrders(workstation().session(), workstation().appDir())
                .workOrder(*m_draft.storedId(), report);
        }))
        return;
    showWorkOrderPreview(report, dialogs(), this);
}

} // namespace requests
