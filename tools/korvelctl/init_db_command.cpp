#include "model/schema_installer.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "tools/korvelctl/commands.h"

#include <QTextStream>

namespace korvelctl {

int runInitDb(const QStringList& args) {
    ArgumentReader a(args, {}, {});
    if (!a.ok())
        return usageError(a.error());
    db::Session session(a.value(QStringLiteral("--database"), CommonOptions().database));
    session.open();
    const QStringList applied = model::SchemaInstaller(session).upgrade();
    QTextStream out(stdout);
    if (applied.isEmpty())
        out << "schema korvel is up to date\n";
    for (const QString& s : applied)
        out << "applied " << s << "\n";
    return 0;
}

} // namespace korvelctl
