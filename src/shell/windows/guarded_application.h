// The application object of the workstation: a failure no window caught is shown, not fatal.
#pragma once

#include <QApplication>
#include <functional>

namespace shell {

// A statement that fails inside an event handler without a handler of its own (a lost
// connection while following a list, say) would otherwise end the program; here its message
// is shown as an error and the window stays open.
class GuardedApplication : public QApplication {
public:
    using FailureHandler = std::function<void(const QString& message)>;

    GuardedApplication(int& argc, char** argv);
    // How an uncaught failure is shown; by default an error box with its message.
    void setFailureHandler(FailureHandler handler) { m_onFailure = std::move(handler); }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    FailureHandler m_onFailure;
};

} // namespace shell
