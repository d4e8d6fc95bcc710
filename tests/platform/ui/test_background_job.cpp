// Long work behind the progress window: a short job shows no window, only the busy cursor; a long
// one gets its window after about half a second, and "Отмена" stops it. The caller's event loop
// turns while the work runs, and what the work threw reaches the caller with its type.
#include "platform/db/error.h"
#include "platform/ui/background_job.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

class TestBackgroundJob : public QObject {
    Q_OBJECT

    // Watches the job's window while the job runs: when it first showed, and the cursor before.
    struct Watch {
        qint64 shownAfterMs = -1;
        bool busyBefore = false;
        bool clickCancel = false;
    };

private slots:
    void windowOnlyForLongWork_data() {
        QTest::addColumn<int>("workMs");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("windowShown");
        QTest::newRow("short") << 100 << false << false;
        QTest::newRow("long") << 1500 << false << true;
        QTest::newRow("long, cancelled") << 5000 << true << true;
    }
    void windowOnlyForLongWork() {
        QFETCH(int, workMs);
        QFETCH(bool, cancel);
        QFETCH(bool, windowShown);
        Watch watch;
        watch.clickCancel = cancel;
        QElapsedTimer since;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto* job = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            const bool shown = job && job->objectName() == QStringLiteral("JobProgress") && job->isVisible();
            if (!shown) {
                if (QApplication::overrideCursor() &&
                    QApplication::overrideCursor()->shape() == Qt::BusyCursor)
                    watch.busyBefore = true;
                return;
            }
            if (watch.shownAfterMs < 0)
                watch.shownAfterMs = since.elapsed();
            if (watch.clickCancel) {
                watch.clickCancel = false;
                QTest::mouseClick(job->findChild<QPushButton*>(QStringLiteral("CancelButton")),
                                  Qt::LeftButton);
            }
        });
        watcher.start(10);
        since.start();
        const ui::JobOutcome outcome = ui::runJob(
            nullptr, QStringLiteral("Работа"), QStringLiteral("Идёт работа"), [&](ui::JobControl& control) {
                QElapsedTimer t;
                t.start();
                while (t.elapsed() < workMs) {
                    if (control.cancelled())
                        return false;
                    QThread::msleep(10);
                }
                return true;
            });
        const qint64 tookMs = since.elapsed();
        watcher.stop();
        QVERIFY(watch.busyBefore);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(watch.shownAfterMs >= 0, windowShown);
        if (windowShown)
            QVERIFY2(watch.shownAfterMs >= 450, qPrintable(QString::number(watch.shownAfterMs)));
        QCOMPARE(outcome, cancel ? ui::JobOutcome::Cancelled : ui::JobOutcome::Done);
        if (cancel)
            QVERIFY(tookMs < workMs);
    }

    // The work is let go only by the caller's loop, after it turned a number of times (counted,
    // not timed): before the progress window shows, and under it.
    void loopTurnsWhileWorkRuns_data() {
        QTest::addColumn<bool>("underWindow");
        QTest::newRow("before the window") << false;
        QTest::newRow("under the window") << true;
    }
    void loopTurnsWhileWorkRuns() {
        QFETCH(bool, underWindow);
        constexpr int kTurns = 50;
        QSemaphore release;
        int turns = 0, turnsUnderWindow = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++turns;
            auto* job = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (job && job->objectName() == QStringLiteral("JobProgress") && job->isVisible())
                ++turnsUnderWindow;
            if ((underWindow ? turnsUnderWindow : turns) == kTurns)
                release.release();
        });
        ticker.start(underWindow ? 10 : 0);
        const ui::JobOutcome outcome = ui::runJob(nullptr, QStringLiteral("Работа"),
                                                  QStringLiteral("Идёт работа"), [&](ui::JobControl&) {
                                                      // Without a turning loop nothing lets it go: it gives
                                                      // up rather than hang the test.
                                                      return release.tryAcquire(1, 120000);
                                                  });
        ticker.stop();
        QCOMPARE(outcome, ui::JobOutcome::Done);
        QVERIFY(turns >= kTurns);
        QCOMPARE(turnsUnderWindow >= kTurns, underWindow);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!QApplication::overrideCursor());
    }

    // What the work threw is thrown to the caller as it was, once the window has gone.
    void failureArrivesTyped_data() {
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<bool>("underWindow");
        QTest::newRow("database error") << "db" << false;
        QTest::newRow("database error under the window") << "db" << true;
        QTest::newRow("logic error") << "logic" << false;
    }
    void failureArrivesTyped() {
        QFETCH(QString, thrown);
        QFETCH(bool, underWindow);
        QSemaphore shown;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto* job = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (job && job->objectName() == QStringLiteral("JobProgress") && job->isVisible() &&
                !shown.available())
                shown.release();
        });
        watcher.start(10);
        const auto work = [&](ui::JobControl&) -> bool {
            if (underWindow && !shown.tryAcquire(1, 120000))
                return false;
            if (thrown == QLatin1String("logic"))
                throw std::logic_error("ошибка в программе");
            throw db::Error(QStringLiteral("сервер занят"), QStringLiteral("55P03"));
        };
        QString caught;
        try {
            ui::runJob(nullptr, QStringLiteral("Работа"), QStringLiteral("Идёт работа"), work);
            caught = QStringLiteral("nothing");
        } catch (const db::Error& e) {
            caught = e.sqlState() + QLatin1Char(' ') + e.message();
            QVERIFY(e.isLockTimeout());
        } catch (const std::logic_error& e) {
            caught = QStringLiteral("logic ") + QString::fromUtf8(e.what());
        }
        watcher.stop();
        const QString expected = thrown == QLatin1String("logic") ? QStringLiteral("logic ошибка в программе")
                                                                  : QStringLiteral("55P03 сервер занят");
        QCOMPARE(caught, expected);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(TestBackgroundJob)
#include "test_background_job.moc"
