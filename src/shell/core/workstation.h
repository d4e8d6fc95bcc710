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
#include <functional>
#include <memory>

namespace shell {

// How the main window's entrance list is chosen.
enum class EntranceMode { ByStreet, ByCity, DueBefore };

// Owns what the windows share, so that they need not reach into each other: the database
// session, dat.ini, the chain of lists city → street → entrance → subscriber,
// the requisites and the period text. Every change is announced by the unit of work that made
// it: the cores and the data sets that write note its topic on the session, and the
// workstation's one listener on the session re-reads the shared list of each topic once the
// change is committed, then emits the topic's signal, once per committed unit of work.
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

signals:
    void settingsApplied();
    void colorChanged(int colorNumber);
    void periodTextChanged(const QString& text);
    // Subscribers were stored, registered, deleted, paid for, ...: the accounts whose rows
    // changed, empty when the change reached subscribers it does not list (a tariff change).
    // Emitted once per committed unit of work, after the subscriber list has re-read them.
    void subscribersChanged(const QList<qint64>& accounts);
    void subscriberEditRequested(qint64 account);
    // Entrances, directories (cities, streets, firms, tariffs...) and requisites were changed:
    // emitted once per committed unit of work, after the lists that show them were re-read.
    void entrancesChanged();
    void directoriesChanged();
    void requisitesChanged();
    void entranceModeChanged(shell::EntranceMode mode);
    // A main list failed to follow its master or to switch its statement; it shows what it
    // showed before. The message is the server's.
    void failed(const db::Error& error);

private:
    bool setEntranceStatement(EntranceMode mode, const std::function<void()>& reopen);
    // The session's listener: for each topic a committed unit of work noted, re-reads the shared
    // list that shows it and emits the topic's signal; a failure to re-read comes out of failed().
    void changesCommitted(const db::Changes& changes);
    void topicChanged(db::Topic topic, const db::Changes& changes);
    // Re-reads an open list keeping its position; a failure comes out of failed().
    void reread(db::DataSet& list);

    std::unique_ptr<db::Session> m_session;
    settings::WorkstationSettings m_settings;
    QString m_appDir;
    QString m_programsDir;
    std::unique_ptr<AddressLists> m_address;
    std::unique_ptr<db::DataSet> m_subscribers, m_requisites;
    EntranceMode m_entranceMode = EntranceMode::ByStreet;
    QString m_periodText;
    std::unique_ptr<db::ListsOpening> m_listsOpening; // goes first: its worker uses the session
};

} // namespace shell
