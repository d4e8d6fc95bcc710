// Waiting for a server that went away, for the batch commands.
#include "platform/db/failure_text.h"
#include "platform/db/session.h"
#include "platform/settings/app_paths.h"
#include "platform/settings/workstation_settings.h"
#include "tools/korvelctl/commands.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>
#include <algorithm>

namespace korvelctl {

bool lostServer(const db::Error& error) {
    const db::FailureKind kind = db::failureKind(error);
    return kind == db::FailureKind::CannotConnect || kind == db::FailureKind::ConnectionLost;
}

std::optional<int> reconnectWaitSeconds(const ArgumentReader& a, QString* problem) {
    return reconnectWaitSeconds(a.value(kReconnectWaitOption), problem);
}

std::optional<int> reconnectWaitSeconds(const QString& value, QString* problem) {
    if (value.isEmpty())
        return settings::WorkstationSettings(settings::AppPaths::forThisProgram().iniPath())
            .reconnectWaitSeconds();
    bool ok = false;
    const int seconds = value.toInt(&ok);
    if (!ok || seconds < 0) {
        *problem = QStringLiteral("%1 takes a number of seconds, 0 for no waiting").arg(kReconnectWaitOption);
        return std::nullopt;
    }
    return seconds;
}

bool waitForServer(db::Session& session, int boundSeconds, const db::Error& why) {
    if (boundSeconds <= 0)
        return false;
    QTextStream err(stderr);
    err << "нет связи с сервером (" << why.message().section(QLatin1Char('\n'), 0, 0) << "); жду его до "
        << boundSeconds << " с\n";
    err.flush();
    QElapsedTimer waited;
    waited.start();
    // Reconnecting at once, then less and less often: a restart takes seconds, a promotion of the
    // standby some more, and a server that stays away is not asked ten times a second.
    int pauseMs = 250;
    for (;;) {
        try {
            session.open();
            err << "связь с сервером восстановлена через "
                << QString::number(waited.elapsed() / 1000.0, 'f', 1) << " с\n";
            err.flush();
            return true;
        } catch (const db::Error&) {
            // Not back yet: tried again after the pause, within the bound.
        }
        const qint64 left = qint64(boundSeconds) * 1000 - waited.elapsed();
        if (left <= 0)
            break;
        QThread::msleep(ulong(std::min<qint64>(pauseMs, left)));
        pauseMs = std::min(pauseMs * 2, 4000);
    }
    err << "сервер не вернулся за " << boundSeconds << " с\n";
    err.flush();
    return false;
}

} // namespace korvelctl
