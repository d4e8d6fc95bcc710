/*
 * Builds the libpq connection settings of the workstation. The constructor looks for the section
 * kServiceName first in the user's service file, then in the system's, and applies the first one
 * found. applyService() clears the fields the service gives, and connectionString() writes a
 * keyword only for a field that is set, so libpq takes the service's values for those fields.
 * Quoting follows libpq's conninfo syntax.
 */
#include "platform/db/connection_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#ifndef KORVEL_PG_SYSCONFDIR
// The system directory when the build names none; PGSYSCONFDIR still overrides it when the program
// runs.
#define KORVEL_PG_SYSCONFDIR "/etc/postgresql-common"
#endif

namespace db {

namespace {

// A service file is a few lines; anything larger (or not a regular file) is not read.
constexpr qint64 kServiceFileLimit = 1024 * 1024;

// Example: a\b'c becomes 'a\\b\'c' in the conninfo string.
QByteArray quoteConnValue(const QString& v) {
    QByteArray s = v.toUtf8();
    s.replace('\\', "\\\\").replace('\'', "\\'");
    return '\'' + s + '\'';
}

// Gives nullopt when the file is missing, irregular, too large, unreadable, or lacks the section,
// and the caller then tries the next path. read() is capped again in case the file grew after the
// size check.
std::optional<QHash<QString, QString>> serviceIn(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kServiceFileLimit)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("cannot read the service file %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return std::nullopt;
    }
    return parseService(file.read(kServiceFileLimit), kServiceName);
}

} // namespace

ConnectionSettings::ConnectionSettings() {
    // libpq refuses a service outright when PGSERVICEFILE names a file that is not there, rather
    // than read the system's file: then there is no service to hand over.
    const QString named = qEnvironmentVariable("PGSERVICEFILE");
    if (!named.isEmpty() && !QFileInfo::exists(named))
        return;
    // The first path that holds the section wins. Without one, the fields keep the values they
    // were constructed with.
    for (const QString& path : serviceFilePaths()) {
        if (const auto service = serviceIn(path)) {
            applyService(*this, *service);
            return;
        }
    }
}

QByteArray ConnectionSettings::connectionString() const {
    QByteArray s;
    if (!service.isEmpty())
        s += "service=" + quoteConnValue(service) + ' ';
    // dbname is always written, even when empty. Empty and zero fields are left out, except for
    // dbname.
    s += "dbname=" + quoteConnValue(database);
    if (!host.isEmpty())
        s += " host=" + quoteConnValue(host);
    if (port != 0)
        s += " port=" + QByteArray::number(port);
    if (!user.isEmpty())
        s += " user=" + quoteConnValue(user);
    if (!password.isEmpty())
        s += " password=" + quoteConnValue(password);
    if (connectTimeoutSeconds > 0)
        s += " connect_timeout=" + QByteArray::number(connectTimeoutSeconds);
    if (!sslMode.isEmpty())
        s += " sslmode=" + quoteConnValue(sslMode);
    // The client encoding and application name are fixed and always end the string.
    return s + " client_encoding=UTF8 application_name='korvel'";
}

QStringList serviceFilePaths() {
    const QString named = qEnvironmentVariable("PGSERVICEFILE");
    const QString sysconf = qEnvironmentVariable("PGSYSCONFDIR", QStringLiteral(KORVEL_PG_SYSCONFDIR));
    // The user's file comes first and the system's second; serviceFilePath() gives the user's one.
    return {named.isEmpty() ? QDir::home().filePath(QStringLiteral(".pg_service.conf")) : named,
            sysconf + QStringLiteral("/pg_service.conf")};
}

QString serviceFilePath() {
    return serviceFilePaths().constFirst();
}

std::optional<QHash<QString, QString>> parseService(const QByteArray& text, const QString& name) {
    std::optional<QHash<QString, QString>> found;
    bool inside = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A later section with the same name is never read: the first match ends the search.
            if (found) // the section asked for has ended
                break;
            // As libpq reads it: the name exactly, no blanks inside the brackets.
            inside = line.mid(1, line.size() - 2) == name;
            if (inside)
                found.emplace();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without '=', or starting with it, are ignored. A repeated key keeps its last
        // value. A section that holds no keys still counts as found and gives an empty hash.
        if (inside && eq > 0)
            found->insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return found;
}

void applyService(ConnectionSettings& settings, const QHash<QString, QString>& service) {
    const auto given = [&service](const char* key) { return !service.value(QLatin1String(key)).isEmpty(); };
    settings.service = kServiceName;
    if (given("host") || given("hostaddr"))
        settings.host.clear();
    if (given("port"))
        settings.port = 0;
    if (given("user"))
        settings.user.clear();
    if (given("connect_timeout"))
        settings.connectTimeoutSeconds = 0;
    if (given("sslmode"))
        settings.sslMode.clear();
    settings.password.clear(); // libpq's to choose: the service's, PGPASSWORD or ~/.pgpass
    // dbname is copied rather than cleared because connectionString() always writes it, so an
    // empty value would hide the service's dbname.
    if (given("dbname"))
        settings.database = service.value(QStringLiteral("dbname"));
}

} // namespace db
