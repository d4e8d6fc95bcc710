// Long work behind the progress window: a short job shows no window, only the busy cursor; a long
// one gets its window after about half a second, and "Отмена" stops it.
#include "platform/ui/background_job.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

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
};

QTEST_MAIN(TestBackgroundJob)
#include "test_background_job.moc"
