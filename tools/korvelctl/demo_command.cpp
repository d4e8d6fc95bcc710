// korvelctl demo: fills an empty database with the small demo register.
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "tools/korvelctl/commands.h"
#include "tools/sample_register/demo_register.h"

#include <QTextStream>

namespace korvelctl {

int runDemo(const QStringList& args) {
    ArgumentReader a(args, {}, {QStringLiteral("--if-empty")});
    if (!a.ok())
        return usageError(a.error());
    const QString database = a.value(QStringLiteral("--database"), CommonOptions().database);
    db::Session session(database);
    session.open();
    if (session.exec(QStringLiteral("select to_regclass('korvel.abonenti') is null")).scalar().toBool())
        return failure(QStringLiteral("database %1 has no schema korvel yet: run \"korvelctl init-db\" first")
                           .arg(database));
    if (session.exec(QStringLiteral("select exists (select 1 from korvel.abonenti)")).scalar().toBool()) {
        // The start-up script asks for the demo on every start: a register already there is kept.
        if (a.flag(QStringLiteral("--if-empty"))) {
            QTextStream(stdout) << "database " << database
                                << " already has subscribers: demo register not written\n";
            return 0;
        }
        return failure(
            QStringLiteral("database %1 already has subscribers; the demo register fills only an empty one")
                .arg(database));
    }
    const int n = sample::DemoRegister(session).fill();
    QTextStream(stdout) << "demo register written to " << database << ": " << n << " subscribers\n";
    return 0;
}

} // namespace korvelctl
