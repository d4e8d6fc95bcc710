// What the operator sees while the server keeps a statement waiting: a busy cursor, then a small
// window whose "Отмена" cancels the statement.
#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace db {
class Session;
}

namespace ui {

// Installed once on the workstation's session (it becomes the session's wait hook, so every
// window's statements get it). After kCursorMs of waiting the cursor turns busy; after kWindowMs
// a small window, modal over the whole program, says that the server is slow and offers "Отмена",
// which cancels the statement through the session's cancel handle: the statement then fails as
// cancelled and the window that ran it says so. Both go as soon as the statement is over. While
// the window is up the program's events are processed, so that it paints and its button can be
// pressed; the other windows take no input then. Keys typed meanwhile (the next payment typed
// ahead) are kept, never press "Отмена" (Escape cancels), and once the statement is over and the
// window that ran it has done with its answer, they go, in their order, to whatever has the
// keyboard then.
class StatementWait : public QObject {
    Q_OBJECT
public:
    static constexpr int kCursorMs = 300;
    static constexpr int kWindowMs = 1000;

    // The session must outlive this object; the hook is removed when it is destroyed.
    explicit StatementWait(db::Session& session, QObject* parent = nullptr);
    ~StatementWait() override;

    // The waiting window (objectName "StatementWait", its button "CancelStatement"), made on
    // first need; null before.
    QDialog* window() const { return m_window; }
    static QString waitText() {
        return QStringLiteral("Сервер базы данных отвечает долго. Подождите или нажмите «Отмена».");
    }
    // A COMMIT the server holds for its synchronous standby: the work is recorded already, so the
    // window says so and offers what is true: wait for the standby's confirmation, or go on without
    // it ("GoOnWithoutStandby", which lets the COMMIT go; the work stays recorded). "Отмена" is not
    // offered then: it would undo nothing.
    static QString standbyWaitText(const QString& what) {
        return (what.isEmpty() ? QStringLiteral("Изменения записаны на основном сервере и ждут резервный…")
                               : what) +
               QStringLiteral("\nРезервный сервер не подтверждает запись. Можно подождать его или продолжить "
                              "без него: записанное останется записанным на основном сервере.");
    }
    static QString goOnText() { return QStringLiteral("Продолжить без резервного"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void waited(int elapsedMs);
    // The keys kept while the window was up, to the widget that has the keyboard now.
    void replayKeys();
    void makeWindow();
    // The window as for any slow statement, or as for a COMMIT that waits for the standby.
    void showStandbyWait(bool standby);

    db::Session& m_session;
    QPointer<QDialog> m_window;
    QLabel* m_text = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_goOn = nullptr;
    bool m_cursor = false;
    bool m_cancelled = false;
    struct Key {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    QList<Key> m_keys;         // typed while the window was up
    QPointer<QWidget> m_under; // the window that had the keyboard when this one came up
};

} // namespace ui
