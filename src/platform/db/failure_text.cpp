// What a database failure means to the person who meets it.
#include "platform/db/failure_text.h"

#include "platform/db/connection_settings.h"

#include <QFile>

namespace db {

FailureKind failureKind(const Error& error) {
    const QString& state = error.sqlState();
    if (state == QLatin1String("08001") || state == QLatin1String("08004") ||
        state == QLatin1String("28P01") || state == QLatin1String("28000") || state == QLatin1String("3D000"))
        return FailureKind::CannotConnect;
    if (error.isCommitInDoubt())
        return FailureKind::CommitInDoubt;
    if (error.isLockTimeout() || error.isCancelled())
        return FailureKind::Busy;
    // Class 08 and the server's own shutdown or termination of the session.
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return FailureKind::ConnectionLost;
    if (state == QLatin1String("3F000") ||
        (state == QLatin1String("42P01") && error.message().contains(QLatin1String("korvel."))))
        return FailureKind::NoRegister;
    // A right the role lacks: a read as much as a write.
    if (state == QLatin1String("42501"))
        return FailureKind::AccessDenied;
    // Integrity rules, a read-only server, conflicts with other sessions.
    if (state.startsWith(QLatin1String("23")) || state == QLatin1String("25006") ||
        state.startsWith(QLatin1String("40")) || state == QLatin1String("55P03") ||
        state == QLatin1String("P0001"))
        return FailureKind::WriteRefused;
    if (state.isEmpty())
        return FailureKind::Program;
    return FailureKind::ServerError;
}

namespace {

// A write sent to a server that only reads: a standby (or one being promoted), reached because the
// connection names it alone or names it first without asking for a server that writes.
QString readOnlyServerText(const Error& error) {
    return QStringLiteral("Сервер базы данных работает только на чтение: это резервный сервер, ничего не "
                          "записано. Работайте через основной сервер: укажите в службе korvel оба сервера "
                          "(host=основной,резервный) с target_session_attrs=read-write, чтобы программа сама "
                          "находила тот, что записывает; если основной сервер потерян, администратор "
                          "делает резервный основным (pg_ctl promote), и запись пойдёт на него.\n") +
           error.message();
}

} // namespace

QString failureText(const Error& error) {
    QString what;
    switch (failureKind(error)) {
    case FailureKind::CannotConnect:
        what = QStringLiteral("Не удалось подключиться к серверу базы данных");
        break;
    case FailureKind::ConnectionLost:
        // A read that broke wrote nothing; only a write may have been cut short.
        what =
            error.sqlState() == QLatin1String("08003")
                ? QStringLiteral("Связь с сервером базы данных потеряна при чтении; ничего не записывалось")
                : QStringLiteral(
                      "Связь с сервером базы данных потеряна; то, что записывалось, могло не сохраниться");
        break;
    case FailureKind::CommitInDoubt:
        what = QStringLiteral("Связь с сервером базы данных потеряна в момент записи; запись могла "
                              "сохраниться: проверьте, прежде чем повторять");
        break;
    case FailureKind::Busy:
        what = error.isLockTimeout() ? QStringLiteral("Запись сейчас изменяется на другом рабочем месте; "
                                                      "ничего не записано, повторите")
                                     : QStringLiteral("Запрос прерван; ничего не записано");
        break;
    case FailureKind::WriteRefused:
        if (error.sqlState() == QLatin1String("25006"))
            return readOnlyServerText(error);
        what = QStringLiteral("Сервер базы данных отказался записать изменения");
        break;
    case FailureKind::AccessDenied:
        what = QStringLiteral("Сервер базы данных отказал в доступе: у роли, под которой работает программа, "
                              "нет на это прав");
        break;
    case FailureKind::NoRegister:
        what = QStringLiteral("В базе данных нет реестра или его части; создайте или обновите его командой "
                              "korvelctl init-db");
        break;
    case FailureKind::ServerError:
        what = QStringLiteral("Ошибка сервера базы данных");
        break;
    case FailureKind::Program:
        return error.message();
    }
    return error.message().isEmpty() ? what : what + QStringLiteral(":\n") + error.message();
}

namespace {

// Where libpq tried: the settings, and where they leave a value to the service, the service's value
// (libpq reads the same file), else libpq's own default.
ConnectionSettings triedSettings(const ConnectionSettings& settings) {
    ConnectionSettings t = settings;
    if (!settings.service.isEmpty())
        for (const QString& path : serviceFilePaths()) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const std::optional<QHash<QString, QString>> service =
                parseService(f.readAll(), settings.service);
            if (!service)
                continue;
            if (t.host.isEmpty())
                t.host = service->value(QStringLiteral("host"), service->value(QStringLiteral("hostaddr")));
            if (t.port == 0)
                t.port = service->value(QStringLiteral("port")).toInt();
            if (t.user.isEmpty())
                t.user = service->value(QStringLiteral("user"));
            break;
        }
    if (t.host.isEmpty())
        t.host = qEnvironmentVariable("PGHOST", QStringLiteral("(сокет по умолчанию)"));
    if (t.port == 0)
        t.port = qEnvironmentVariableIsSet("PGPORT") ? qEnvironmentVariableIntValue("PGPORT") : 5432;
    if (t.user.isEmpty())
        t.user = qEnvironmentVariable("PGUSER", qEnvironmentVariable("USER"));
    return t;
}

} // namespace

