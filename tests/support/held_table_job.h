// A window's long work kept waiting on a table another session holds, in a test: the work's
// progress window is cancelled, or the table let go, as soon as it shows, and the turns of the
// event loop until then are counted (the window stays responsive while the work waits).
#pragma once

#include "platform/db/session.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace testsupport {

class HeldTableJob {
public:
    enum class Answer { Release, Escape, CancelButton };

    // Locks `table` (schema-qualified) from a second connection of `session`.
    HeldTableJob(db::Session& session, const QString& table, Answer answer)
        : m_locker(session.openReader()), m_answer(answer) {
        m_locker->exec(QStringLiteral("begin"));
        m_locker->exec(QStringLiteral("lock table %1 in access exclusive mode").arg(table));
    }
    ~HeldTableJob() { release(); }

    // Runs `start` (a click that begins the work and returns when it has ended) with the watch on.
    void run(const std::function<void()>& start) {
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [this] { watch(); });
        tick.start(20);
        start();
        tick.stop();
    }
    // Lets the table go (after a cancelled job, before the window goes on).
    void release() { m_locker->execIgnoringErrors(QStringLiteral("rollback")); }
    bool jobShown() const { return m_jobShown; }
    int ticksBefore() const { return m_ticksBefore; }

private:
    void watch() {
        auto* job = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!job || job->objectName() != QLatin1String("JobProgress") || !job->isVisible()) {
            if (!m_jobShown)
                ++m_ticksBefore;
            return;
        }
        if (m_jobShown)
            return;
        m_jobShown = true;
        switch (m_answer) {
        case Answer::Release:
            m_locker->exec(QStringLiteral("commit"));
            break;
        case Answer::Escape:
            QTest::keyClick(job, Qt::Key_Escape);
            break;
        case Answer::CancelButton:
            QTest::mouseClick(job->findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
            break;
        }
    }

    std::unique_ptr<db::Session> m_locker;
    Answer m_answer;
    bool m_jobShown = false;
    int m_ticksBefore = 0;
};

} // namespace testsupport
