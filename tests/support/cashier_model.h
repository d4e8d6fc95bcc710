// A small model of a random cashier's desk: the printed notices a cashier scans, and what the
// register must hold after every step.
#pragma once

#include "platform/money/money.h"
#include "tests/support/test_database.h"

#include <QList>
#include <QMap>
#include <QRandomGenerator>
#include <QString>

namespace db {
class Session;
}

namespace testsupport {

class CashierModel {
public:
    struct Notice {
        qint64 account = 0;
        money::Money amount;
        bool foreign = false; // of another payee: refused
    };

    static QString inn() { return QStringLiteral("5050505050"); }
    static QString personalAcc() { return QStringLiteral("40702810000000000001"); }

    // Subscribers 100200, 100201, ... in an entrance of no fee, owing the dues given, a notice of
    // each (and, with olderNotices, an older one 100,00 less), a notice of another payee for the
    // first one, and the requisites' taxpayer number and account.
    CashierModel(Fixture& fixture, db::Session& session, const QList<money::Money>& dues, bool olderNotices);

    const QList<Notice>& notices() const { return m_notices; }
    int pick(QRandomGenerator& random) const { return int(random.bounded(int(m_notices.size()))); }
    // Notice n as the scanner types it: its barcode or its payment QR code (in ASCII), cut short
    // when asked (a barcode anywhere, a QR code before its last field).
    QString scan(int n, bool qr, bool cut, QRandomGenerator& random) const;

    bool paid(int n) const { return m_recorded.value(n) > 0; }
    // A payment of notice n is in the register, recorded after the cashier confirmed that it
    // was paid already when `repeat`, for the amount given.
    void recorded(int n, bool repeat, money::Money amount);

    // What the register holds against the model, read through `observer`: empty when every
    // notice is recorded at most once unless a repeat was confirmed, the register holds the
    // model's payments, each under its own key, and every subscriber's paid sum is its payments'
    // and the model's.
    QString mismatch(db::Session& observer) const;

private:
    QList<Notice> m_notices;
    QMap<int, int> m_recorded, m_repeats; // by notice
    QMap<qint64, money::Money> m_paid;    // by account
};

} // namespace testsupport
