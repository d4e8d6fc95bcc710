// TForm1 "Пароль": the operator login shown before anything of the workstation can be seen.
#pragma once

#include "shell/base/workstation_window.h"
#include "shell/core/login_check.h"

class QLineEdit;
class QPushButton;

namespace shell {

class Workstation;

// Reads the password list once, when created at start-up. "ОК" (or Enter) with the master code
// enters administrator mode; with a stored password admits an operator; otherwise shows
// "Пароль неверен" and stays. "Отмена" and the close box both end the program.
class LoginDialog : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit LoginDialog(const shell::ShellContext& context);

    LoginResult result() const { return m_result; }

signals:
    void loggedIn(shell::LoginResult result);
    void cancelled();

public slots:
    void done(int r) override;

private:
    void confirm();

    Workstation& m_workstation;
    LoginResult m_result = LoginResult::Refused;
    QLineEdit* m_edit;
};

} // namespace shell
