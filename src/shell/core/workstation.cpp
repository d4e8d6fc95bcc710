#include "shell/core/workstation.h"

#include "model/charge_statements.h"
#include "model/period_text.h"
#include "platform/db/error.h"
#include "shell/core/main_lists.h"

#include <QDir>
#include <QRandomGenerator>

namespace shell {

Workstation::Workstation(std::unique_ptr<db::Session> session, const QString& iniPath, const QString& appDir,
                         QObject* parent)
    : QObject(parent), m_session(std::move(session)), m_settings(iniPath), m_appDir(appDir) {
    auto make = [this](const QString& sql, const QString& key) {
        auto d = std::make_unique<db::DataSet>(*m_session, sql);
        d->setKeyField(key);
        return d;
    };
    m_cities = make(sql::kCities, QStringLiteral("id_gorod"));
    m_streets = make(sql::kStreets, QStringLiteral("id_street"));
    m_streets->setMaster(m_cities.get(), {QStringLiteral("id_gorod")});
    m_entrances = make(sql::kEntrancesOfStreet, QStringLiteral("id_podezd"));
    m_entrances->setMaster(m_streets.get(), {QStringLiteral("id_street")});
    m_subscribers = make(QString(), QStringLiteral("id_abonenta"));
    m_subscribers->setMaster(m_entrances.get(), {QStringLiteral("id_podezd")});
    m_requisites = make(sql::kRequisites, QStringLiteral("id"));
    for (db::DataSet* d :
         {m_cities.get(), m_streets.get(), m_entrances.get(), m_subscribers.get(), m_requisites.get()})
        connect(d, &db::DataSet::failed, this, &Workstation::failed);

    // The generator is seeded from the clock; the number names this workstation's staging table.
    m_workstationNumber = int(QRandomGenerator::securelySeeded().bounded(90)) + 5;
}

Workstation::~Workstation() = default;

QString Workstation::reportDir() const {
    return QDir(m_appDir).filePath(QStringLiteral("report"));
}

QString Workstation::contractTemplatePath() const {
    return QDir(m_appDir).filePath(QStringLiteral("Doс/1.dot"));
}

void Workstation::openLists() {
    // The subscriber list's statement comes from the charging settings.
    m_subscribers->setSelectSql(
        model::ChargeStatements::subscriberList(chargingMode(), m_settings.monthsPerNotice()));
    m_cities->open();
    m_streets->open();
    m_entrances->open();
    m_subscribers->open();
    m_requisites->open();
}

bool Workstation::setEntranceStatement(EntranceMode mode, const QString& statement, db::DataSet* master,
                                       const QStringList& link) {
    try {
        m_entrances->reopen(statement, master, link);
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
    if (m_entranceMode == EntranceMode::ByStreet && m_entrances->isOpen())
        return true;
    return setEntranceStatement(EntranceMode::ByStreet, sql::kEntrancesOfStreet, m_streets.get(),
                                {QStringLiteral("id_street")});
}

bool Workstation::showEntrancesOfCity() {
    if (m_entranceMode == EntranceMode::ByCity && m_entrances->isOpen())
        return true;
    return setEntranceStatement(EntranceMode::ByCity, sql::kEntrancesOfCity, m_cities.get(),
                                {QStringLiteral("city")});
}

bool Workstation::showEntrancesDueBefore(const QDate& date) {
    return setEntranceStatement(EntranceMode::DueBefore, sql::entrancesDueBefore(date), nullptr, {});
}

void Workstation::rebuildChargeStatements() {
    showSubscribersOfEntrance(); // the statement below follows the entrance list
    const int months = m_settings.monthsPerNotice();
    m_subscribers->close();
    m_subscribers->setSelectSql(model::ChargeStatements::subscriberList(chargingMode(), months));
    m_subscribers->open();
}

void Workstation::setSubscriberSelection(std::function<QList<qint64>()> read, std::function<void()> clear) {
    m_readSelection = std::move(read);
    m_clearSelection = std::move(clear);
}

QList<qint64> Workstation::selectedSubscribers() const {
    return m_readSelection ? m_readSelection() : QList<qint64>();
}

void Workstation::clearSubscriberSelection() {
    if (m_clearSelection)
        m_clearSelection();
}

void Workstation::showAllSubscribers(qint64 account) {
    m_subscribers->reopen(
        model::ChargeStatements::allSubscribers(chargingMode(), m_settings.monthsPerNotice()), nullptr, {});
    m_allSubscribers = true;
    m_subscribers->locate(QStringLiteral("id_abonenta"), account);
}

void Workstation::showSubscribersOfEntrance() {
    if (!m_allSubscribers)
        return;
    m_subscribers->reopen(
        model::ChargeStatements::subscriberList(chargingMode(), m_settings.monthsPerNotice()),
        m_entrances.get(), {QStringLiteral("id_podezd")});
    m_allSubscribers = false;
}

model::ChargingMode Workstation::chargingMode() const {
    return m_settings.chargingInArrears() ? model::ChargingMode::InArrears : model::ChargingMode::InAdvance;
}

QString Workstation::monthsLabel() const {
    return model::ChargeStatements::monthsText(m_settings.monthsPerNotice());
}

void Workstation::refreshPeriod(const QDate& today) {
    m_periodText.clear();
    model::PeriodOptions options;
    options.months = m_settings.monthsPerNotice();
    options.arrears = m_settings.chargingInArrears();
    options.interval = m_settings.printInterval();
    m_periodText = model::PeriodText::build(today, options);
    emit periodTextChanged(m_periodText);
    if (m_subscribers->isOpen())
        m_subscribers->refresh();
}

void Workstation::refreshLists() {
    for (db::DataSet* d : {m_streets.get(), m_entrances.get()})
        if (d->isOpen() && d->isStale())
            d->refresh();
    for (db::DataSet* d : {m_subscribers.get(), m_requisites.get()})
        if (d->isOpen())
            d->refresh();
}

void Workstation::registerStagingTable(const QString& table) {
    m_stagingTables.insert(table);
}
void Workstation::unregisterStagingTable(const QString& table) {
    m_stagingTables.remove(table);
}

void Workstation::enterAdministratorMode() {
    if (m_administrator)
        return;
    m_administrator = true;
    emit administratorModeEntered();
}

void Workstation::applySettings() {
    try {
        rebuildChargeStatements();
        refreshPeriod();
    } catch (const db::Error&) {
        // The lists keep what they showed; the next refresh tries again.
    }
    emit settingsApplied();
}

void Workstation::notifyColorChanged() {
    emit colorChanged(m_settings.colorNumber());
}

void Workstation::notifySubscribersChanged() {
    if (m_subscribers->isOpen())
        m_subscribers->refresh();
    emit subscribersChanged();
}

void Workstation::notifyEntrancesChanged() {
    if (m_entrances->isOpen())
        m_entrances->refresh();
    emit entrancesChanged();
}

void Workstation::notifyDirectoriesChanged() {
    if (m_cities->isOpen())
        m_cities->refresh();
    emit directoriesChanged();
}

} // namespace shell