QString connectionFailureText(const Error& error, const ConnectionSettings& given) {
    const ConnectionSettings settings = triedSettings(given);
    const QString where = QStringLiteral("Не удалось подключиться к базе данных «%1» на сервере %2:%3 "
                                         "(пользователь %4).")
                              .arg(settings.database, settings.host)
                              .arg(settings.port)
                              .arg(settings.user);
    const QString& state = error.sqlState();
    const QString text = error.message();
    QString check;
    // The server answers with a code once it is reached; libpq's own texts (no server at all)
    // come without one and in the client's language.
    if (state == QLatin1String("28P01") || state == QLatin1String("28000") ||
        text.contains(QLatin1String("password"), Qt::CaseInsensitive) ||
        text.contains(QStringLiteral("парол"), Qt::CaseInsensitive))
        check =
            QStringLiteral("Проверьте пароль пользователя %1 (или службу korvel в файле служб PostgreSQL).")
                .arg(settings.user);
    else if (state == QLatin1String("53300") ||
             text.contains(QLatin1String("too many"), Qt::CaseInsensitive) ||
             text.contains(QStringLiteral("слишком много")) ||
             text.contains(QLatin1String("connection slots are reserved")) ||
             text.contains(QStringLiteral("зарезервированы")))
        // The server runs: it has no connection left (max_connections, or a limit of the
        // database or of the user).
        check = QStringLiteral("Сервер работает, но все разрешённые подключения к нему заняты. Закройте "
                               "программу на рабочих местах, где она сейчас не нужна, и повторите попытку; "
                               "если так бывает часто, попросите администратора увеличить max_connections "
                               "сервера (или лимит подключений базы «%1» и пользователя %2).")
                    .arg(settings.database, settings.user);
    else if (state == QLatin1String("3D000") ||
             (text.contains(settings.database) && (text.contains(QLatin1String("does not exist")) ||
                                                   text.contains(QStringLiteral("не существует")))))
        check = QStringLiteral("Базы данных «%1» на сервере нет: создайте её (scripts/run.sh или korvelctl "
                               "init-db) или укажите другую в службе korvel.")
                    .arg(settings.database);
    else
        check = QStringLiteral("Проверьте, что сервер PostgreSQL запущен и принимает соединения на %1:%2, "
                               "и что сеть до него доступна.")
                    .arg(settings.host)
                    .arg(settings.port);
    return where + QLatin1Char('\n') + check + QStringLiteral("\n\n") + text;
}

QString noRegisterText(const QString& database) {
    return QStringLiteral("В базе данных «%1» ещё нет реестра (схемы korvel). Создайте его командой "
                          "korvelctl init-db.")
        .arg(database);
}

} // namespace db
