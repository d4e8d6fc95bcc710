// A notice's message as it goes to the server: UTF-8 texts with headers encoded for transport.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace mailing {

struct MailMessage {
    QString fromAddress;
    QString fromName;
    QString toAddress;
    QString subject;
    QString body;
    QString attachmentName; // ASCII, see attachmentName()
    QByteArray attachment;  // the PDF
    QDateTime date;         // invalid: now
};

// A header value as RFC 2047 encoded words (UTF-8, base64) when it holds anything but printable
// ASCII, else as it is. Line breaks and other control characters become blanks first, so a
// text can never start a header of its own. Words are cut between characters, each at most 75
// characters long.
QByteArray encodeHeaderText(const QString& text);
// "Name <address>" with the name encoded as above (quoted when it is plain ASCII), or
// "<address>" without a name.
QByteArray mailbox(const QString& name, const QString& address);
// The header lines the message carries besides the MIME ones: From, To, Subject, Date and
// Message-ID.
QList<QByteArray> headerLines(const MailMessage& message);

} // namespace mailing
