// The workstation's mail settings (section "Mail" of dat.ini) and the SMTP password, which is
// kept apart from dat.ini in a file only its owner may read.
#pragma once

#include <QString>

namespace settings {
class IniFile;
}

namespace mailing {

enum class Security {
    None,     // plain SMTP (a server inside the office)
    StartTls, // plain connection upgraded with STARTTLS, refused when the server cannot
    Tls,      // TLS from the first byte (smtps, usually port 465)
};

// "none", "starttls", "tls"; the text of the settings and of korvelctl's --smtp-security.
QString securityName(Security security);
// Nothing set for a text that names no security.
bool parseSecurity(const QString& text, Security* security);

struct MailSettings {
    QString host;
    int port = 25;
    Security security = Security::StartTls;
    QString user;     // empty: the server is used without logging in
    QString password; // never written to dat.ini
    QString fromAddress;
    QString fromName;
    // Texts of the message; [mesy], [id_abonenta] and [kopl] stand for the notice's period,
    // account and amount.
    QString subject;
    QString body;
    // A file of certificate authorities the server's certificate is checked against instead of
    // the system's (a company's own authority); empty: the system's.
    QString caFile;

    static QString defaultSubject();
    static QString defaultBody();

    // What keeps a mailing from starting ("Не указан сервер почты"...), or empty.
    QString problem() const;
};

// Reads the settings from dat.ini (the password is not there: see readPassword).
MailSettings readMailSettings(const settings::IniFile& ini);
// Writes everything but the password in one write of the file.
void writeMailSettings(settings::IniFile& ini, const MailSettings& mail);

// The text with the placeholders replaced: [mesy] by the period, [id_abonenta] by the account,
// [kopl] by the amount.
QString fillPlaceholders(const QString& text, const QString& period, qint64 account, const QString& amount);

// The file of the SMTP password: korvel/smtp-password under the user's configuration folder
// (XDG_CONFIG_HOME, else ~/.config).
QString passwordFilePath();
// The password kept in the file, or empty when there is none. A file that others may read or
// write, or that is no regular file, is refused with the reason in `error` (and empty returned).
QString readPassword(const QString& path, QString* error = nullptr);
// Keeps the password in the file, mode 0600, through a new file renamed over the old one; an
// empty password removes the file. False with the reason in `error` when it cannot be written.
bool writePassword(const QString& path, const QString& password, QString* error = nullptr);

} // namespace mailing
