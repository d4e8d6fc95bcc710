// The subscriber window "Добавление нового абонента": registration of subscribers and changes to them.
#pragma once

#include "shell/base/workstation_window.h"
#include "subscribers/core/disconnection_days.h"

#include <QVariantMap>
#include <exception>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QShowEvent;
class QHideEvent;
class QKeyEvent;
class QWidget;

namespace db {
class DataSet;
}
namespace shell {
class AddressPicker;
}
namespace ui {
class DbCheckBox;
class DbDateEdit;
class DbLineEdit;
class DbLookupCombo;
class DbText;
} // namespace ui

namespace subscribers {

// The contract of a subscriber given by its values as the subscriber window shows them (by the
// contract's column names), or of the main list's current subscriber when they are empty. Linked
// by the composition root to the contract commands.
using ContractPrint = std::function<void(const QVariantMap& onScreen)>;

// Three ways in:
//  - register (A): the address is chosen in the window; "+" (BitBtn1) stores and the window stays
//    open on a new subscriber of the same house, so that apartments follow one another;
//  - register in the main window's current entrance (B) and
//  - change the main window's current subscriber (C): the address is shown as text ("Изменить"
//    offers the choice lists to move the subscriber), "+" (BitBtn3) stores and closes.
// A refused store keeps the window open with the input in every way.
class SubscriberWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    enum class Mode { Register, RegisterInEntrance, Change };

    // Without a contract print, "Печать" (Button1) is off.
    SubscriberWindow(const shell::ShellContext& context, ContractPrint printContract);
    ~SubscriberWindow() override;

    void openForRegistration();
    void openForCurrentEntrance();
    void openForCurrentSubscriber();
    // Mode C on the given subscriber, wherever it was chosen (a list other than the main one).
    void openForSubscriber(qint64 account);
    Mode mode() const { return m_mode; }

    // "Внесение лицевого счета вручную": the insert statement and whether the account number is
    // typed; read at start and whenever the settings are applied.
    void applyAccountSetting();

    db::DataSet& record() { return *m_record; }

    // Escape and the close box ask first when something typed is not stored.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildAddress();
    QWidget* buildPerson();
    QWidget* buildCharging();
    QWidget* buildDisconnection();
    QWidget* buildPayments();
    void showAddressChoice(bool choice);
    // Which address, buttons and account field the mode shows, and its default button.
    void applyModeLayout();
    void rereadLists();
    void rereadDirectories();
    void rereadAddressLists();
    void followRecordAddress(const QVariant& entrance);
    void startNewSubscriber();
    void setNewSubscriberDefaults();
    // Reads the subscriber into the record (0: an empty record) with the values a change is
    // checked against when stored.
    void readRecord(qint64 account);

    void onEntranceChosen(const QVariant& entrance);
    void onDisconnectionClicked(bool ticked);
    void addEndedDays();
    void takeBackEndedDays();

    void registerSubscriber(); // BitBtn1
    void storeSubscriber();    // BitBtn3
    // What became of the store: the row written (the window closes), or the reason it was not.
    void storeFinished(std::exception_ptr failure, qint64 account, bool changedElsewhere, bool inserted);
    void clearInput();    // BitBtn2
    void printContract(); // Button1
    void updatePrintButton();
    bool newSubscriberTyped() const;
    // Where the focus goes when the window opens: the city in registration, else the apartment.
    QWidget* firstField() const;
    // Something on screen differs from what the record showed when it was read or started.
    bool typedChanges() const;
    QVariantMap contractValues() const;
    QVariantMap recordValues() const;
    QVariantMap valuesToModify() const;
    QVariant entranceValue(const QVariant& entrance, const QString& field) const;

    Mode m_mode = Mode::Register;
    bool m_accountTyped = false;
    bool m_tickedByKey = false;
    DisconnectionDays m_endedDays; // the days a clearing of the box added to "Было отключено"
    qint64 m_requestedAccount = 0; // mode C: the subscriber to open on
    qint64 m_editedAccount = 0;    // mode C
    qint64 m_lastStored = 0;       // the subscriber last stored by this window
    ContractPrint m_printContract; // "Печать"
    QVariantMap m_readValues;      // mode C: the record as read when the change began
    bool m_storing = false;        // the store's statements wait for the server
    QVariantMap m_shownValues;     // the record as shown before the operator typed anything
    // "1" while no disconnection date was picked in the calendar drop-down since the window
    // opened or the last store; then the text of the date picked.
    QString m_calendarFlag;

    shell::AddressPicker* m_picker = nullptr;
    std::unique_ptr<db::DataSet> m_address, m_tariffs, m_benefits, m_currentDays, m_record;

    ui::DbLookupCombo* m_cityBox = nullptr;
    ui::DbLookupCombo* m_streetBox = nullptr;
    ui::DbLookupCombo* m_houseBox = nullptr;
    ui::DbLookupCombo* m_buildingBox = nullptr;
    ui::DbLookupCombo* m_entranceBox = nullptr;
    QWidget* m_choicePanel = nullptr;
    QWidget* m_labelPanel = nullptr;
    ui::DbLookupCombo* m_tariffBox = nullptr;
    ui::DbLookupCombo* m_benefitBox = nullptr;
    ui::DbLineEdit* m_apartment = nullptr;
    ui::DbLineEdit* m_fio = nullptr;
    ui::DbLineEdit* m_account = nullptr;
    QLabel* m_accountLabel = nullptr;
    ui::DbCheckBox* m_disconnected = nullptr;
    ui::DbDateEdit* m_disconnectedOn = nullptr;
    ui::DbDateEdit* m_chargeStart = nullptr;
    QPushButton* m_register = nullptr;
    QPushButton* m_store = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_move = nullptr;
    QPushButton* m_print = nullptr;
};

} // namespace subscribers
