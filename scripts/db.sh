#!/usr/bin/env bash
# The database servers of the scripts; sourced by run.sh and test.sh.
#
# Two servers with two uses:
#  - the user's register lives on a durable server on localhost:5432: the machine's PostgreSQL service
#    (a Debian cluster, run by pg_ctlcluster) or, where that cannot be used, a private cluster outside
#    the source tree; fsync stays on;
#  - the tests run on a throwaway cluster of their own on localhost:5439 (fsync off, data outside the
#    source tree), which never holds the database "my".
# A "korvel" service where libpq looks for one (PGSERVICEFILE, else ~/.pg_service.conf; then
# pg_service.conf in PGSYSCONFDIR, else /etc/postgresql-common) points the workstation at another
# server; run.sh then uses that one and sets up nothing locally.
#
# Settings for trials (the workstation itself always starts from port 5432):
#   KORVEL_DB_PORT       port of the durable server (default 5432)
#   KORVEL_DB_SOCKET_DIR another folder of its local socket, besides the usual ones
#   KORVEL_DB_PRIVATE=1  use the private durable cluster even where the machine's service could be used
#   KORVEL_TEST_PORT     port of the tests' cluster (default 5439)

KORVEL_ROOT=${KORVEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
KORVEL_DB_PORT=${KORVEL_DB_PORT:-5432}
KORVEL_TEST_PORT=${KORVEL_TEST_PORT:-5439}
KORVEL_PASSWORD=6093

db_say() { echo "db: $*"; }
db_fail() {
    echo "db: $*" >&2
    return 1
}

is_root() { [ "$(id -u)" -eq 0 ]; }

as_root() {
    if is_root; then "$@"; else sudo "$@"; fi
}

# Runs a command as the server's user "postgres" (initdb and the server refuse root).
as_postgres() {
    if is_root; then runuser -u postgres -- "$@"; else sudo -u postgres "$@"; fi
}

# Runs a command as the owner of a cluster of our own: postgres when we are root, else ourselves.
as_owner() {
    if is_root; then runuser -u postgres -- "$@"; else "$@"; fi
}

cluster_locale() {
    if locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then echo ru_RU.UTF-8; else echo C.UTF-8; fi
}

# The folder of the server programs of a major version, or of the newest installed one.
pg_bin() { # [major]
    local dir
    if [ -n "${1:-}" ]; then
        dir=/usr/lib/postgresql/$1/bin
    else
        dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    fi
    if [ -z "$dir" ] || [ ! -x "$dir/postgres" ]; then
        dir=$(dirname "$(command -v postgres 2>/dev/null || echo /nonexistent/postgres)")
    fi
    [ -x "$dir/postgres" ] || return 1
    echo "$dir"
}

# The major version of the server programs in a folder ("postgres (PostgreSQL) 15.8" gives 15).
bin_major() { "$1/postgres" -V | sed -E 's/^[^0-9]*([0-9]+).*/\1/'; }

server_answers() { psql -X -q -d postgres -c 'select 1' >/dev/null 2>&1; }

wait_until_answers() {
    for _ in $(seq 1 60); do
        server_answers && return 0
        sleep 0.5
    done
    return 1
}

# Creates a cluster of our own with initdb; its superuser postgres gets the password.
# Settings go into its postgresql.conf, so that it starts the same however it is started.
init_cluster() { # bin data port settings-text
    local bin=$1 data=$2 port=$3 settings=$4 pwfile
    mkdir -p "$data" || return 1
    chmod 700 "$data"
    pwfile=$(mktemp)
    echo "$KORVEL_PASSWORD" >"$pwfile"
    if is_root; then chown postgres: "$data" "$pwfile"; fi
    if ! as_owner "$bin/initdb" -D "$data" -U postgres --pwfile="$pwfile" --auth=scram-sha-256 -E UTF8 \
        --locale="$(cluster_locale)" >"$data.initdb.log" 2>&1; then
        rm -f "$pwfile"
        cat "$data.initdb.log" >&2
        return 1
    fi
    rm -f "$pwfile" "$data.initdb.log"
    printf '\n# Set by the korvel scripts\nport = %s\nlisten_addresses = '"'"'localhost'"'"'\nunix_socket_directories = '"'"'%s'"'"'\nmax_connections = 200\n%s\n' \
        "$port" "$data" "$settings" | as_owner tee -a "$data/postgresql.conf" >/dev/null
}

start_cluster() { # bin data port
    (
        # The server must not inherit (and so hold forever) the lock of the tests' cluster.
        if [ -n "${lockfd:-}" ]; then exec {lockfd}>&-; fi
        as_owner "$1/pg_ctl" -D "$2" -l "$2/server.log" -o "-p $3" -w -t 60 start >/dev/null
    )
}

cluster_running() { # bin data
    as_owner "$1/pg_ctl" -D "$2" status >/dev/null 2>&1
}

# --- The tests' throwaway cluster ---

test_cluster_dir() {
    if is_root; then
        echo "/var/lib/postgresql/korvel-test-$KORVEL_TEST_PORT"
    else
        echo "${XDG_RUNTIME_DIR:-/tmp}/korvel-test-$(id -u)-$KORVEL_TEST_PORT"
    fi
}

make_test_cluster() { # bin data
    case "$2" in */korvel-test-*) ;; *) db_fail "refusing to remove $2" || return 1 ;; esac
    rm -rf "$2"
    db_say "creating the tests' throwaway cluster in $2"
    init_cluster "$1" "$2" "$KORVEL_TEST_PORT" \
        "$(printf 'fsync = off\nfull_page_writes = off\nsynchronous_commit = off')"
}

