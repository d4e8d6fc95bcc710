#!/usr/bin/env bash
# bench/standby: how long a payment is refused when the primary server is lost and its synchronous
# standby promoted, against the promotion itself measured in the same run (the floor no client can
# beat).
#
#   bench/standby/run_failover.sh [subscribers [rounds]]     (default 20000 3)
#
# The script makes its own pair of clusters of the machine's PostgreSQL in a folder of its own
# (sockets only, no network, nothing of the tests' cluster or the user's): the primary by initdb,
# the standby by pg_basebackup -R from the running primary, commits synchronous with it
# (synchronous_standby_names = '*'). korvelctl reaches them through a service naming both servers
# (target_session_attrs=read-write), as every workstation of an office with a standby does.
#
# Each round: a writer pays 1,00 to one subscriber again and again (korvelctl pay, each attempt its
# own process and its own --once key, no waiting for the server: every attempt is answered); after a
# few payments the primary is killed (pg_ctl stop -m immediate), the standby promoted at once
# (pg_ctl promote -w), and the writer goes on until its first payment accepted after the loss. The
# lost machine then comes back as the new standby (made again by pg_basebackup), and the next round
# kills the other server. Every acknowledged payment is checked on the server that writes at the end
# of the round: there once, by its key. The promotion is timed from the kill to the line of the
# standby's log that says it accepts connections that write (its clock is the machine's).
#
# Columns (milliseconds from the kill): promotion_ms, when the standby's log says it accepts
# connections that write (the floor); first_payment_ms, when the first payment tried after the loss
# was acknowledged; overhead_ms, the difference; usual_try_ms, a payment's median time before the
# loss (the process started, connected, the payment written and confirmed by the standby); refused,
# the attempts answered with a failure meanwhile; longest_try_ms, the longest of those attempts.
#
# Settings: KORVELCTL (default build/release/bin/korvelctl, else build/test/bin/korvelctl),
# KORVEL_FAILOVER_DIR (working folder, default a new one under /tmp, removed at the end).
# What it prints is the measure; it fails no build.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
subscribers=${1:-20000}
rounds=${2:-3}
korvelctl=${KORVELCTL:-}
if [ -z "$korvelctl" ]; then
    for candidate in "$root/build/release/bin/korvelctl" "$root/build/test/bin/korvelctl"; do
        [ -x "$candidate" ] && { korvelctl=$candidate; break; }
    done
