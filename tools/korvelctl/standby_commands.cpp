// korvelctl status and korvelctl standby: the server pair of the office, seen and switched.
#include "platform/db/failure_text.h"
#include "platform/db/replication.h"
#include "platform/db/session.h"
#include "tools/korvelctl/commands.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>
#include <algorithm>

namespace korvelctl {

namespace {

// Seconds with one decimal and bytes of log behind, joined by a comma; "нет данных" when the
// server gives neither.
QString lagText(const db::ReplicationStatus::Follower& f) {
    QStringList parts;
    if (f.lagSeconds)
        parts << QStringLiteral("%1 с").arg(*f.lagSeconds, 0, 'f', 1);
    if (f.lagBytes)
        parts << QStringLiteral("%1 байт журнала").arg(*f.lagBytes);
    return parts.isEmpty() ? QStringLiteral("нет данных") : parts.join(QStringLiteral(", "));
}

} // namespace

// Exits with 0 when all is well. It exits with kStatusOnStandby, kStatusUnprotected or
// kStatusCommitsWait for those states, and through failure when the server cannot be reached or
// the standbys' state is hidden.
int runStatus(const QStringList& args) {
    const ArgumentReader a(args, {}, {});
    if (!a.ok())
        return usageError(a.error());
    db::Session session(a.value(QStringLiteral("--database"), CommonOptions().database));
    QTextStream out(stdout);
    try {
        session.open();
    } catch (const db::Error& e) {
        // Printed and flushed before the failure text, so the state line comes first.
        out << "сервер: недоступен\n";
        out.flush();
        return failure(db::connectionFailureText(e, session.settings()));
    }
    const db::ReplicationStatus s = db::readReplicationStatus(session);
    out << "сервер: " << s.host << ":" << s.port << " — "
        << (s.standby ? QStringLiteral("резервный (только чтение)") : QStringLiteral("основной (записывает)"))
        << "\n";
    // A standby reports only how long ago it replayed its last transaction; the synchronous
    // settings are not examined there.
    if (s.standby) {
        out << "последняя полученная транзакция: "
            << (s.replayAgeSeconds ? QStringLiteral("%1 с назад").arg(*s.replayAgeSeconds, 0, 'f', 1)
                                   : QStringLiteral("нет данных"))
            << "\n"
            << "состояние: подключение попало на резервный сервер; записывать можно только на основной "
               "(служба korvel с обоими серверами и target_session_attrs=read-write)\n";
        return kStatusOnStandby;
    }
    out << "синхронные резервные (synchronous_standby_names): "
        << (s.synchronousNames.isEmpty() ? QStringLiteral("нет") : s.synchronousNames) << "\n";
    if (s.followers.isEmpty())
        out << "резервный: не подключён\n";
    for (const auto& f : s.followers)
        out << "резервный: " << (f.name.isEmpty() ? QStringLiteral("(имя не видно этой роли)") : f.name)
            << " — " << (f.state.isEmpty() ? QStringLiteral("?") : f.state) << ", "
            << (f.sync == QLatin1String("sync") || f.sync == QLatin1String("quorum")
                    ? QStringLiteral("синхронный")
                    : QStringLiteral("асинхронный"))
            << (f.sync.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(f.sync)) << ", отставание "
            << lagText(f) << "\n";
    // A role without the right to see other roles' sessions sees the standbys' connections but
    // none of their details: nothing can be said of them then.
    if (!s.followers.isEmpty() && std::all_of(s.followers.cbegin(), s.followers.cend(),
                                              [](const auto& f) { return f.state.isEmpty(); })) {
        // Flushed so that the listed standbys come out before the failure message.
        out.flush();
        return failure(QStringLiteral("состояние резервных серверов не видно этой роли: запустите korvelctl "
                                      "status от суперпользователя или роли из pg_read_all_stats"));
    }
    // No synchronous names are judged first, so kStatusCommitsWait is given only when names are
    // set and none of them is connected.
    if (s.synchronousNames.isEmpty()) {
        out << "состояние: записи не ждут резервный сервер; при потере основного сервера подтверждённые "
               "платежи могут пропасть (korvelctl standby on включает ожидание)\n";
        return kStatusUnprotected;
    }
    if (!s.synchronousConnected()) {
        out << "состояние: синхронный резервный сервер не подключён — каждая запись ждёт его; верните его "
               "или разрешите работу без него: korvelctl standby off\n";
        return kStatusCommitsWait;
    }
    out << "состояние: в порядке\n";
    return 0;
}

int runStandby(const QStringList& args) {
    QStringList options = args;
    QString action;
    // The action is taken only from a first argument that does not start with "--"; otherwise it
    // stays empty and is refused as neither off nor on.
    if (!options.isEmpty() && !options.first().startsWith(QLatin1String("--")))
        action = options.takeFirst();
    const QString namesOption = QStringLiteral("--names");
    const ArgumentReader a(options, {namesOption}, {});
    if (!a.ok())
        return usageError(a.error());
    if (action != QLatin1String("off") && action != QLatin1String("on"))
        return usageError(QStringLiteral("standby needs off or on"));
    if (action == QLatin1String("off") && !a.value(namesOption).isEmpty())
        return usageError(QStringLiteral("--names goes with standby on"));
    db::Session session(a.value(QStringLiteral("--database"), CommonOptions().database));
    session.open();
    QString names;
    if (action == QLatin1String("on")) {
        names = a.value(namesOption).trimmed();
        // "on" without --names restores the names in force before the last "standby off", or "*"
        // when none are known.
        if (names.isEmpty())
            names = db::namesBeforeStandbyOff(session).value_or(QStringLiteral("*"));
    }
    // "off" sets an empty list. The value returned is the one in force before, printed at the end.
    const QString before = db::setSynchronousStandbys(session, names);
    // The server reads its configuration again in the background; every new connection sees the
    // change once it has.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Each check uses a new connection with the same settings, since only new connections are
        // sure to see the reloaded value. The check is an exact string comparison with names.
        db::Session fresh(session.connectedSettings());
        fresh.open();
        if (fresh.read(QStringLiteral("select current_setting('synchronous_standby_names')"))
                .value(0, 0)
                .toString() == names)
            break;
        // Polled every 100 ms until about 10 s have passed since the change was sent.
        if (waited.elapsed() > 10000)
            return failure(QStringLiteral("сервер не применил изменение за 10 с; проверьте его журнал"));
        QThread::msleep(100);
    }
    QTextStream(stdout) << "synchronous_standby_names: '" << before << "' -> '" << names << "'\n"
                        << (names.isEmpty()
                                ? QStringLiteral(
                                      "записи больше не ждут резервный сервер (ожидавшие отпущены)")
                                : QStringLiteral("записи снова ждут подтверждения резервного сервера"))
                        << "\n";
    return 0;
}

} // namespace korvelctl
