// TForm1 "Пароль": the operator login shown before anything of the workstation can be seen.
#pragma once

#include "app/core/login_check.h"
#include "app/shell/workstation_window.h"

class QLineEdit;
class QPushButton;

namespace app {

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
    void loggedIn(app::LoginResult result);
    void cancelled();

public slots:
    void done(int r) override;

private:
    void confirm();

    Workstation& m_workstation;
    QStringList m_passwords;
    LoginResult m_result = LoginResult::Refused;
    QLineEdit* m_edit;
};

} // namespace app
