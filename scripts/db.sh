#!/usr/bin/env bash
# Makes sure a PostgreSQL server answers on localhost:5432 for postgres/6093. When none does,
# creates a private cluster in .pgdata of the project (outside it when the server's user
# cannot reach the project folder) and starts it. Sourced by run.sh and test.sh.
set -euo pipefail

KORVEL_ROOT=${KORVEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export PGHOST=localhost PGPORT=5432 PGUSER=postgres PGPASSWORD=6093

pg_bin() {
    local dir
    dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    [ -n "$dir" ] || { echo "db: PostgreSQL server programs not found" >&2; return 1; }
    echo "$dir"
}

server_answers() { psql -X -q -d postgres -c 'select 1' >/dev/null 2>&1; }

# Runs a command as the server's own user when we are root (initdb refuses root).
as_pg() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

start_private_cluster() {
    local bin data log
    bin=$(pg_bin)
    data="$KORVEL_ROOT/.pgdata"
    if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$KORVEL_ROOT"; then
        data="/var/lib/postgresql/korvel-$(echo -n "$KORVEL_ROOT" | md5sum | cut -c1-12)"
    fi
    log="$data.log"
    if [ ! -s "$data/PG_VERSION" ]; then
        echo "db: creating a private database cluster in $data"
        mkdir -p "$data"
        local pwfile
        pwfile=$(mktemp)
        echo 6093 >"$pwfile"
        if [ "$(id -u)" -eq 0 ]; then chown postgres "$data" "$pwfile"; fi
        chmod 700 "$data"
        local locale=C.UTF-8
        locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$' && locale=ru_RU.UTF-8
        as_pg "$bin/initdb" -D "$data" -U postgres --pwfile="$pwfile" --auth=scram-sha-256 \
            -E UTF8 --locale="$locale" >/dev/null
        rm -f "$pwfile"
    fi
    if [ "$(id -u)" -eq 0 ]; then touch "$log" && chown postgres "$log"; fi
    echo "db: starting the private cluster (log: $log)"
    as_pg "$bin/pg_ctl" -D "$data" -l "$log" -w -t 60 \
        -o "-p 5432 -c listen_addresses=localhost -k $data -c max_connections=200 -c fsync=off" start >/dev/null
}

ensure_server() {
    if server_answers; then
        return 0
    fi
    if pg_isready -q -h localhost -p 5432; then
        # A server of the machine (such as Debian's own cluster) that does not know the
        # password yet: as root, give it through the server's local socket.
        if [ "$(id -u)" -eq 0 ] && runuser -u postgres -- env -u PGHOST psql -X -q -p 5432 -d postgres \
            -c "alter user postgres password '6093'" >/dev/null 2>&1 && server_answers; then
            echo "db: set the password of postgres on the running server"
            return 0
        fi
        echo "db: a server answers on localhost:5432 but refuses postgres/6093" >&2
        return 1
    fi
    start_private_cluster
    for _ in $(seq 1 30); do
        server_answers && return 0
        sleep 0.5
    done
    echo "db: the database server did not start" >&2
    return 1
}

ensure_database() { # name
    local name=$1
    if [ "$(psql -X -tA -d postgres -c "select 1 from pg_database where datname = '$name'")" != 1 ]; then
        echo "db: creating database $name"
        psql -X -q -d postgres -c "create database \"$name\"" >/dev/null
    fi
}

# (Re)creates the template database that every database test clones, from the schema.
make_template() { # korvelctl-path [name]
    local ctl=$1 template=${2:-${KORVEL_TEMPLATE_DB:-korvel_template}}
    psql -X -q -d postgres -c "drop database if exists \"$template\" with (force)" >/dev/null
    psql -X -q -d postgres -c "create database \"$template\"" >/dev/null
    "$ctl" init-db --database "$template" >/dev/null
    export KORVEL_TEMPLATE_DB=$template
}
