// The mail settings in dat.ini and the password file.
#include "mailing/core/mail_settings.h"

#include "platform/settings/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailing {

namespace {

// Every key read and written below lives in this one section of dat.ini, so readMailSettings and
// writeMailSettings have to keep using the same name.
const QString kSection = QStringLiteral("Mail");

// The body is kept on one line: a line break as "\n", a backslash as "\\".
QString escapeLines(const QString& text) {
    QString out;
    // A backslash is doubled before anything else, so that unescapeLines can tell a real backslash
    // followed by n from a line break. A carriage return is dropped instead of escaped, so a body
    // with CRLF line ends comes back with bare line feeds.
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c != QLatin1Char('\r'))
            out += c;
    }
    return out;
}

// Reverses escapeLines: a backslash takes the character after it, which becomes a line feed when
// it is n and stays itself otherwise. For example, the stored characters a, backslash, backslash,
// n give a, a backslash and n, not a line break. A backslash as the last character has nothing
// after it and is kept as it is.
QString unescapeLines(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            out += text[i + 1] == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : text[i + 1];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads errno, so it must be called straight after the call that failed and before close or unlink
// can change errno. writePassword takes the reason first for this reason.
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString securityName(Security security) {
    switch (security) {
    case Security::None:
        return QStringLiteral("none");
    case Security::StartTls:
        return QStringLiteral("starttls");
    case Security::Tls:
        return QStringLiteral("tls");
    }
    return QString();
}

// Compares the trimmed text with each name, ignoring case, so " TLS " gives Security::Tls. When
// nothing matches, *security is left as it was, and readMailSettings relies on that to keep its
// default.
bool parseSecurity(const QString& text, Security* security) {
    for (const Security s : {Security::None, Security::StartTls, Security::Tls})
        if (text.trimmed().compare(securityName(s), Qt::CaseInsensitive) == 0) {
            *security = s;
            return true;
        }
    return false;
}

QString MailSettings::defaultSubject() {
    return QStringLiteral("Квитанция на оплату домофона, лицевой счёт [id_abonenta]");
}

QString MailSettings::defaultBody() {
    return QStringLiteral("Здравствуйте!\n\nВо вложении квитанция на оплату обслуживания домофона за [mesy]\n"
                          "по лицевому счёту [id_abonenta].\nК оплате: [kopl] руб.\n");
}

// Checks in a fixed order and returns only the first problem. For example, settings with no host
// and port 0 report only the missing server.
QString MailSettings::problem() const {
    if (host.trimmed().isEmpty())
        return QStringLiteral("Не указан сервер почты");
    if (port < 1 || port > 65535)
        return QStringLiteral("Неверный порт сервера почты");
    if (fromAddress.trimmed().isEmpty())
        return QStringLiteral("Не указан адрес отправителя");
    return QString();
}

// A missing Security key reads as the name of the struct's default, StartTls, and an unknown name
// leaves that default in place. A missing Port falls back to 25.
MailSettings readMailSettings(const settings::IniFile& ini) {
    MailSettings m;
    m.host = ini.readString(kSection, QStringLiteral("Server"));
    m.port = ini.readInteger(kSection, QStringLiteral("Port"), 25);
    parseSecurity(ini.readString(kSection, QStringLiteral("Security"), securityName(m.security)),
                  &m.security);
    m.user = ini.readString(kSection, QStringLiteral("User"));
    m.fromAddress = ini.readString(kSection, QStringLiteral("FromAddress"));
    m.fromName = ini.readString(kSection, QStringLiteral("FromName"));
    m.subject = ini.readString(kSection, QStringLiteral("Subject"), MailSettings::defaultSubject());
    // valueExists tells an absent Body apart from a Body saved empty. The first gets the default
    // text; the second stays empty.
    m.body = ini.valueExists(kSection, QStringLiteral("Body"))
                 ? unescapeLines(ini.readString(kSection, QStringLiteral("Body")))
                 : MailSettings::defaultBody();
    m.caFile = ini.readString(kSection, QStringLiteral("CaFile"));
    return m;
}

void writeMailSettings(settings::IniFile& ini, const MailSettings& m) {
    // The subject is kept on one line, so its line breaks become blanks instead of being escaped
    // like the body's.
    QString subject = m.subject;
    subject.replace(QLatin1Char('\n'), QLatin1Char(' '));
    ini.writeValues(kSection,
                    {{QStringLiteral("Server"), m.host.trimmed()},
                     {QStringLiteral("Port"), QString::number(m.port)},
                     {QStringLiteral("Security"), securityName(m.security)},
                     {QStringLiteral("User"), m.user},
                     {QStringLiteral("FromAddress"), m.fromAddress.trimmed()},
                     {QStringLiteral("FromName"), m.fromName},
                     {QStringLiteral("Subject"), subject},
                     {QStringLiteral("Body"), escapeLines(m.body)},
                     {QStringLiteral("CaFile"), m.caFile}},
                    true);
}

QString fillPlaceholders(const QString& text, const QString& period, qint64 account, const QString& amount) {
    QString out = text;
    out.replace(QStringLiteral("[mesy]"), period);
    out.replace(QStringLiteral("[id_abonenta]"), QString::number(account));
    out.replace(QStringLiteral("[kopl]"), amount);
    return out;
}

QString passwordFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/korvel/smtp-password");
}

// lstat does not follow a symbolic link, so a link in place of the file fails the regular-file
// test. A missing file (ENOENT) is not an error: empty is returned and error is left untouched.
QString readPassword(const QString& path, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT && error)
            *error = QStringLiteral("%1: %2").arg(path, systemError());
        return QString();
    }
    // The file must be regular, owned by the effective user, and carry no group or other
    // permission bits. For example, mode 0640 is refused because 0640 & 077 is 040.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        if (error)
            *error = QStringLiteral("Файл пароля %1 должен быть обычным файлом владельца с правами 0600")
                         .arg(path);
        return QString();
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return QString();
    }
    // At most 4096 bytes are read. Trailing line feeds and carriage returns, such as an editor
    // leaves, are stripped so they never become part of the password.
    QByteArray bytes = f.read(4096);
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

bool writePassword(const QString& path, const QString& password, QString* error) {
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    };
    // An empty password means there is none: the file is removed, and a file that is already
    // absent counts as success.
    if (password.isEmpty()) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return fail(QStringLiteral("не удалось удалить файл"));
        return true;
    }
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("не удалось создать папку"));
    // The password is written to path.new first. A leftover from an earlier interrupted write is
    // unlinked so that O_EXCL can create the file afresh, and mode 0600 is set when the file is
    // created.
    const QByteArray temp = QFile::encodeName(path + QStringLiteral(".new"));
    ::unlink(temp.constData());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(systemError());
    const QByteArray bytes = password.toUtf8();
    qsizetype written = 0;
    // write may store fewer bytes than asked, hence the loop. EINTR is retried; any other error,
    // or a write of zero bytes, removes the partial file and fails.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString reason = systemError();
            ::close(fd);
            ::unlink(temp.constData());
            return fail(reason);
        }
        written += n;
    }
    // fsync comes before rename, so the new content is on disk before it takes the old file's
    // name.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const QString reason = systemError();
        ::unlink(temp.constData());
        return fail(reason);
    }
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const QString reason = systemError();
        ::unlink(temp.constData());
        return fail(reason);
    }
    return true;
}

} // namespace mailing
