// Before a command works on the register: a register made by another set-up, or one whose schema
// is older or newer than the program's, is refused with what to do about it.
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "setup/register_origin.h"
#include "setup/schema_version_check.h"
#include "tools/korvelctl/commands.h"

namespace korvelctl {

std::optional<int> refuseUnfitRegister(const QStringList& args, bool waitsForServer) {
    QString database = CommonOptions().database;
    const qsizetype at = args.indexOf(QStringLiteral("--database"));
    if (at >= 0 && at + 1 < args.size())
        database = args[at + 1];
    db::Session session(database);
    try {
        session.open();
    } catch (const db::Error& e) {
        // A wrong bound is the command's to say, as is a server that refuses for another reason.
        const qsizetype wait = args.indexOf(kReconnectWaitOption);
        QString wrongWait;
        std::optional<int> bound;
        if (waitsForServer && wait < 0)
            bound = reconnectWaitSeconds(QString(), &wrongWait);
        else if (waitsForServer && wait + 1 < args.size())
            bound = reconnectWaitSeconds(args[wait + 1], &wrongWait);
        if (!bound || !lostServer(e))
            return std::nullopt;
        if (!waitForServer(session, *bound, e))
            return failure(e.message());
    }
    if (setup::RegisterOrigin::of(session) == setup::RegisterOrigin::Kind::Foreign)
        return failure(
            setup::RegisterOrigin::foreignText(database, setup::RegisterOrigin::foreignSchemas(session)));
    const QString refusal = setup::SchemaVersionCheck::refusal(session, database);
    if (!refusal.isEmpty())
        return failure(refusal);
    return std::nullopt;
}

} // namespace korvelctl
