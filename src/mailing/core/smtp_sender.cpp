// SMTP through libcurl: its MIME API builds the multipart message, its SMTP client sends it.
#include "mailing/core/smtp_sender.h"

#include "mailing/core/mail_address.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace mailing {

namespace {

// call_once runs libcurl's global setup a single time however many senders are made, and from
// whichever threads they are made.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// These deleters let unique_ptr free the header and recipient lists and the MIME tree on every
// return path of send().
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_slist_append returns the list's new head, and that head still contains the old nodes.
// release() gives up the old head without freeing it, so reset() does not free nodes the new head
// still uses.
void append(Slist& list, const QByteArray& line) {
    // On failure the list is left as it was.
    if (curl_slist* l = curl_slist_append(list.get(), line.constData())) {
        (void)list.release();
        list.reset(l);
    }
}

// These codes count as a server that could not be reached or a connection that broke. send()
// reports them as NoConnection, which sendLetters counts toward its three failed connections in a
// row; any other code not already handled is reported as a refusal.
bool isConnectionFailure(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_PARTIAL_FILE:
        return true;
    default:
        return false;
    }
}

} // namespace

// curl_easy_init may give null. send() then answers NoConnection for every message instead of
// using the handle.
SmtpSender::SmtpSender(MailSettings settings) : m_settings(std::move(settings)) {
    initCurlOnce();
    m_curl = curl_easy_init();
}

SmtpSender::~SmtpSender() {
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

// Both addresses are checked before anything touches the network, so a bad address costs no
// connection and is told as BadAddress.
SendResult SmtpSender::send(const MailMessage& message) {
    if (!isValidAddress(message.toAddress))
        return {SendFailure::BadAddress, QStringLiteral("неверный адрес")};
    if (!isValidAddress(message.fromAddress))
        return {SendFailure::BadAddress, QStringLiteral("неверный адрес отправителя")};
    CURL* curl = static_cast<CURL*>(m_curl);
    if (!curl)
        return {SendFailure::NoConnection, QStringLiteral("библиотека curl не запущена")};

    const QByteArray scheme = m_settings.security == Security::Tls ? "smtps://" : "smtp://";
    const QByteArray url =
        scheme + m_settings.host.trimmed().toUtf8() + ':' + QByteArray::number(m_settings.port);
    // The envelope sender and recipient are sent in angle brackets as Latin-1 bytes of the trimmed
    // address.
    const QByteArray from = '<' + message.fromAddress.trimmed().toLatin1() + '>';
    const QByteArray user = m_settings.user.toUtf8();
    const QByteArray password = m_settings.password.toUtf8();
    const QByteArray caFile = m_settings.caFile.toLocal8Bit();

    Slist recipients;
    append(recipients, '<' + message.toAddress.trimmed().toLatin1() + '>');
    Slist headers;
    for (const QByteArray& line : headerLines(message))
        append(headers, line);

    // The message has two parts: the body as UTF-8 text in quoted-printable, then the notice as
    // application/pdf in base64 under the attachment's file name.
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(curl));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    const QByteArray body = message.body.toUtf8();
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    curl_mimepart* pdf = curl_mime_addpart(mime.get());
    curl_mime_data(pdf, message.attachment.constData(), size_t(message.attachment.size()));
    curl_mime_type(pdf, "application/pdf");
    curl_mime_filename(pdf, message.attachmentName.toLatin1().constData());
    curl_mime_encoder(pdf, "base64");

    // The error buffer lives on this stack frame. It is unset again after the transfer, so the
    // handle keeps no pointer to it.
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The connection may take 20 seconds to open, and the whole message may take 300 seconds,
    // before the transfer fails with a timeout.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 300L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // StartTls and Tls both demand TLS for the whole session (CURLUSESSL_ALL). A server that does
    // not offer STARTTLS therefore fails with CURLE_USE_SSL_FAILED, which is counted as no
    // connection.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     m_settings.security == Security::None ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
    // Left unset, the system's authorities and no login: the settings stay the same for the
    // sender's life, so nothing set here needs undoing for the next message.
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    // An empty user means no login is attempted, and the password is only given together with a
    // user.
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());

    // The transfer runs on the same handle each time, so libcurl can reuse the connection left
    // open by the previous message.
    const CURLcode code = curl_easy_perform(curl);
    long reply = 0;
    // This is the last SMTP reply code, 0 when the server never answered. It separates a refusal
    // by the server from a failed connection below.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    // Nothing of this message stays with the handle, which keeps only the connection.
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);

    if (code == CURLE_OK)
        return {};
    // The library's detailed message is preferred. The generic text for the code is used only when
    // that buffer is empty.
    const QString words = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code)).trimmed();
    // The order of the checks matters. A refused login comes first. Any reply of 400 or more, such
    // as a 550 to the recipient, is a refusal even when the code is also in the connection list.
    // Only then are connection codes checked, and everything else is a refusal.
    if (code == CURLE_LOGIN_DENIED)
        return {SendFailure::LoginRefused,
                QStringLiteral("сервер не принял пользователя или пароль: ") + words};
    if (reply >= 400)
        return {SendFailure::Refused, QStringLiteral("сервер отклонил письмо: ") + words};
    if (isConnectionFailure(code))
        return {SendFailure::NoConnection, QStringLiteral("нет связи с сервером: ") + words};
    return {SendFailure::Refused, QStringLiteral("сервер отклонил письмо: ") + words};
}

} // namespace mailing