# Makes sure the tests' own cluster answers, creating it when missing (or made by other server
# programs, or unable to start: it holds nothing worth keeping). Points psql at it.
ensure_test_cluster() {
    local data lock status=0
    data=$(test_cluster_dir)
    export PGHOST=localhost PGPORT=$KORVEL_TEST_PORT PGUSER=postgres PGPASSWORD=$KORVEL_PASSWORD
    unset PGSERVICE PGDATABASE
    lock="${TMPDIR:-/tmp}/korvel-test-$(id -u)-$KORVEL_TEST_PORT.lock"
    exec {lockfd}>"$lock"
    flock "$lockfd"
    ensure_test_cluster_locked "$data" || status=$?
    exec {lockfd}>&-
    return $status
}

ensure_test_cluster_locked() { # data
    local data=$1 bin found
    if pg_isready -q -h localhost -p "$KORVEL_TEST_PORT"; then
        found=$(psql -X -tA -d postgres -c 'show data_directory' 2>/dev/null) || true
        [ "$found" = "$data" ] && return 0
        db_fail "port $KORVEL_TEST_PORT is taken by a server that is not the tests' own${found:+ (its data: $found)};" \
            "stop it or give the tests another port with KORVEL_TEST_PORT" || return 1
    fi
    bin=$(pg_bin) || db_fail "PostgreSQL server programs not found (scripts/setup.sh installs them)" || return 1
    if [ ! -s "$data/PG_VERSION" ] || [ "$(cat "$data/PG_VERSION")" != "$(bin_major "$bin")" ]; then
        make_test_cluster "$bin" "$data" || return 1
    fi
    if ! start_cluster "$bin" "$data" "$KORVEL_TEST_PORT"; then
        if cluster_running "$bin" "$data"; then
            db_fail "the tests' cluster in $data runs but does not answer on port $KORVEL_TEST_PORT" || return 1
        fi
        db_say "the tests' cluster did not start; its log ends with:"
        tail -n 5 "$data/server.log" 2>/dev/null | sed 's/^/    /'
        make_test_cluster "$bin" "$data" && start_cluster "$bin" "$data" "$KORVEL_TEST_PORT" ||
            db_fail "the tests' cluster did not start (log: $data/server.log)" || return 1
    fi
    wait_until_answers || db_fail "the tests' cluster does not answer on localhost:$KORVEL_TEST_PORT"
}

# Writes a service file that sends every connection of the programs (workstation code, korvelctl,
# the tests) to the tests' cluster, and exports PGSERVICEFILE naming it.
use_test_service() { # file
    local file
    file=$(realpath -m "$1")
    printf '# Written by scripts/test.sh: the tests connect to their throwaway cluster.\n[korvel]\nhost=localhost\nport=%s\nuser=postgres\npassword=%s\n' \
        "$KORVEL_TEST_PORT" "$KORVEL_PASSWORD" >"$file"
    chmod 600 "$file" # it holds the password: korvelctl warns about one that others may read
    export PGSERVICEFILE=$file
}

# --- The user's durable server ---

