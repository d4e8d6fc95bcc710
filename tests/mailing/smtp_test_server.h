// A local SMTP server for one test: tests/mailing/smtp_server.py under Debian's Python, with a
// throwaway self-signed certificate for its TLS forms, and the messages it accepted.
#pragma once

#include "mailing/core/mail_settings.h"

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace mailtest {

struct ServerOptions {
    mailing::Security security = mailing::Security::None;
    QString user; // empty: no login
    QString password;
    QStringList refuse; // recipients refused
    int dieAt = 0;      // the message on whose arrival the server goes away; 0: never
    bool hold = false;  // each message waits unanswered until release()
};

struct Received {
    QJsonObject info; // mail_from, rcpt, from, to, subject, body, tls, authenticated, attachments
    QByteArray raw;   // the message as it came
    QString pdf;      // the file of its first attachment
};

class SmtpTestServer {
public:
    explicit SmtpTestServer(const ServerOptions& options = {});
    ~SmtpTestServer();

    // Empty when the server listens, else why it does not.
    const QString& error() const { return m_error; }
    int port() const { return m_port; }
    // Settings that reach this server: its port, security, login and certificate, a sender.
    mailing::MailSettings settings() const;
    // The arguments of korvelctl mail-notices for this server (the password goes in the environment).
    QStringList korvelctlArguments() const;
    // The messages accepted so far, in order.
    QList<Received> received() const;
    // Messages that reached the server, answered or not (with hold).
    int arrived() const;
    // Lets held messages be answered, from now on at once.
    void release();
    // Waits for the server's process to end by itself (after --die-at).
    bool waitForEnd(int ms = 30000);

private:
    ServerOptions m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    int m_port = 0;
};

// The notice's QR code text ("ST00012|...|Sum=...|...") on the PDF's first page, decoded from the
// picture; empty when none was found.
QString qrText(const QString& pdf);

} // namespace mailtest