fi
[ -x "$korvelctl" ] || { echo "failover: build korvelctl first (scripts/test.sh)" >&2; exit 1; }
bin=$(printf '%s\n' /usr/lib/postgresql/*/bin | sort -t/ -k5 -n | tail -1)
[ -x "$bin/initdb" ] || { echo "failover: no PostgreSQL server programs in /usr/lib/postgresql" >&2; exit 1; }

work=${KORVEL_FAILOVER_DIR:-$(mktemp -d /tmp/korvel-failover.XXXXXX)}
mkdir -p "$work"
# The server programs refuse root: they run as postgres then, in folders that are postgres's.
as_server=()
if [ "$(id -u)" = 0 ]; then
    as_server=(runuser -u postgres --)
    chown postgres: "$work"
fi
pg() { env -u PGHOST -u PGPORT -u PGSERVICEFILE -u PGSERVICE -u PGDATABASE "${as_server[@]}" "$bin/$1" "${@:2}"; }
data=("$work/data0" "$work/data1")
sock=("$work/run0" "$work/run1")
for s in "${sock[@]}"; do "${as_server[@]}" mkdir -p "$s"; done
writer_pid=
cleanup() {
    [ -n "$writer_pid" ] && touch "$work/stop" && wait "$writer_pid" 2>/dev/null
    for d in "${data[@]}"; do [ -f "$d/postmaster.pid" ] && pg pg_ctl -D "$d" -m immediate -w stop >/dev/null 2>&1; done
    [ -z "${KORVEL_FAILOVER_DIR:-}" ] && rm -rf "$work"
}
trap cleanup EXIT
now_ms() { date +%s%3N; }
sql() { # sql SERVER TEXT: one value, as the superuser on that server's socket
    env -u PGSERVICEFILE -u PGSERVICE psql -X -q -At -h "${sock[$1]}" -p 5432 -U postgres -d office -c "$2" 2>/dev/null
}

# The service every workstation has; the writer and korvelctl use nothing else. A home of its own,
# so that no dat.ini of the user's is read.
mkdir -p "$work/home"
cat >"$work/pg_service.conf" <<EOF
[korvel]
host=${sock[0]},${sock[1]}
port=5432,5432
user=postgres
dbname=office
target_session_attrs=read-write
connect_timeout=2
EOF
ctl() { HOME=$work/home PGSERVICEFILE=$work/pg_service.conf "$korvelctl" "$@"; }

start_server() { # start_server SERVER
    pg pg_ctl -D "${data[$1]}" -l "${data[$1]}.log" -w start >/dev/null
}
make_standby() { # make_standby SERVER FROM
    "${as_server[@]}" rm -rf "${data[$1]}"
    pg pg_basebackup -D "${data[$1]}" -R -c fast -X stream -h "${sock[$2]}" -p 5432 -U postgres || return 1
    printf "unix_socket_directories = '%s'\ncluster_name = 'standby1'\n" "${sock[$1]}" |
        "${as_server[@]}" tee -a "${data[$1]}/postgresql.conf" >/dev/null
    start_server "$1"
}
synchronous() { # synchronous PRIMARY: commits wait for the standby, the standby streaming
    sql "$1" "alter system set synchronous_standby_names = '*'" >/dev/null
    sql "$1" "select pg_reload_conf()" >/dev/null
    for _ in $(seq 600); do
        [ "$(sql "$1" "select count(*) from pg_stat_replication where sync_state = 'sync'")" = 1 ] && return 0
        sleep 0.1
    done
    return 1
}

echo "failover: $subscribers subscribers, $rounds rounds, in $work"
"${as_server[@]}" mkdir -p "${data[0]}" && "${as_server[@]}" chmod 700 "${data[0]}"
pg initdb -D "${data[0]}" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null || exit 1
printf "listen_addresses = ''\nunix_socket_directories = '%s'\nport = 5432\nwal_level = replica\nmax_wal_senders = 4\n" \
    "${sock[0]}" | "${as_server[@]}" tee -a "${data[0]}/postgresql.conf" >/dev/null
start_server 0 || exit 1
ctl generate --database office --subscribers "$subscribers" >/dev/null || { echo "failover: generate failed" >&2; exit 1; }
make_standby 1 0 || { echo "failover: the standby was not made" >&2; exit 1; }
synchronous 0 || { echo "failover: the standby does not confirm commits" >&2; exit 1; }
account=$(sql 0 "select min(id_abonenta) from korvel.abonenti")

primary=0
printf "%-6s %12s %16s %11s %12s %8s %14s %s\n" round promotion_ms first_payment_ms overhead_ms usual_try_ms refused longest_try_ms check
for round in $(seq "$rounds"); do
    standby=$((1 - primary))
    log=$work/writer$round.log
    : >"$log"
    # The writer: one attempt after another, each line "start end status key", until told to stop
    # (its last attempt ends first).
    rm -f "$work/stop"
    (
        i=0
        while [ ! -e "$work/stop" ]; do
            i=$((i + 1))
            start=$(now_ms)
            ctl pay --database office --account "$account" --amount 1,00 --once "bench:$round:$i" \
                --reconnect-wait 0 >/dev/null 2>&1
            status=$?
            echo "$start $(now_ms) $status bench:$round:$i" >>"$log"
        done
    ) &
    writer_pid=$!
    # A few payments through the pair before the loss.
    until [ "$(awk '$3 == 0' "$log" | wc -l)" -ge 5 ]; do sleep 0.05; done
    pg pg_ctl -D "${data[$primary]}" -m immediate -w stop >/dev/null
    lost=$(now_ms)
    pg pg_ctl -D "${data[$standby]}" -w promote >/dev/null
    # Promoted when the server says it accepts connections that write: the time of its log line
    # (pg_ctl's own wait, and any client's, polls more coarsely than that).
    ready=$(grep -a "database system is ready to accept connections" "${data[$standby]}.log" | tail -1 |
        awk '{ print $1, $2, $3 }')
    promoted=$(date -d "$ready" +%s%3N)
    # Until the first payment that was tried after the loss and accepted.
    first=
    for _ in $(seq 1200); do
        first=$(awk -v t="$lost" '$1 >= t && $3 == 0 { print $2; exit }' "$log")
        [ -n "$first" ] && break
        sleep 0.05
    done
    touch "$work/stop"
    wait "$writer_pid" 2>/dev/null
    writer_pid=
    if [ -z "$first" ]; then
        echo "failover: round $round: no payment accepted within a minute of the loss" >&2
        exit 1
    fi
    refused=$(awk -v t="$lost" -v f="$first" '$1 >= t && $2 < f && $3 != 0' "$log" | wc -l)
    # A payment's own time when both servers are there: the median attempt before the loss.
    usual=$(awk -v t="$lost" '$2 < t && $3 == 0 { print $2 - $1 }' "$log" | sort -n |
        awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] + 0 }')
    longest=$(awk -v t="$lost" -v f="$first" '$1 >= t && $2 <= f { d = $2 - $1; if (d > m) m = d } END { print m + 0 }' "$log")
    # Every acknowledged payment on the server that writes now, once; the attempt cut by the kill
    # (whatever its status) may be there or not, but never twice.
    acknowledged=$(awk '$3 == 0' "$log" | wc -l)
    found=$(sql "$standby" "select count(*) from korvel.payment_keys k join korvel.oplata o using (oplata_id) where k.key like 'bench:$round:%'")
    missing=0
    while read -r key; do
        [ "$(sql "$standby" "select count(*) from korvel.payment_keys where key = '$key'")" = 1 ] || missing=$((missing + 1))
    done < <(awk '$3 == 0 { print $4 }' "$log")
    check="$acknowledged acknowledged, $missing missing, $found on the server"
    printf "%-6s %12d %16d %11d %12d %8d %14d %s\n" "$round" $((promoted - lost)) $((first - lost)) \
        $((first - promoted)) "$usual" "$refused" "$longest" "$check"
    [ "$round" = "$rounds" ] && break
    # The lost machine comes back as the new standby.
    make_standby "$primary" "$standby" || { echo "failover: the new standby was not made" >&2; exit 1; }
    synchronous "$standby" || { echo "failover: the new standby does not confirm commits" >&2; exit 1; }
    primary=$standby
done
