// TForm2 "База данных абонентов": the main window, hub of the workstation.
#pragma once

#include "platform/db/error.h"
#include "platform/ui/dialogs_owner.h"
#include "shell/base/administrator_mode.h"
#include "shell/base/shell_context.h"
#include "shell/base/window_on_demand.h"
#include "shell/core/login_check.h"

#include <QMainWindow>

#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QFrame;

namespace ui {
class DbDateEdit;
class DbGrid;
class Dialogs;
class UpperCaseLineEdit;
} // namespace ui

namespace shell {

class AddressNavigator;
class LoginDialog;
class PasswordList;
class Workstation;

// Shows the chain city → streets → entrances → subscribers of the workstation's lists, the
// counters, the search, the charge date filter and the command map. Logic lives in the
// Workstation; this window wires controls to it.
class MainWindow : public QMainWindow, public ui::DialogsOwner {
    Q_OBJECT
public:
    // The main window makes the shell context (it is the parent of every other window) and sets
    // itself as the registry's failure display.
    MainWindow(Workstation& workstation, ui::Dialogs& dialogs, shell::CommandRegistry& commands,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The dialogs seam of the workstation (grids inside the window reach it too).
    ui::Dialogs& dialogs() const override { return m_dialogs; }

    // What the subsystems create their windows from.
    const shell::ShellContext& context() const { return m_context; }

    // Start-up after every window exists: layouts, size, colour, the months label, the workstation
    // number, the charge statements; then the login. The main lists are read once a valid password
    // is accepted, and the window is shown only then.
    void start();
    // True once the close handler has run (after "Отмена" in the login the window never shows).
    bool isClosed() const { return m_closed; }
    // Why the main lists could not be read after the login (the window then stays hidden and is
    // closed); null when they were read or the login has not been passed.
    const db::Error* listFailure() const { return m_listFailure ? &*m_listFailure : nullptr; }

    LoginDialog* loginDialog() const { return m_login; }
    // Turned on by a login with the master code.
    AdministratorMode& administratorMode() { return m_administrator; }
    // The password list, made now when it is not yet (it is made when first opened).
    PasswordList* passwordList() const;

    // The search of "Найти" and of Enter in the search field.
    void findStreetOrSubscriber();
    void findCityOrSubscriber();
    void filterByChargeDate();
    void refresh();
    // Runs on every activation: today's date and weekday, the period text, the counters.
    void onActivated();
    // Today's date and weekday and the counters.
    void showToday();

    // The subscribers highlighted in the subscriber grid, accounts in grid order, and clearing
    // the highlight: what the prints and mailings of chosen subscribers are linked to.
    QList<qint64> selectedSubscribers() const;
    void clearSubscriberSelection();

signals:
    // The search wants the subscriber card for a name or account (the card opens it when it exists).
    void subscriberCardRequested(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildLayout();
    void buildCommands();
    void defineGridColumns();
    void connectLists();
    void applyColumnVisibility();
    void applyColor();
    void updateCounters();
    // Switches the entrance list (by city, by street) and sets the counters; a failure is ignored.
    void switchEntrances(bool (Workstation::*show)());
    void onLoggedIn(LoginResult result);
    void reveal();
    void exitFromMenu();

    Workstation& m_ws;
    ui::Dialogs& m_dialogs;
    AdministratorMode m_administrator;
    shell::CommandRegistry& m_commands;
    shell::ShellContext m_context;
    LoginDialog* m_login = nullptr;
    OnDemand<PasswordList> m_passwords;

    QFrame* m_panel1 = nullptr;
    QFrame* m_panel2 = nullptr;
    ui::UpperCaseLineEdit* m_search = nullptr;
    QLabel* m_entranceCount = nullptr;      // Label6
    QLabel* m_subscriberCount = nullptr;    // Label8
    ui::DbDateEdit* m_chargeDate = nullptr; // DBDateTimeEditEh1
    QLabel* m_today = nullptr;              // Label1
    QLabel* m_weekday = nullptr;            // Label4
    bool m_periodFailed = false;            // the last refresh of the period failed, and was said
    QLabel* m_months = nullptr;             // Label13
    QLineEdit* m_periodText = nullptr;      // Edit2 (hidden)
    AddressNavigator* m_address = nullptr;  // DBLookupComboboxEh1 and the two grids below
    ui::DbGrid* m_streets = nullptr;        // DBGridEh4
    ui::DbGrid* m_entrances = nullptr;      // DBGridEh2
    ui::DbGrid* m_subscribers = nullptr;    // DBGridEh1
    QMenu* m_popup1 = nullptr;
    QMenu* m_popup2 = nullptr;
    bool m_closed = false;
    std::optional<db::Error> m_listFailure;
    bool m_revealed = false;
    // The window manager's first activation of the revealed window, whose step reveal() ran.
    bool m_skipActivation = false;
};

} // namespace shell
