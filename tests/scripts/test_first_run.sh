#!/usr/bin/env bash
# The first start on a machine whose PostgreSQL package made its own cluster and nobody used it
# (only postgres, template0 and template1; postgres without a password; local connections by peer,
# network ones by password): the scripts set it up without any flag and the register ends up in
# "my" on that cluster, fsync on. A cluster holding a database of its own, or whose postgres has a
# password, is left alone with the message. Stands in for the cluster on a port of its own.
set -uo pipefail
korvelctl=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
port=${KORVEL_FIRST_RUN_PORT:-5449}
[ "$port" != 5432 ] || { echo "refusing to use the machine's port 5432"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "needs root, to run the stand-in cluster as postgres"; exit 77; }
id postgres >/dev/null 2>&1 || { echo "no user postgres"; exit 77; }

# shellcheck source=scripts/db.sh
source "$root/scripts/db.sh"
bin=$(pg_bin) || { echo "no PostgreSQL server programs"; exit 77; }
pg_isready -q -h localhost -p "$port" && { echo "port $port is taken"; exit 77; }

work=$(mktemp -d)
data=$work/data
chown postgres: "$work"
stop() {
    runuser -u postgres -- "$bin/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1
    rm -rf "$work"
}
trap stop EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# As the distribution's package makes it: no password anywhere, peer for the local socket.
runuser -u postgres -- "$bin/initdb" -D "$data" -U postgres --auth-local=peer --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >/dev/null || fail "initdb"
runuser -u postgres -- "$bin/pg_ctl" -D "$data" -l "$work/server.log" -w -t 60 \
    -o "-p $port -k $work -c listen_addresses=localhost" start >/dev/null || fail "the cluster did not start"
as_server() { runuser -u postgres -- psql -X -q -tA -h "$work" -p "$port" -d postgres -c "$1"; }

# Nothing of the user's or the tests' may point the scripts elsewhere.
export HOME=$work PGSYSCONFDIR=$work KORVEL_DB_PORT=$port KORVEL_DB_SOCKET_DIR=$work KORVEL_DB_PRIVATE=1
unset PGSERVICEFILE PGSERVICE PGHOST PGPORT PGUSER PGPASSWORD PGDATABASE

first_run() { (ensure_user_server 0) 2>&1; }

# In use: a database of its own, then a password of its own. Left alone, with the message.
as_server "create database accounts" >/dev/null
said=$(first_run) && fail "a cluster with another database was set up: $said"
grep -q "scripts/run.sh --set-password" <<<"$said" || fail "no advice: $said"
[ "$(as_server "select rolpassword is null from pg_authid where rolname = 'postgres'")" = t ] ||
    fail "postgres was given a password"
as_server "drop database accounts" >/dev/null
as_server "alter user postgres password 'theirs'" >/dev/null
said=$(first_run) && fail "a cluster whose postgres has a password was set up: $said"
PGPASSWORD=6093 psql -X -q -h localhost -p "$port" -U postgres -d postgres -c 'select 1' >/dev/null 2>&1 &&
    fail "the password of postgres was changed"
as_server "alter user postgres password null" >/dev/null

# Untouched: set up with no flag, then the register as run.sh makes it.
said=$(first_run) || fail "the untouched cluster was not set up: $said"
grep -q "nobody has used yet" <<<"$said" || fail "not said: $said"
export PGHOST=localhost PGPORT=$port PGUSER=postgres PGPASSWORD=6093
ensure_database my >/dev/null || fail "database my"
printf '[korvel]\nhost=localhost\nport=%s\n' "$port" >"$work/pg_service.conf"
PGSERVICEFILE=$work/pg_service.conf "$korvelctl" init-db --database my >/dev/null || fail "init-db"
PGSERVICEFILE=$work/pg_service.conf "$korvelctl" demo --if-empty --database my >/dev/null || fail "demo"
[ "$(psql -X -tA -d my -c "select count(*) > 0 from korvel.abonenti")" = t ] || fail "no register in my"
[ "$(psql -X -tA -d my -c "show fsync")" = on ] || fail "fsync is not on"
# A second start finds the register as it left it.
said=$(first_run) || fail "the second start refused the cluster: $said"
echo "ok"
