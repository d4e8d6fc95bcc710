// Whether the operator logged in with the master code.
#pragma once

#include <QObject>

namespace shell {

// Off until the login takes the master code, then on for the rest of the program: the password
// list and the requisites show in the menu, the charging settings and the mail settings open. The
// main window owns it (its login turns it on); the windows that depend on it are given it by the
// composition root.
class AdministratorMode : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isOn() const { return m_on; }
    void enter() {
        if (m_on)
            return;
        m_on = true;
        emit entered();
    }

signals:
    void entered();

private:
    bool m_on = false;
};

} // namespace shell
