// The busy cursor and the cancel window of a long wait for the server.
#include "platform/ui/statement_wait.h"

#include "platform/db/session.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace ui {

StatementWait::StatementWait(db::Session& session, QObject* parent) : QObject(parent), m_session(session) {
    m_session.setWaitHook([this](int elapsedMs) { waited(elapsedMs); });
}

StatementWait::~StatementWait() {
    m_session.setWaitHook({});
    if (m_cursor)
        QApplication::restoreOverrideCursor();
    delete m_window;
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
    m_goOn->installEventFilter(this);
    // The server answers the cancel of a COMMIT that waits for the standby by letting it go: the
    // work stays committed (the session tells the core, which tells the operator).
    connect(m_goOn, &QPushButton::clicked, this, [this] {
        if (!m_cancelled)
            m_cancelled = m_session.cancelHandle().cancel();
    });
    const auto cancelStatement = [this] {
        // Once is enough: the server ends the statement, and the wait with it.
        if (!m_cancelled)
            m_cancelled = m_session.cancelHandle().cancel();
    };
    connect(cancel, &QPushButton::clicked, this, cancelStatement);
    // Escape or the close box: "Отмена", except while the standby is awaited (then the work is
    // recorded, and going on is the button's choice, never a key's).
    connect(m_window, &QDialog::rejected, this, [this, cancelStatement] {
        if (m_goOn->isVisible())
            m_window->show();
        else
            cancelStatement();
    });
    m_window->installEventFilter(this);
    cancel->installEventFilter(this);
}

void StatementWait::waited(int elapsedMs) {
    if (elapsedMs < 0) {
        if (m_cursor)
            QApplication::restoreOverrideCursor();
        m_cursor = false;
        m_cancelled = false;
        if (m_window) {
            m_window->hide();
            showStandbyWait(false);
        }
        // After the window that waited has taken the statement's answer (moved its focus, cleared
        // its fields), not inside the wait.
        if (!m_keys.isEmpty())
            QTimer::singleShot(0, this, &StatementWait::replayKeys);
        return;
    }
    if (elapsedMs >= kCursorMs && !m_cursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursor = true;
    }
    if (elapsedMs >= kWindowMs) {
        if (!m_window)
            makeWindow();
        if (!m_window->isVisible()) {
            if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() != m_window)
                m_under = focus->window();
            else if (QApplication::activeWindow() != m_window)
                m_under = QApplication::activeWindow();
            m_window->show();
            m_window->raise();
        }
        showStandbyWait(m_session.standbyWait());
        // The window paints and its button answers; the windows under it take no input.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

bool StatementWait::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Escape is the keyboard's "Отмена"; every other key belongs to the window under this one.
    if (key->key() == Qt::Key_Escape)
        return QObject::eventFilter(watched, event);
    m_keys.append({event->type(), key->key(), key->modifiers(), key->text()});
    return true;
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
    const QList<Key> keys = std::exchange(m_keys, {});
    for (const Key& k : keys) {
        QWidget* target =
            m_under && m_under->isVisible() ? m_under->focusWidget() : QApplication::focusWidget();
        if (!target)
            break;
        // Sent one by one to whatever has the keyboard at that moment: a Tab typed ahead moves
        // on, an Enter runs the window's default button (and may wait for the server again).
        QKeyEvent event(k.type, k.key, k.modifiers, k.text);
        QCoreApplication::sendEvent(target, &event);
    }
}

} // namespace ui
