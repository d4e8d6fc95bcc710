// The application context: the session, the settings and the main lists every window shares.
#pragma once

#include "billing/charge_statements.h"
#include "billing/clock.h"
#include "platform/db/dataset.h"
#include "platform/db/lists_opening.h"
#include "platform/db/session.h"
#include "platform/settings/workstation_settings.h"
#include "shell/core/address_lists.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <utility>

namespace shell {

// How the main window's entrance list is chosen.
enum class EntranceMode { ByStreet, ByCity, DueBefore };

// Owns what the windows share, so that they need not reach into each other: the database
// session, dat.ini, the chain of lists city → street → entrance → subscriber,
// the requisites and the period text. A change of subscribers is announced by the unit of work
// that made it: the cores note it on the session, and the workstation's listener on the session
// re-reads the rows once the change is committed. Windows that change entrances or directories
// call the notify functions; the main window listens to the signals.
//
// A main list that fails to follow its master (the server went away, say) keeps the rows it
// showed; the failure comes out of failed(), once, for the window to show.
class Workstation : public QObject {
    Q_OBJECT
public:
    // `appDir` is the folder of the workstation's report/ and "Doс"/ (settings::AppPaths::dataDir:
    // the executable's folder in a build or a portable copy, the user's data folder when installed).
    Workstation(std::unique_ptr<db::Session> session, const QString& iniPath, const QString& appDir,
                QObject* parent = nullptr);
    ~Workstation() override;

    db::Session& session() { return *m_session; }
    settings::WorkstationSettings& settings() { return m_settings; }
    const QString& appDir() const { return m_appDir; }
    QString reportDir() const;
    // The contract template, "Doс/1.dot" of appDir (the "с" is Cyrillic).
    QString contractTemplatePath() const;
    // The folder of the programs that come with the workstation (korvel-restore): the
    // executable's own (settings::AppPaths::programsDir), set by the program at start; appDir
    // until set.
    QString programsDir() const { return m_programsDir.isEmpty() ? m_appDir : m_programsDir; }
    void setProgramsDir(const QString& dir) { m_programsDir = dir; }

    // The subscriber the next contract is made for when it is not (or not as shown) the main
    // list's current one: the subscriber window puts its values here (by the contract's column
    // names) before it runs the contract command, which takes them. Empty: the current subscriber.
    void setContractSubscriber(const QVariantMap& values) { m_contractSubscriber = values; }
    QVariantMap takeContractSubscriber() { return std::exchange(m_contractSubscriber, {}); }

    // The city, street and entrance lists of the main window.
    AddressLists& addressLists() { return *m_address; }
    db::DataSet& cities() { return m_address->cities(); }
    db::DataSet& streets() { return m_address->streets(); }
    db::DataSet& entrances() { return m_address->entrances(); }
    db::DataSet& subscribers() { return *m_subscribers; }
    db::DataSet& requisites() { return *m_requisites; }

    // Opens the main lists in their start-up order.
    void openLists();
    // The same lists read on a worker (one connection of its own, one snapshot) while the event
    // loop turns on; they are opened as they would be by openLists() when their rows have come,
    // then `done` is called (with the failure, when they could not be read: none is opened then).
    void openListsInBackground(db::ListsOpening::Done done);

    // Switching the entrance list. In the mode it is in already the list follows its master by
    // itself, and nothing is read again. A failure keeps the list and the mode as they were,
    // is reported through failed() and gives false.
    EntranceMode entranceMode() const { return m_entranceMode; }
    bool showEntrancesOfStreet();
    bool showEntrancesOfCity();
    // Every entrance of every city whose last charge date lies before the date (read anew each time).
    bool showEntrancesDueBefore(const QDate& date);

    // A list other than the main one asks for its subscriber to be edited: the subscriber
    // window opens on that account (subscriberEditRequested), the main lists stay as they are.
    void requestSubscriberEdit(qint64 account);

