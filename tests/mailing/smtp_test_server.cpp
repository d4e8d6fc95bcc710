// The local SMTP server of the mailing tests.
#include "tests/mailing/smtp_test_server.h"

#include "tests/platform/report/pdf_tools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace mailtest {

// Starts the Python server and blocks until it reports its port. On any failure it sets m_error
// and returns with m_port still 0, so callers check error() before they use port() or settings().
SmtpTestServer::SmtpTestServer(const ServerOptions& options) : m_options(options) {
    const QString dir = m_dir.path();
    QStringList args{QStringLiteral(KORVEL_SMTP_SERVER), QStringLiteral("--dir"),
                     dir + QStringLiteral("/mail"), QStringLiteral("--security"),
                     mailing::securityName(options.security)};
    // The mail directory must exist before the server starts, because received() and arrived()
    // read the numbered files the server writes there.
    QDir(dir).mkpath(QStringLiteral("mail"));
    if (options.security != mailing::Security::None) {
        // A certificate for 127.0.0.1, made for this server alone.
        QProcess openssl;
        // The key and certificate go into the temporary directory. settings() later points caFile
        // at the same cert.pem, so a client trusts this server's certificate and no other.
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                       "-keyout", dir + "/key.pem", "-out", dir + "/cert.pem"});
        // The wait is up to 60 s. A timeout or a nonzero exit ends construction with openssl's
        // stderr as the error.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            m_error = QStringLiteral("openssl: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
            return;
        }
        args << QStringLiteral("--cert") << dir + QStringLiteral("/cert.pem") << QStringLiteral("--key")
             << dir + QStringLiteral("/key.pem");
    }
    // The password is passed only together with a user, so a password without a user never reaches
    // the server.
    if (!options.user.isEmpty())
        args << QStringLiteral("--user") << options.user << QStringLiteral("--password") << options.password;
    for (const QString& r : options.refuse)
        args << QStringLiteral("--refuse") << r;
    // With hold, the server is given the path of the release file that release() creates.
    if (options.hold)
        args << QStringLiteral("--hold") << dir + QStringLiteral("/release");
    if (options.dieAt > 0)
        args << QStringLiteral("--die-at") << QString::number(options.dieAt);
    // Debian's Python, which has aiosmtpd; a python3 earlier on PATH may not.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    // Reads stdout until a whole line has come, or until 30 s pass with no output. The line must
    // begin with "ready "; for example "ready 40123\n" gives port 40123 once the six-character
    // prefix is cut and the rest trimmed.
    QByteArray line;
    while (!line.contains('\n') && m_process.waitForReadyRead(30000))
        line += m_process.readAllStandardOutput();
    if (!line.startsWith("ready ")) {
        m_error = QStringLiteral("the SMTP server did not start: ") +
                  QString::fromLocal8Bit(line + m_process.readAllStandardError());
        return;
    }
    m_port = line.mid(6).trimmed().toInt();
}

SmtpTestServer::~SmtpTestServer() {
    // If the process is still running, its stdin is closed and it gets 10 s to end. Only then is
    // it killed, with up to 5 more seconds to finish.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

// Uses the same host, port, security and login the server was started with. caFile is set only for
// the TLS forms, because only those have a certificate.
mailing::MailSettings SmtpTestServer::settings() const {
    mailing::MailSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = m_port;
    s.security = m_options.security;
    s.user = m_options.user;
    s.password = m_options.password;
    s.fromAddress = QStringLiteral("kassa@domofon.example");
    s.fromName = QStringLiteral("ООО «Домофон-Сервис»");
    s.subject = mailing::MailSettings::defaultSubject();
    s.body = mailing::MailSettings::defaultBody();
    if (m_options.security != mailing::Security::None)
        s.caFile = m_dir.filePath(QStringLiteral("cert.pem"));
    return s;
}

// Gives the same host, port, security and sender as settings(), in korvelctl's option form.
QStringList SmtpTestServer::korvelctlArguments() const {
    QStringList args{QStringLiteral("--smtp"),          QStringLiteral("127.0.0.1:%1").arg(m_port),
                     QStringLiteral("--smtp-security"), mailing::securityName(m_options.security),
                     QStringLiteral("--from"),          QStringLiteral("kassa@domofon.example")};
    if (!m_options.user.isEmpty())
        args << QStringLiteral("--smtp-user") << m_options.user;
    return args;
}

QList<Received> SmtpTestServer::received() const {
    QList<Received> out;
    const QString dir = m_dir.filePath(QStringLiteral("mail"));
    // Reads 1.json, 2.json and so on, and stops at the first number with no JSON file, so a gap
    // ends the list. A missing .eml leaves raw empty, and a message with no attachments leaves pdf
    // empty.
    for (int n = 1;; ++n) {
        QFile json(QStringLiteral("%1/%2.json").arg(dir).arg(n));
        if (!json.open(QIODevice::ReadOnly))
            break;
        Received r;
        r.info = QJsonDocument::fromJson(json.readAll()).object();
        QFile raw(QStringLiteral("%1/%2.eml").arg(dir).arg(n));
        if (raw.open(QIODevice::ReadOnly))
            r.raw = raw.readAll();
        const QJsonArray attachments = r.info.value(QStringLiteral("attachments")).toArray();
        if (!attachments.isEmpty())
            r.pdf = attachments.first().toObject().value(QStringLiteral("file")).toString();
        out << r;
    }
    return out;
}

int SmtpTestServer::arrived() const {
    // Counts the *.arrived marker files in the mail directory, whether or not the message was
    // answered.
    return int(QDir(m_dir.filePath(QStringLiteral("mail"))).entryList({QStringLiteral("*.arrived")}).size());
}

void SmtpTestServer::release() {
    // Creating the empty release file is the signal the held server waits for. Nothing is written
    // into it.
    QFile f(m_dir.filePath(QStringLiteral("release")));
    f.open(QIODevice::WriteOnly);
}

bool SmtpTestServer::waitForEnd(int ms) {
    // Returns true at once if the process has already ended; otherwise it waits up to ms for it to
    // finish.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms);
}

QString qrText(const QString& pdf) {
    // Returns what follows the eight-character "QR-Code:" prefix of the first such code on page 1.
    for (const QString& code : pdftools::decodePage(pdf, 1))
        if (code.startsWith(QStringLiteral("QR-Code:")))
            return code.mid(8);
    return QString();
}

} // namespace mailtest
