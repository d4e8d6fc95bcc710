// Sees the key presses of every window of the program first, for a window that must not lose
// keys typed while another window (a message box) has the keyboard.
#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace ui {

// Installed on the application for as long as it lives; every key press of any widget goes to
// `take` first, and a key it takes (true) goes no further.
class ApplicationKeys : public QObject {
    Q_OBJECT
public:
    using Take = std::function<bool(QWidget* target, QKeyEvent* key)>;
    ApplicationKeys(QObject* parent, Take take);
    ~ApplicationKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Take m_take;
};

} // namespace ui
