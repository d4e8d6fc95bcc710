// A bank import and a tariff change on the same subscribers at the same time: both lock the
// subscribers' rows in the order of their accounts, so the import waits for the tariff change
// without holding a row the tariff change still needs, and neither is ended by a deadlock.
#include "bank/core/payment_import.h"
#include "platform/db/error.h"
#include "tariffs/core/tariff_change.h"
#include "tests/support/test_database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

using testsupport::Fixture;
using namespace testsupport::literals;

namespace {

// The lower account is inserted last, so that the table keeps the rows in the other order.
constexpr qint64 kLow = 100100;
constexpr qint64 kHigh = 100300;

} // namespace

class TestImportConflicts : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_s;
    int m_tariff = 0;

    // Whether another session could lock the row now, without waiting.
    bool rowFree(qint64 account) {
        auto probe = m_db->connect();
        db::Transaction tx(*probe);
        try {
            probe->exec("select 1 from korvel.abonenti where id_abonenta = :a for no key update nowait",
                        {{"a", account}});
            return true;
        } catch (const db::Error&) {
            return false;
        }
    }
    // Waits, without sleeping, until the backend waits for a lock; false after 30 s.
    bool waitsForLock(int pid) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            if (m_s->exec("select count(*) from pg_locks where pid = :p and not granted", {{"p", pid}})
                    .scalar()
                    .toLongLong() > 0)
                return true;
            QThread::yieldCurrentThread();
        }
        return false;
    }

private slots:
    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_s = m_db->connect();
        Fixture f(*m_s);
        const Fixture::Place place = f.place(300_rub);
        m_tariff = place.tariff;
        int apartment = 0;
        for (qint64 account : {kHigh, kLow}) {
            Fixture::Subscriber s = Fixture::subscriberIn(place);
            s.account = account;
            s.apartment = ++apartment;
            s.chargeStart = QDate::currentDate().addMonths(-3);
            s.summa = 100_rub;
            f.subscriber(s);
        }
    }
    void cleanup() {
        m_s.reset();
        m_db.reset();
    }

    void importWaitsForTariffChange() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("run again after a conflict")));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("both.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QStringEncoder encode("windows-1251");
            f.write(encode(
                QStringLiteral("16.09.2014;1;%1;А;40.00\n16.09.2014;2;%2;Б;70.00\n").arg(kHigh).arg(kLow)));
        }

        // The tariff change closes the lower account's period and stops before the higher one's,
        // holding the lower row.
        QSemaphore holdsLow, goOn;
        tariffs::TariffChangeResult changed;
        QString changeFailure;
        std::thread change([&] {
            auto session = m_db->connect();
            tariffs::TariffChange run(*session);
            run.setBatchSize(1);
            try {
                changed = run.run({m_tariff, QStringLiteral("350"), std::nullopt, false}, [&](int done, int) {
                    if (done == 1) {
                        holdsLow.release();
                        goOn.acquire();
                    }
                    return true;
                });
            } catch (const std::exception& e) {
                changeFailure = QString::fromUtf8(e.what());
            }
        });
        holdsLow.acquire();

        auto importSession = m_db->connect();
        const int importPid = importSession->backendPid();
        QString refused; // the import's message and detail when it is refused
        std::thread import([&] {
            try {
                bank::PaymentImport(*importSession).importFile(path, std::nullopt);
            } catch (const bank::ImportError& e) {
                refused = e.message() + " " + e.detail();
            }
        });
        const bool waited = waitsForLock(importPid);
        // Waiting for the lower row, the import holds no other: the tariff change can go on.
        const bool highFree = rowFree(kHigh);
        goOn.release();
        change.join();
        import.join();
        QVERIFY(waited);
        QVERIFY(highFree);

        QCOMPARE(changeFailure, QString());
        QCOMPARE(changed.closed, 2);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        // The periods were closed with the old paid sums; the import's payments came after.
        QCOMPARE(m_s->exec("select string_agg(id_abonenta || ' ' || summa || ' ' || summa2, ' | ' order by "
                           "id_abonenta) from korvel.abonenti")
                     .scalar()
                     .toString(),
                 QStringLiteral("%1 70.00 100.00 | %2 40.00 100.00").arg(kLow).arg(kHigh));
    }
};

QTEST_GUILESS_MAIN(TestImportConflicts)
#include "test_import_conflicts.moc"
