// Sends messages to the SMTP server of the mail settings through libcurl, one connection kept
// open from message to message.
#pragma once

#include "mailing/core/mail_message.h"
#include "mailing/core/mail_settings.h"

namespace mailing {

// Why a message did not go.
enum class SendFailure {
    None,
    BadAddress,   // the address was refused before anything was sent
    Refused,      // the server refused the recipient or the message
    LoginRefused, // the server refused the user or the password
    NoConnection, // the server could not be reached, or the connection broke
    NotMade,      // the notice could not be laid out
};

struct SendResult {
    SendFailure failure = SendFailure::None;
    QString reason; // the server's or the library's own words
    bool accepted() const { return failure == SendFailure::None; }
};

class SmtpSender {
public:
    explicit SmtpSender(MailSettings settings);
    ~SmtpSender();
    SmtpSender(const SmtpSender&) = delete;
    SmtpSender& operator=(const SmtpSender&) = delete;

    // Hands one message to the server; accepted only when the server took it for delivery (its
    // reply to the message's end). Not thread-safe: one sender per thread.
    SendResult send(const MailMessage& message);

private:
    MailSettings m_settings;
    void* m_curl = nullptr;
};

} // namespace mailing