    // Gives the subscriber list the charge statement of the current settings and reopens it. The
    // subscriber list stays on the same entrance.
    void rebuildChargeStatements();

    // Runs on every activation of the main window: recomputes the period text for today and
    // re-reads the subscriber list (throws).
    void refreshPeriod(const QDate& today = billing::Clock::today());
    const QString& periodText() const { return m_periodText; }
    QString monthsLabel() const; // "3 месяца"
    billing::ChargingMode chargingMode() const;

    // Re-runs the subscriber list, the requisites (and whatever follows them) keeping positions,
    // and first every main list left stale by a failure, so that the lists catch up once the
    // server is back. Throws.
    void refreshLists();

    bool isAdministrator() const { return m_administrator; }
    void enterAdministratorMode();

    // "Печать пустых квитанций" (CheckBox92 of the settings dialog): not stored, false at every
    // start of the program; the settings dialog sets it when it closes, notice printing reads it.
    bool printBlankNotices() const { return m_printBlankNotices; }
    void setPrintBlankNotices(bool on) { m_printBlankNotices = on; }

    // The subscribers highlighted in the main window's subscriber grid: the main window names
    // how to read them (accounts in grid order) and how to clear them; the notice prints of
    // chosen subscribers use them. Without a source nobody is selected.
    void setSubscriberSelection(std::function<QList<qint64>()> read, std::function<void()> clear);
    QList<qint64> selectedSubscribers() const;
    void clearSubscriberSelection();

    // Sets the lock and statement time-outs of dat.ini on the session (see WorkstationSettings);
    // done at construction. Throws.
    void applyTimeouts();

    // The settings dialog closed: rebuilds the charge statements and the period text (a failure
    // is ignored) and tells the windows to re-apply what they read from dat.ini (column
    // visibility, the months label, the account-number switch).
    void applySettings();
    // "Применить" stored a new colour number: every window takes it at once.
    void notifyColorChanged();

    // A connection of the workstation's own made for work on another thread (a bank import):
    // what its units of work note is delivered like the session's own, on this object's thread.
    void listenTo(db::Session& worker);

    // Cross-window notifications, each once, after the change is committed.
    void notifyEntrancesChanged();
    void notifyDirectoriesChanged();

signals:
    void administratorModeEntered();
    void settingsApplied();
    void colorChanged(int colorNumber);
    void periodTextChanged(const QString& text);
    // Subscribers were stored, registered, deleted, paid for, ...: the accounts whose rows
    // changed, empty when the change reached subscribers it does not list (a tariff change).
    // Emitted once per committed unit of work, after the subscriber list has re-read them.
    void subscribersChanged(const QList<qint64>& accounts);
    void subscriberEditRequested(qint64 account);
    void entrancesChanged();
    void directoriesChanged();
    void entranceModeChanged(shell::EntranceMode mode);
    // A main list failed to follow its master or to switch its statement; it shows what it
    // showed before. The message is the server's.
    void failed(const db::Error& error);

private:
    bool setEntranceStatement(EntranceMode mode, const std::function<void()>& reopen);
    // The session's listener: re-reads the subscriber rows a committed unit of work noted and
    // emits subscribersChanged(); a failure to re-read comes out of failed().
    void changesCommitted(const db::Changes& changes);

    std::unique_ptr<db::Session> m_session;
    settings::WorkstationSettings m_settings;
    QString m_appDir;
    QString m_programsDir;
    QVariantMap m_contractSubscriber;
    std::unique_ptr<AddressLists> m_address;
    std::unique_ptr<db::DataSet> m_subscribers, m_requisites;
    EntranceMode m_entranceMode = EntranceMode::ByStreet;
    QString m_periodText;
    bool m_administrator = false;
    bool m_printBlankNotices = false;
    std::function<QList<qint64>()> m_readSelection;
    std::function<void()> m_clearSelection;
    std::unique_ptr<db::ListsOpening> m_listsOpening; // goes first: its worker uses the session
};

} // namespace shell
