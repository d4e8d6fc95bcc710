// A database of its own for one test, cloned from the template that scripts/test.sh builds.
#pragma once

#include "billing/clock.h"
#include "platform/db/session.h"
#include "platform/money/money.h"
#include "tests/support/money_literals.h"

#include <QDate>
#include <QString>
#include <memory>

namespace testsupport {

// Creates a fresh database from the template named by KORVEL_TEMPLATE_DB (default
// "korvel_template") and drops it when destroyed, closing whatever still uses it.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& name() const { return m_name; }
    db::ConnectionSettings settings() const;
    // An open session on the test database.
    std::unique_ptr<db::Session> connect() const;

    static QString templateName();

private:
    QString m_name;
};

// Inserts the rows a test needs with short calls. Values not given get harmless defaults.
class Fixture {
public:
    explicit Fixture(db::Session& session) : m_session(session) {}

    int city(const QString& name);
    int street(int cityId, const QString& name);
    int firm(const QString& name);
    int entrance(int streetId, int house, int entranceNumber, const QString& houseLetter = QString(),
                 const QString& korpus = QString(), int firmId = 0);
    int tariff(money::Money value, const QString& description = QString());
    int benefit(int percent, const QString& description = QString());

    struct Subscriber {
        int entrance = 0;
        int apartment = 1;
        QString apartmentLetter;
        QString fio = QStringLiteral("ИВАНОВ И.И.");
        int tariff = 0;
        int benefit = 0;
        QDate chargeStart = billing::Clock::today();
        money::Money summa;
        money::Money summa2;
        money::Money dolg;
        bool disconnected = false;
        QDate disconnectedOn;
        int earlierDisconnectedDays = 0;
        qint64 account = 0; // 0: assigned by the database
    };
    qint64 subscriber(const Subscriber& s);
    int payment(qint64 account, const QDate& date, money::Money amount,
                const QString& place = QStringLiteral("Офис"));
    int employee(const QString& name, const QString& status = QStringLiteral("Работает"));
    // A service request for an entrance, from a subscriber (0: none), given to an employee (0: none).
    int request(int entrance, qint64 account = 0, int employeeId = 0,
                const QString& text = QStringLiteral("НЕ РАБОТАЕТ ДОМОФОН"));

    // A city, street, firm, entrance, tariff and zero benefit in one call, for tests that need
    // just "somewhere" to put subscribers.
    struct Place {
        int city, street, firm, entrance, tariff, benefit;
    };
    Place place(money::Money tariffValue = money::Money::fromKopecks(30000));
    // A subscriber of the place's entrance with its tariff and benefit, to be adjusted and inserted.
    static Subscriber subscriberIn(const Place& p);

private:
    db::Session& m_session;
    int m_counter = 0;
};

// Every balance of the register that is not what its account journal adds up to, one per line
// (empty when all are): a test that wrote money ends with QVERIFY2(this.isEmpty(), ...).
QString journalDifferences(db::Session& session);

} // namespace testsupport
