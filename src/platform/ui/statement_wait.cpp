// The busy cursor and the cancel window of a long wait for the server, and the thread the desk's
// statements wait on.
#include "platform/ui/statement_wait.h"

#include "platform/db/session.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <stdexcept>
#include <thread>
#include <utility>

namespace ui {

namespace {

Q_LOGGING_CATEGORY(lcWait, "korvel.ui.wait")

// How often the waiting state looks at the clock and at what the statement waits for.
constexpr int kTickMs = 50;

// The waiting state of each session that has one; touched on the GUI thread only.
QHash<const db::Session*, StatementWait*>& installed() {
    static QHash<const db::Session*, StatementWait*> map;
    return map;
}

} // namespace

StatementWait::StatementWait(db::Session& session, QObject* parent) : QObject(parent), m_session(session) {
    installed().insert(&m_session, this);
    m_session.setWaitHook([this](int elapsedMs) { waitedHere(elapsedMs); });
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("korvel-statement"));
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_worker, [this] { m_workerId = std::this_thread::get_id(); }, Qt::BlockingQueuedConnection);
    m_ticker = new QTimer(this);
    m_ticker->setInterval(kTickMs);
    connect(m_ticker, &QTimer::timeout, this, &StatementWait::tick);
}

StatementWait::~StatementWait() {
    installed().remove(&m_session);
    m_session.setWaitHook({});
    // Work still running keeps its thread until it is over; its continuation is not run then.
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    if (m_running) {
        m_session.endLoan();
        m_session.setChangeListener(std::move(m_listener));
    }
    if (m_filtering)
        qApp->removeEventFilter(this);
    setCursor(false);
    delete m_window;
}

void StatementWait::run(db::Session& session, QObject* context, Work work, Done done) {
    StatementWait* wait = installed().value(&session);
    if (!wait || QThread::currentThread() != wait->thread()) {
        // Nothing shows a wait here: the work runs now, on this thread.
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        if (done)
            done(failure);
        return;
    }
    if (wait->m_running) {
        qCCritical(lcWait, "work was handed over while other work ran on the session");
        if (done)
            done(std::make_exception_ptr(
                std::logic_error("db::Session: a statement was sent while another was in flight")));
        return;
    }
    wait->start(context, std::move(work), std::move(done));
}

bool StatementWait::busy(db::Session& session) {
    const StatementWait* wait = installed().value(&session);
    return wait && (wait->m_running || !wait->m_keys.isEmpty());
}

void StatementWait::start(QObject* context, Work work, Done done) {
    m_running = true;
    m_cancelled = false;
    m_context = context;
    m_done = std::move(done);
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() != m_window)
        m_under = focus->window();
    else if (QApplication::activeWindow() && QApplication::activeWindow() != m_window)
        m_under = QApplication::activeWindow();
    else if (auto* widget = qobject_cast<QWidget*>(context))
        m_under = widget->window();
    // What the work commits reaches the windows on this thread, once it is over.
    m_listener = m_session.changeListener();
    m_session.setChangeListener([this](const db::Changes& changes) { m_changes.append(changes); });
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    m_waited.start();
    m_ticker->start();
    m_session.lendTo(m_workerId);
    QMetaObject::invokeMethod(m_worker, [this, work = std::move(work)] {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this, [this, failure] { finished(failure); }, Qt::QueuedConnection);
    });
}

