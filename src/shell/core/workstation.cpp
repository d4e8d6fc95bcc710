#include "shell/core/workstation.h"

#include "billing/charge_statements.h"
#include "billing/period_text.h"
#include "platform/db/error.h"
#include "requisites/core/requisites_statements.h"
#include "shell/core/main_lists.h"

#include <QDir>
#include <QThread>

namespace shell {

Workstation::Workstation(std::unique_ptr<db::Session> session, const QString& iniPath, const QString& appDir,
                         QObject* parent)
    : QObject(parent), m_session(std::move(session)), m_settings(iniPath), m_appDir(appDir) {
    auto make = [this](const QString& sql, const QString& key) {
        auto d = std::make_unique<db::DataSet>(*m_session, sql);
        d->setKeyField(key);
        return d;
    };
    // Cities in the order they were entered; the entrances follow the street by its id.
    AddressListShape shape;
    shape.cityOrder = CityOrder::ById;
    shape.entrancesFollow = EntranceLink::StreetId;
    m_address = std::make_unique<AddressLists>(*m_session, shape);
    m_subscribers = make(QString(), QStringLiteral("id_abonenta"));
    m_subscribers->setMaster(&entrances(), {QStringLiteral("id_podezd")});
    m_requisites = make(requisites::kRequisitesSelectSql, QStringLiteral("id"));
    for (db::DataSet* d : {&cities(), &streets(), &entrances(), m_subscribers.get(), m_requisites.get()})
        connect(d, &db::DataSet::failed, this, &Workstation::failed);
    m_session->setChangeListener([this](const db::Changes& changes) { changesCommitted(changes); });
    try {
        applyTimeouts();
    } catch (const db::Error&) {
        // Remembered by the session all the same: set when it connects again.
    }
}

void Workstation::applyTimeouts() {
    // Remembered by the session: set again on every new connection and on its readers.
    m_session->setParameter(QStringLiteral("lock_timeout"), QString::number(m_settings.lockTimeoutMs()));
    m_session->setParameter(QStringLiteral("statement_timeout"),
                            QString::number(m_settings.statementTimeoutMs()));
}

Workstation::~Workstation() {
    // The lists go before the session; nothing is delivered to them meanwhile.
    m_session->setChangeListener({});
}

QString Workstation::reportDir() const {
    return QDir(m_appDir).filePath(QStringLiteral("report"));
}

QString Workstation::contractTemplatePath() const {
    return QDir(m_appDir).filePath(QStringLiteral("Doс/1.dot"));
}

void Workstation::openLists() {
    // The subscriber list's statement comes from the charging settings.
    m_subscribers->setSelectSql(
        billing::ChargeStatements::subscriberList(chargingMode(), m_settings.monthsPerNotice()));
    m_address->open();
    m_subscribers->open();
    m_requisites->open();
}

void Workstation::openListsInBackground(db::ListsOpening::Done done) {
    m_subscribers->setSelectSql(
        billing::ChargeStatements::subscriberList(chargingMode(), m_settings.monthsPerNotice()));
    m_listsOpening = std::make_unique<db::ListsOpening>(
        *m_session,
        QList<db::DataSet*>{&cities(), &streets(), &entrances(), m_subscribers.get(), m_requisites.get()},
        std::move(done));
}

bool Workstation::setEntranceStatement(EntranceMode mode, const std::function<void()>& reopen) {
    try {
        reopen();
    } catch (const db::Error& e) {
        emit failed(e);
        return false;
    }
    if (m_entranceMode != mode) {
        m_entranceMode = mode;
        emit entranceModeChanged(m_entranceMode);
    }
    return true;
}

bool Workstation::showEntrancesOfStreet() {
    if (m_entranceMode == EntranceMode::ByStreet && entrances().isOpen())
        return true;
    return setEntranceStatement(EntranceMode::ByStreet,
                                [this] { m_address->followStreet(EntranceLink::StreetId); });
}

bool Workstation::showEntrancesOfCity() {
    if (m_entranceMode == EntranceMode::ByCity && entrances().isOpen())
        return true;
    return setEntranceStatement(EntranceMode::ByCity, [this] { m_address->followCity(); });
}

bool Workstation::showEntrancesDueBefore(const QDate& date) {
    return setEntranceStatement(EntranceMode::DueBefore,
                                [this, &date] { m_address->showEntrances(sql::entrancesDueBefore(date)); });
}

void Workstation::rebuildChargeStatements() {
    const int months = m_settings.monthsPerNotice();
    m_subscribers->close();
    m_subscribers->setSelectSql(billing::ChargeStatements::subscriberList(chargingMode(), months));
    m_subscribers->open();
}

void Workstation::requestSubscriberEdit(qint64 account) {
    emit subscriberEditRequested(account);
}

billing::ChargingMode Workstation::chargingMode() const {
    return m_settings.chargingInArrears() ? billing::ChargingMode::InArrears
                                          : billing::ChargingMode::InAdvance;
}

QString Workstation::monthsLabel() const {
    return billing::ChargeStatements::monthsText(m_settings.monthsPerNotice());
}

void Workstation::refreshPeriod(const QDate& today) {
    m_periodText.clear();
    billing::PeriodOptions options;
    options.months = m_settings.monthsPerNotice();
    options.arrears = m_settings.chargingInArrears();
    options.interval = m_settings.printInterval();
    m_periodText = billing::PeriodText::build(today, options);
    emit periodTextChanged(m_periodText);
    if (m_subscribers->isOpen())
        m_subscribers->refresh();
}

void Workstation::refreshLists() {
    for (db::DataSet* d : {&streets(), &entrances()})
        if (d->isOpen() && d->isStale())
            d->refresh();
    for (db::DataSet* d : {m_subscribers.get(), m_requisites.get()})
        if (d->isOpen())
            d->refresh();
}

void Workstation::applySettings() {
    try {
        rebuildChargeStatements();
        refreshPeriod();
    } catch (const db::Error& e) {
        // The lists keep what they showed; the next refresh tries again.
        emit failed(e);
    }
    emit settingsApplied();
}

void Workstation::notifyColorChanged() {
    emit colorChanged(m_settings.colorNumber());
}

void Workstation::listenTo(db::Session& worker) {
    // Called on the worker's thread: the changes travel to this object's thread as a copy, behind
    // any event posted there before (so before the work's end is seen there).
    worker.setChangeListener([this](const db::Changes& changes) {
        if (QThread::currentThread() == thread())
            changesCommitted(changes);
        else
            QMetaObject::invokeMethod(
                this, [this, changes] { changesCommitted(changes); }, Qt::QueuedConnection);
    });
}

void Workstation::changesCommitted(const db::Changes& changes) {
    // Masters before their details: a city's list before the entrances, the entrances before
    // their subscribers.
    for (db::Topic topic :
         {db::Topic::Directories, db::Topic::Requisites, db::Topic::Entrances, db::Topic::Subscribers})
        if (changes.touches(topic))
            topicChanged(topic, changes);
}

void Workstation::reread(db::DataSet& list) {
    try {
        if (list.isOpen())
            list.refresh();
    } catch (const db::Error& e) {
        // The change is committed; the list shows what it showed and catches up on the next refresh.
        emit failed(e);
    }
}

void Workstation::topicChanged(db::Topic topic, const db::Changes& changes) {
    switch (topic) {
    case db::Topic::None:
        return;
    case db::Topic::Subscribers: {
        // Just the rows of the accounts noted, unless the change reached subscribers it did not list.
        const QList<qint64> accounts = changes.touchesAll(topic) ? QList<qint64>() : changes.keys(topic);
        try {
            if (m_subscribers->isOpen()) {
                if (accounts.isEmpty())
                    m_subscribers->refresh();
                else
                    m_subscribers->refreshRows(accounts);
            }
        } catch (const db::Error& e) {
            emit failed(e);
        }
        emit subscribersChanged(accounts);
        return;
    }
    case db::Topic::Entrances:
        reread(entrances());
        emit entrancesChanged();
        return;
    case db::Topic::Directories:
        // The streets follow the city by its key, so a renamed or added street is read anew here;
        // the entrances show their city's, street's and firm's names.
        reread(cities());
        reread(streets());
        reread(entrances());
        emit directoriesChanged();
        return;
    case db::Topic::Requisites:
        reread(*m_requisites);
        emit requisitesChanged();
        return;
    }
}

} // namespace shell
