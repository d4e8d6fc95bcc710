// The server pair of an office: its status, and the administrator's switch of the synchronous standby.
#include "platform/db/replication.h"

#include "platform/db/error.h"
#include "platform/db/session.h"

namespace db {

namespace {

// Returns one row: whether the server is a standby, its synchronous standby setting, and the
// seconds since the last replayed transaction (NULL when none has been replayed).
const QString kServerState =
    QStringLiteral("select pg_is_in_recovery(), current_setting('synchronous_standby_names'), "
                   "extract(epoch from now() - pg_last_xact_replay_timestamp())");

// The standbys streaming from this server. Their details need the right to see other roles'
// sessions (a superuser or pg_read_all_stats); without it they read as empty.
const QString kFollowers = QStringLiteral(
    "select coalesce(application_name, ''), coalesce(state, ''), coalesce(sync_state, ''), "
    "extract(epoch from replay_lag), "
    "case when pg_is_in_recovery() then null else pg_wal_lsn_diff(pg_current_wal_lsn(), replay_lsn) end "
    "from pg_catalog.pg_stat_replication order by application_name");

// The right to write the journal is checked before anything is changed, so the setting never
// changes without a journal row.
const QString kJournalWritable =
    QStringLiteral("select has_table_privilege('korvel.settings_journal', 'INSERT')");
// %L makes the server quote the value as a literal. ":names::text" becomes "$1::text" once the
// name is translated.
const QString kAlterStatement =
    QStringLiteral("select format('alter system set synchronous_standby_names = %L', :names::text)");
const QString kReload = QStringLiteral("select pg_reload_conf()");
const QString kJournal =
    QStringLiteral("insert into korvel.settings_journal (subject, item, old_value, new_value) "
                   "values ('standby', 'synchronous_standby_names', :old, :new)");
// Finds the newest journal row in which the standby names went from a non-empty value to empty,
// that is, the list in force before synchronous replication was switched off.
const QString kLastOff =
    QStringLiteral("select old_value from korvel.settings_journal where subject = 'standby' "
                   "and item = 'synchronous_standby_names' and new_value = '' and old_value <> '' "
                   "order by id desc limit 1");

} // namespace

// True as soon as any follower is streaming as sync or quorum. An empty list gives false.
bool ReplicationStatus::synchronousConnected() const {
    for (const Follower& f : followers)
        if (f.state == QLatin1String("streaming") &&
            (f.sync == QLatin1String("sync") || f.sync == QLatin1String("quorum")))
            return true;
    return false;
}

ReplicationStatus readReplicationStatus(Session& session) {
    ReplicationStatus s;
    // The host and port of the connection actually made, not the ones asked for.
    const ConnectionSettings where = session.connectedSettings();
    s.host = where.host;
    s.port = where.port;
    const Result state = session.read(kServerState);
    s.standby = state.value(0, 0).toBool();
    s.synchronousNames = state.value(0, 1).toString();
    // Replay age is kept only on a standby. On a primary it stays unset even if the server returns
    // a value.
    if (s.standby && !state.isNull(0, 2))
        s.replayAgeSeconds = state.value(0, 2).toDouble();
    const Result rows = session.read(kFollowers);
    for (int i = 0; i < rows.rowCount(); ++i) {
        ReplicationStatus::Follower f;
        f.name = rows.value(i, 0).toString();
        f.state = rows.value(i, 1).toString();
        f.sync = rows.value(i, 2).toString();
        // A NULL leaves the optional unset. The byte lag is always NULL on a standby, by the
        // query's own case.
        if (!rows.isNull(i, 3))
            f.lagSeconds = rows.value(i, 3).toDouble();
        if (!rows.isNull(i, 4))
            f.lagBytes = rows.value(i, 4).toLongLong();
        s.followers.append(f);
    }
    return s;
}

QString setSynchronousStandbys(Session& session, const QString& names) {
    if (!session.read(kJournalWritable).value(0, 0).toBool())
        throw Error(QStringLiteral("журнал настроек korvel.settings_journal не записывается под этой ролью: "
                                   "настройка не изменена (нужен суперпользователь сервера)"),
                    QStringLiteral("42501"));
    // The old value is read before the change, because the journal and the return value both need
    // it.
    const QString before = session.read(QStringLiteral("select current_setting('synchronous_standby_names')"))
                               .value(0, 0)
                               .toString();
    // ALTER SYSTEM takes no parameters: its text is made by the server's own quoting of the value.
    const QString alter =
        session.read(kAlterStatement, {{QStringLiteral("names"), names}}).value(0, 0).toString();
    session.execVerbatim(alter);
    // pg_reload_conf makes the server reread its configuration, which is where ALTER SYSTEM writes
    // the value.
    session.read(kReload);
    // The journal row is written last, so an ALTER or reload that throws leaves no row behind.
    session.exec(kJournal, {{QStringLiteral("old"), before}, {QStringLiteral("new"), names}});
    return before;
}

std::optional<QString> namesBeforeStandbyOff(Session& session) {
    const Result r = session.read(kLastOff);
    // No switch-off has been journalled yet.
    if (r.rowCount() == 0)
        return std::nullopt;
    return r.value(0, 0).toString();
}

} // namespace db