void StatementWait::finished(std::exception_ptr failure) {
    m_ticker->stop();
    m_running = false;
    m_session.endLoan();
    m_session.setChangeListener(std::move(m_listener));
    m_listener = {};
    setCursor(false);
    m_cancelled = false;
    if (m_window) {
        m_window->hide();
        showStandbyWait(false);
    }
    const QList<db::Changes> changes = std::exchange(m_changes, {});
    if (const auto& listener = m_session.changeListener()) {
        for (const db::Changes& c : changes) {
            try {
                listener(c);
            } catch (const std::exception& e) {
                qCWarning(lcWait, "the change listener failed: %s", e.what());
            }
        }
    }
    const Done done = std::exchange(m_done, {});
    const QPointer<QObject> context = std::exchange(m_context, {});
    if (!m_running && m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    if (context && done) {
        // The window takes the answer (and may hand over the next work, or ask in a box of its
        // own, answered by keys typed then) before any key kept meanwhile.
        try {
            done(failure);
        } catch (const std::exception& e) {
            qCCritical(lcWait, "the continuation of a statement failed: %s", e.what());
        }
    }
    if (!m_keys.isEmpty())
        QTimer::singleShot(0, this, &StatementWait::replayKeys);
}

void StatementWait::tick() {
    const qint64 elapsed = m_waited.elapsed();
    if (elapsed >= kCursorMs)
        setCursor(true);
    if (elapsed < kWindowMs)
        return;
    if (!m_window)
        makeWindow();
    if (!m_window->isVisible()) {
        m_window->show();
        m_window->raise();
    }
    showStandbyWait(m_session.standbyWait());
}

void StatementWait::waitedHere(int elapsedMs) {
    // Called on the thread of the statement: the worker's waits are shown by tick().
    if (QThread::currentThread() != thread())
        return;
    if (elapsedMs < 0 && !m_running)
        setCursor(false);
    else if (elapsedMs >= kCursorMs)
        setCursor(true);
}

void StatementWait::setCursor(bool busy) {
    if (busy == m_cursor)
        return;
    m_cursor = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void StatementWait::makeWindow() {
    m_window = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_window->setObjectName(QStringLiteral("StatementWait"));
    m_window->setWindowTitle(QStringLiteral("Ожидание сервера"));
    m_window->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(m_window);
    m_text = new QLabel(waitText(), m_window);
    m_text->setObjectName(QStringLiteral("WaitText"));
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), m_window);
    m_cancel = cancel;
    cancel->setObjectName(QStringLiteral("CancelStatement"));
    // Keys typed ahead while the window is up (the Enter of the next payment, a scanner's Enter,
    // a blank) never press the button: it takes no focus and is not the default; a click or
    // Escape cancels.
    cancel->setAutoDefault(false);
    cancel->setDefault(false);
    cancel->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(cancel);
    // Shown only while the COMMIT waits for the standby; typed-ahead keys never press it either.
    m_goOn = new QPushButton(goOnText(), m_window);
    m_goOn->setObjectName(QStringLiteral("GoOnWithoutStandby"));
    m_goOn->setAutoDefault(false);
    m_goOn->setDefault(false);
    m_goOn->setFocusPolicy(Qt::NoFocus);
    m_goOn->hide();
    layout->addWidget(m_goOn);
    // The server answers the cancel of a COMMIT that waits for the standby by letting it go: the
    // work stays committed (the session tells the core, which tells the operator).
    const auto cancelStatement = [this] {
        // Once is enough: the server ends the statement, and the wait with it.
        if (m_running && !m_cancelled)
            m_cancelled = m_session.cancelHandle().cancel();
    };
    connect(m_goOn, &QPushButton::clicked, this, cancelStatement);
    connect(cancel, &QPushButton::clicked, this, cancelStatement);
    // Escape or the close box: "Отмена", except while the standby is awaited (then the work is
    // recorded, and going on is the button's choice, never a key's).
    connect(m_window, &QDialog::rejected, this, [this, cancelStatement] {
        if (!m_running)
            return;
        if (m_goOn->isVisible())
            m_window->show();
        else
            cancelStatement();
    });
}

bool StatementWait::forWindow(QObject* watched) const {
    if (!m_window || !m_window->isVisible() || !watched)
        return false;
    if (watched == m_window->windowHandle())
        return true;
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && (widget == m_window || m_window->isAncestorOf(widget));
}

bool StatementWait::eventFilter(QObject* watched, QEvent* event) {
    // Only while the work runs: the window's answer to it (a box of its own) takes keys as usual.
    const bool keeping = m_running && !m_replaying;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (!keeping || !watched->isWidgetType())
            return false; // a window's keys are watched at the widget they go to
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape is the keyboard's "Отмена" of the waiting window; every other key belongs to the
        // window under it, once the work is over.
        if (key->key() == Qt::Key_Escape && forWindow(watched))
            return false;
        m_keys.append({event->type(), key->key(), key->modifiers(), key->text()});
        return true;
    }
    case QEvent::ShortcutOverride:
        // No shortcut of a window runs while the work does: the key comes as a key, and is kept.
        if (keeping && !forWindow(watched)) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // The windows under the work take no clicks (the waiting window does).
        return m_running && !forWindow(watched);
    case QEvent::Close:
        // Nor are they closed under it.
        if (m_running && event->spontaneous() && !forWindow(watched)) {
            event->ignore();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void StatementWait::showStandbyWait(bool standby) {
    if (m_goOn->isVisible() == standby && m_window->isVisible())
        return;
    m_text->setText(standby ? standbyWaitText(m_session.standbyWaitText()) : waitText());
    m_cancel->setVisible(!standby);
    m_goOn->setVisible(standby);
    m_window->setWindowTitle(standby ? QStringLiteral("Ожидание резервного сервера")
                                     : QStringLiteral("Ожидание сервера"));
}

void StatementWait::replayKeys() {
    // Kept for after the work that runs now.
    if (m_running)
        return;
    QList<Key> keys = std::exchange(m_keys, {});
    m_replaying = true;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (m_running) {
            // A key handed new work over: the rest go after it, before anything typed meanwhile.
            m_keys = keys.mid(i) + m_keys;
            break;
        }
        QWidget* target =
            m_under && m_under->isVisible() ? m_under->focusWidget() : QApplication::focusWidget();
        if (!target)
            break;
        // Sent one by one to whatever has the keyboard at that moment: a Tab typed ahead moves
        // on, an Enter runs the window's default button (and may hand work over again).
        const Key& k = keys.at(i);
        QKeyEvent event(k.type, k.key, k.modifiers, k.text);
        QCoreApplication::sendEvent(target, &event);
    }
    m_replaying = false;
}

} // namespace ui
