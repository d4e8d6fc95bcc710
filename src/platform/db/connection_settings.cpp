#include "platform/db/connection_settings.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace db {

namespace {

QByteArray quoteConnValue(const QString& v) {
    QByteArray s = v.toUtf8();
    s.replace('\\', "\\\\").replace('\'', "\\'");
    return '\'' + s + '\'';
}

} // namespace

ConnectionSettings::ConnectionSettings() {
    QFile file(serviceFilePath());
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("cannot read the service file %s: %s", qPrintable(file.fileName()),
                 qPrintable(file.errorString()));
        return;
    }
    if (const auto service = parseService(file.readAll(), kServiceName))
        applyService(*this, *service);
}

QByteArray ConnectionSettings::connectionString() const {
    return "dbname=" + quoteConnValue(database) + " host=" + quoteConnValue(host) +
           " port=" + QByteArray::number(port) + " user=" + quoteConnValue(user) +
           " password=" + quoteConnValue(password) + " client_encoding=UTF8" +
           " connect_timeout=" + QByteArray::number(connectTimeoutSeconds) +
           " sslmode=" + quoteConnValue(sslMode) + " application_name='korvel'";
}

QString serviceFilePath() {
    const QString named = qEnvironmentVariable("PGSERVICEFILE");
    return named.isEmpty() ? QDir::home().filePath(QStringLiteral(".pg_service.conf")) : named;
}

std::optional<QHash<QString, QString>> parseService(const QByteArray& text, const QString& name) {
    std::optional<QHash<QString, QString>> found;
    bool inside = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            if (found) // the section asked for has ended
                break;
            inside = line.mid(1, line.size() - 2).trimmed() == name;
            if (inside)
                found.emplace();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inside && eq > 0)
            found->insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return found;
}

void applyService(ConnectionSettings& settings, const QHash<QString, QString>& service) {
    const auto given = [&service](const char* key) { return service.value(QLatin1String(key)); };
    if (const QString v = given("host"); !v.isEmpty())
        settings.host = v;
    if (const QString v = given("port"); !v.isEmpty()) {
        bool ok = false;
        const int port = v.toInt(&ok);
        settings.port = ok && port >= 1 && port <= 65535 ? port : 0;
    }
    if (const QString v = given("dbname"); !v.isEmpty())
        settings.database = v;
    if (const QString v = given("user"); !v.isEmpty())
        settings.user = v;
    if (const QString v = given("password"); !v.isEmpty())
        settings.password = v;
}

} // namespace db
