#!/usr/bin/env bash
# Takes the screenshots of the manual (help/images/*.png): starts the workstation under a virtual
# display against a scratch database of its own, opens windows through the menus and captures them.
#
#   scripts/help-screenshots.sh [BUILD_DIR]      (default build/test; korvel and korvelctl built there)
#
# Needs (not installed by setup.sh, since no test runs this): Xvfb (xvfb), xdotool, xwd (x11-apps),
# xdpyinfo (x11-utils), xwdtopnm and pnmtopng (netpbm), psql (postgresql-client) and the
# ru_RU.UTF-8 locale.
# The database server is the tests' throwaway cluster unless PGHOST/PGPORT/PGUSER/PGPASSWORD say
# otherwise; the scratch database KORVEL_SHOTS_DB (default korvel_help_shots) is dropped and made
# anew. The database "my" is never used.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/test}" && pwd)
out="$root/help/images"
db=${KORVEL_SHOTS_DB:-korvel_help_shots}
export PGHOST=${PGHOST:-localhost} PGPORT=${PGPORT:-5439} PGUSER=${PGUSER:-postgres} PGPASSWORD=${PGPASSWORD:-6093}

if [ "$db" = my ]; then
    echo "help-screenshots: refusing to use the database \"my\"" >&2
    exit 1
fi
for tool in Xvfb xdotool xwd xdpyinfo xwdtopnm pnmtopng psql; do
    command -v "$tool" >/dev/null || { echo "help-screenshots: $tool is missing" >&2; exit 1; }
done
for program in korvel korvelctl; do
    [ -x "$build/bin/$program" ] || { echo "help-screenshots: build $build/bin/$program first" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    psql -X -q -d postgres -c "drop database if exists \"$db\" with (force)" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# The workstation and korvelctl reach the server through the libpq service "korvel", which
# points them at the scratch database.
cat >"$work/service.conf" <<CONF
[korvel]
host=$PGHOST
port=$PGPORT
user=$PGUSER
password=$PGPASSWORD
dbname=$db
CONF
export PGSERVICEFILE="$work/service.conf"

# The scratch register: the schema and the demo register.
psql -X -q -d postgres -c "set client_min_messages = warning" \
    -c "drop database if exists \"$db\" with (force)" -c "create database \"$db\"" >/dev/null
"$build/bin/korvelctl" init-db --database "$db" >/dev/null
"$build/bin/korvelctl" demo --database "$db" >/dev/null

# A copy of the workstation with its run-time files, so that its dat.ini is a fresh one.
app="$work/app"
mkdir -p "$app"
cp "$build/bin/korvel" "$app/"
for d in "$build/bin"/*/; do
    cp -r "$d" "$app/"
done

# A free virtual display.
display=90
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 QT_QPA_PLATFORM=xcb "$app/korvel" >"$work/korvel.log" 2>&1 &
pids+=($!)

# The window whose title is the text (the window system shows " — Корвел" after it), waiting
# for it to show.
window() {
    timeout 20 xdotool search --sync --onlyvisible --name "^$1( — Корвел)?\$" | head -n 1
}
# Saves a window as help/images/NAME.png.
shoot() { # window-id name
    sleep 0.7
    xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng >"$out/$2.png"
    echo "help-screenshots: $2.png"
}
# Clicks at a point of a window (coordinates inside it).
click_at() { # window-id x y
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.3
}
# Opens item ITEM (0 the first enabled one) of main menu MENU (0 "Файл", 1 "Правка", ...): a click on
# "Файл", Right to the menu (which opens with its first item active), Down to the item, Enter.
menu() { # menu item
    click_at "$main" 18 10
    local downs=$2
    if [ "$1" -gt 0 ]; then
        xdotool key --delay 80 $(yes Right | head -n "$1")
    else
        downs=$((downs + 1))
    fi
    [ "$downs" -gt 0 ] && xdotool key --delay 80 $(yes Down | head -n "$downs")
    xdotool key Return
    sleep 1
}
close_top() {
    xdotool key Escape
    sleep 0.5
}

login=$(window 'Пароль')
xdotool windowfocus --sync "$login" 2>/dev/null || click_at "$login" 10 10
xdotool type --delay 50 9086
xdotool key Return
main=$(window 'База данных абонентов')
xdotool windowfocus --sync "$main" 2>/dev/null || true
sleep 1.5
# The first street, entrance and subscriber of the demo register, so that lists show rows.
if [ -n "${KORVEL_SHOTS_CLICKS:-}" ]; then
    for point in $KORVEL_SHOTS_CLICKS; do click_at "$main" "${point%,*}" "${point#*,}"; done
fi
shoot "$main" main

# What opens each window: MENU ITEM of the main menu (ITEM counts the menu's enabled items only,
# as the keyboard does), then the window's title, by which it is found, and the picture's name.
# The notices: their window, whose default button prints the current entrance into the preview.
# A window not found is reported and the others are still taken; the script then fails.
missing=0
while IFS='|' read -r a b title name; do
    menu "$a" "$b"
    w=$(window "$title") || true
    if [ -z "$w" ]; then
        echo "help-screenshots: no window \"$title\" for $name" >&2
        missing=$((missing + 1))
        continue
    fi
    if [ "$name" = notices ]; then
        xdotool key Return
        w=$(window 'Предварительный просмотр - Извещения') || true
        if [ -z "$w" ]; then
            echo "help-screenshots: no notices' preview" >&2
            missing=$((missing + 1))
            close_top
            continue
        fi
        shoot "$w" "$name"
        close_top
        close_top
        continue
    fi
    shoot "$w" "$name"
    close_top
done <<'LIST'
1|3|Добавление нового абонента|subscriber
3|0|Ввод оплаты|payment
2|3|Платежи|journal
3|3|Импорт платежей|import
4|1|Просмотр заявок|requests
5|0|Тарифы|tariffs
8|2|Настройки|settings
6|0|Календарь|calendar
2|0|Печать извещений|notices
LIST
[ "$missing" -eq 0 ] || { echo "help-screenshots: $missing picture(s) not taken" >&2; exit 1; }
