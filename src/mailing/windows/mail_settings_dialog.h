// MailSettingsDialog "Настройки почты": the administrator's mail settings of this workstation.
#pragma once

#include "shell/base/workstation_window.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace mailing {

// The server, its port and security, the login, the sender, the subject and text of the
// messages, and a certificate authority file; kept in dat.ini ("Mail"), the password in the
// user's own password file (mode 0600), never in dat.ini. "ОК" checks and stores, Escape or
// "Отмена" leaves everything as it was.
class MailSettingsDialog : public shell::WorkstationWindow {
    Q_OBJECT
public:
    MailSettingsDialog(const shell::ShellContext& context, QString passwordFile);

    const QString& passwordFile() const { return m_passwordFile; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void save();

    QString m_passwordFile;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QComboBox* m_security = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_fromAddress = nullptr;
    QLineEdit* m_fromName = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QLineEdit* m_caFile = nullptr;
};

} // namespace mailing