# The value of a key of the "korvel" service of one file, read as libpq reads it; fails when the
# file has no such service.
service_value_in() { # file key
    [ -f "$1" ] && [ -r "$1" ] || return 1
    awk -v key="$2" '
        { sub(/\r$/, ""); sub(/^[ \t]+/, ""); sub(/[ \t]+$/, "") }
        /^$/ || /^#/ { next }
        /^\[/ { if (found) exit; inside = $0 == "[korvel]"; if (inside) found = 1; next }
        inside && index($0, "=") > 1 { k = substr($0, 1, index($0, "=") - 1); gsub(/[ \t]+$/, "", k)
                     v = substr($0, index($0, "=") + 1); gsub(/^[ \t]+/, "", v); if (k == key) value = v }
        END { if (!found) exit 1; print value }' "$1"
}

# The files libpq reads the service from, in its order (a PGSERVICEFILE that does not exist is
# the only one: libpq reads no other then).
service_files() {
    echo "${PGSERVICEFILE:-$HOME/.pg_service.conf}"
    if [ -z "${PGSERVICEFILE:-}" ] || [ -e "$PGSERVICEFILE" ]; then
        echo "${PGSYSCONFDIR:-/etc/postgresql-common}/pg_service.conf"
    fi
}

# The file that gives the "korvel" service (the first that has one), else the user's own.
service_file() {
    local file
    while read -r file; do
        if service_value_in "$file" host >/dev/null 2>&1; then
            echo "$file"
            return 0
        fi
    done < <(service_files)
    service_files | head -n 1
}

# The value of a key of the "korvel" service, read as the programs read it; fails when there is no
# such service.
service_value() { # key
    service_value_in "$(service_file)" "$1"
}

# The database the workstation opens: the service's, else "my".
workstation_database() {
    local db
    db=$(service_value dbname 2>/dev/null) || true
    echo "${db:-my}"
}

private_cluster_dir() {
    if is_root; then
        echo /var/lib/postgresql/korvel
    else
        echo "${XDG_DATA_HOME:-$HOME/.local/share}/korvel/pgdata"
    fi
}

debian_cluster_on_port() { # port -> "version name"
    command -v pg_lsclusters >/dev/null || return 1
    pg_lsclusters -h 2>/dev/null | awk -v p="$1" '$3 == p { print $1, $2; found = 1; exit } END { exit !found }'
}

# A cluster that setup.sh installed or this script created is ours to give the password.
created_by_scripts_marker() { echo "/etc/postgresql/$1/$2/created-by-korvel"; } # version name

may_use_machine_service() {
    [ "${KORVEL_DB_PRIVATE:-0}" != 1 ] && command -v pg_ctlcluster >/dev/null && command -v pg_createcluster >/dev/null &&
        { is_root || { command -v sudo >/dev/null && sudo -v; }; }
}

# Starts (creating it when there is none on the port) the machine's cluster. Sets `db_owned`
# when the scripts created or installed it.
start_machine_cluster() {
    local version name bin
    if read -r version name < <(debian_cluster_on_port "$KORVEL_DB_PORT"); then
        :
    else
        bin=$(pg_bin) || db_fail "PostgreSQL server programs not found (scripts/setup.sh installs them)" || return 1
        version=$(bin_major "$bin")
        name=korvel
        if [ -e "/etc/postgresql/$version/$name" ]; then
            db_fail "the machine's cluster $version/$name exists but does not use port $KORVEL_DB_PORT;" \
                "change its port in /etc/postgresql/$version/$name/postgresql.conf" || return 1
        fi
        db_say "creating the cluster $version/$name of the machine's PostgreSQL service on port $KORVEL_DB_PORT"
        as_root pg_createcluster --port "$KORVEL_DB_PORT" --locale "$(cluster_locale)" -e UTF8 \
            --start-conf auto "$version" "$name" >/dev/null || return 1
        as_root touch "$(created_by_scripts_marker "$version" "$name")"
    fi
    [ -e "$(created_by_scripts_marker "$version" "$name")" ] && db_owned=1
    db_say "starting the machine's cluster $version/$name"
    as_root pg_ctlcluster "$version" "$name" start || return 1
    if [ -d /run/systemd/system ]; then
        as_root systemctl enable --quiet postgresql || db_say "could not enable the postgresql service at boot"
    fi
    db_socket_dirs=(/var/run/postgresql)
}

# Starts the durable private cluster outside the source tree, creating it when missing. Its major
# version (PG_VERSION) must match the server programs that start it.
start_private_cluster() {
    local data bin recorded
    data=$(private_cluster_dir)
    if [ -s "$data/PG_VERSION" ]; then
        recorded=$(cat "$data/PG_VERSION")
        bin=$(pg_bin "$recorded") || bin=$(pg_bin) ||
            db_fail "PostgreSQL server programs not found (scripts/setup.sh installs them)" || return 1
        if [ "$(bin_major "$bin")" != "$recorded" ]; then
            db_fail "the register's cluster in $data was made by PostgreSQL $recorded, but the server programs" \
                "found are PostgreSQL $(bin_major "$bin") ($bin). Install the server of PostgreSQL $recorded," \
                "or upgrade the cluster with pg_upgrade; it is not started with other programs." || return 1
        fi
    else
        bin=$(pg_bin) || db_fail "PostgreSQL server programs not found (scripts/setup.sh installs them)" || return 1
        db_say "creating a durable private cluster for the register in $data"
        if is_root; then mkdir -p "$(dirname "$data")"; fi
        init_cluster "$bin" "$data" "$KORVEL_DB_PORT" "fsync = on" || return 1
    fi
    db_owned=1
    db_say "starting the private cluster in $data (log: $data/server.log)"
    start_cluster "$bin" "$data" "$KORVEL_DB_PORT" || db_fail "the private cluster did not start (log: $data/server.log)" || return 1
    db_socket_dirs=("$data")
}

# The folders where the durable server's local socket may be.
socket_dirs() {
    local dir
    for dir in "${db_socket_dirs[@]}" ${KORVEL_DB_SOCKET_DIR:+"$KORVEL_DB_SOCKET_DIR"} /var/run/postgresql \
        "$(private_cluster_dir)"; do
        [ -S "$dir/.s.PGSQL.$KORVEL_DB_PORT" ] && echo "$dir"
    done
    return 0
}

# Runs psql as the server's own user through its local socket (peer authentication).
psql_as_server_user() { # dir psql-arguments...
    local dir=$1
    shift
    as_postgres env -u PGHOST -u PGPASSWORD -u PGSERVICE -u PGSERVICEFILE -u PGUSER psql -X -q -h "$dir" \
        -p "$KORVEL_DB_PORT" -U postgres -d postgres "$@"
}

# Whether the server is a cluster nobody has used yet, as the distribution's package creates it:
# no database but postgres, template0 and template1, and its user postgres without a password.
# Such a cluster is set up as one of our own.
cluster_untouched() {
    local dir answer
    while read -r dir; do
        answer=$(psql_as_server_user "$dir" -tA </dev/null -c "select (select string_agg(datname, ',' order by datname)
                 from pg_database) || ' ' || (select count(*) from pg_authid
                 where rolname = 'postgres' and rolpassword is null)" 2>/dev/null) || continue
        [ "$answer" = "postgres,template0,template1 1" ]
        return
    done < <(socket_dirs)
    return 1
}

# Gives postgres the password through the server's local socket, as the server's own user.
give_password() {
    local dir
    for dir in "${db_socket_dirs[@]}" ${KORVEL_DB_SOCKET_DIR:+"$KORVEL_DB_SOCKET_DIR"} /var/run/postgresql \
        "$(private_cluster_dir)"; do
        [ -S "$dir/.s.PGSQL.$KORVEL_DB_PORT" ] || continue
        if as_postgres env -u PGHOST -u PGPASSWORD psql -X -q -h "$dir" -p "$KORVEL_DB_PORT" -d postgres \
            -c "alter user postgres password '$KORVEL_PASSWORD'" >/dev/null 2>&1 && server_answers; then
            db_say "gave the user postgres the password $KORVEL_PASSWORD on the server at localhost:$KORVEL_DB_PORT"
            return 0
        fi
    done
    db_fail "could not give postgres the password through the server's local socket"
}

explain_password() {
    cat >&2 <<EOF
db: a PostgreSQL server answers on localhost:$KORVEL_DB_PORT but refuses the user postgres with the
    password $KORVEL_PASSWORD. These scripts did not set that server up, and it is in use (it holds
    databases of its own, or its user postgres has a password already), so they leave its passwords
    alone. Either
      - let them give postgres the password $KORVEL_PASSWORD there:   scripts/run.sh --set-password
      - or point the workstation at it with a user and password of yours: a [korvel] service in
        $(service_file) (see README.md).
EOF
    return 1
}

# The register must survive a power cut: refuse a server that runs without fsync (such as the
# throwaway cluster older versions of these scripts kept in .pgdata of the project).
check_durable() {
    local fsync dir
    fsync=$(psql -X -tA -d postgres -c 'show fsync' 2>/dev/null) || return 0
    [ "$fsync" = on ] && return 0
    dir=$(psql -X -tA -d postgres -c 'show data_directory' 2>/dev/null) || true
    cat >&2 <<EOF
db: the server on localhost:$KORVEL_DB_PORT runs with fsync off${dir:+ (its data: $dir)}: a power cut can
    destroy the register there. Older versions of these scripts started such a server in .pgdata of the
    project. To move its register to a durable server:
      pg_dump -h localhost -p $KORVEL_DB_PORT -U postgres -Fc -f my.dump my
      pg_ctl -D ${dir:-<its data folder>} stop        (as the user that owns that folder)
      scripts/run.sh
      pg_restore -h localhost -U postgres -d my --clean --if-exists my.dump
EOF
    return 1
}

# Makes sure the server of the user's register answers for postgres/6093 (or, with a korvel service,
# that the service's server answers). set_password=1 allows giving the password to a server that
# was there before the scripts.
ensure_user_server() { # [set_password]
    local set_password=${1:-0} version name had_password=${PGPASSWORD+1} password=${PGPASSWORD-}
    db_owned=0
    db_socket_dirs=()
    export PGHOST=localhost PGPORT=$KORVEL_DB_PORT PGUSER=postgres PGPASSWORD=$KORVEL_PASSWORD
    unset PGDATABASE
    if service_value host >/dev/null 2>&1; then
        # The service's values win over the variables above, as in the programs, and the password
        # is libpq's to find (the service's, the caller's PGPASSWORD or ~/.pgpass), never the
        # fixed one.
        export PGSERVICE=korvel
        if [ -n "$had_password" ]; then export PGPASSWORD=$password; else unset PGPASSWORD; fi
        db_say "using the server of the korvel service in $(service_file)"
        server_answers || db_fail "the server of the korvel service does not answer" || return 1
        return 0
    fi
    unset PGSERVICE
    if [ -s "$KORVEL_ROOT/.pgdata/PG_VERSION" ]; then
        db_say "note: $KORVEL_ROOT/.pgdata is a throwaway cluster of older scripts; the register no longer lives there"
    fi
    if ! server_answers && ! pg_isready -q -h localhost -p "$KORVEL_DB_PORT"; then
        if [ ! -s "$(private_cluster_dir)/PG_VERSION" ] && may_use_machine_service; then
            start_machine_cluster || return 1
        else
            start_private_cluster || return 1
        fi
        wait_until_answers || true
    elif read -r version name < <(debian_cluster_on_port "$KORVEL_DB_PORT"); then
        [ -e "$(created_by_scripts_marker "$version" "$name")" ] && db_owned=1
    fi
    if ! server_answers; then
        if [ "$db_owned" = 1 ] || [ "$set_password" = 1 ]; then
            give_password || return 1
        elif cluster_untouched; then
            db_say "the server on localhost:$KORVEL_DB_PORT is a cluster nobody has used yet; setting it up"
            give_password || return 1
        else
            explain_password || return 1
        fi
    elif [ "$set_password" = 1 ]; then
        db_say "the server at localhost:$KORVEL_DB_PORT already accepts postgres/$KORVEL_PASSWORD"
    fi
    check_durable
}

ensure_database() { # name
    local name=$1
    if [ "$(psql -X -tA -d postgres -v name="$name" <<<"select 1 from pg_database where datname = :'name'")" != 1 ]; then
        db_say "creating database $name"
        psql -X -q -d postgres -c "create database \"${name//\"/\"\"}\"" >/dev/null
    fi
}

# (Re)creates the template database that every database test clones, from the schema.
make_template() { # korvelctl-path [name]
    local ctl=$1 template=${2:-${KORVEL_TEMPLATE_DB:-korvel_template}}
    psql -X -q -d postgres -c "set client_min_messages = warning" \
        -c "drop database if exists \"$template\" with (force)" >/dev/null || return 1
    psql -X -q -d postgres -c "create database \"$template\"" >/dev/null || return 1
    "$ctl" init-db --database "$template" >/dev/null || return 1
    export KORVEL_TEMPLATE_DB=$template
}
