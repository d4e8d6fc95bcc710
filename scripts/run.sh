#!/usr/bin/env bash
# Sets up, builds and starts the workstation on the durable server of the user's register.
#   --demo          first fills an empty register with a small demo register
#   --set-password  gives the user postgres the password 6093 on a server that was there before
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo=0
set_password=0
for a in "$@"; do
    case "$a" in
        --demo) demo=1 ;;
        --set-password) set_password=1 ;;
        *)
            echo "usage: scripts/run.sh [--demo] [--set-password]" >&2
            exit 2
            ;;
    esac
done

"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target korvel korvelctl

# shellcheck source=scripts/db.sh
source "$root/scripts/db.sh"
ensure_user_server "$set_password"
database=$(workstation_database)
ensure_database "$database"
"$build/bin/korvelctl" init-db --database "$database"
if [ $demo -eq 1 ]; then
    "$build/bin/korvelctl" demo --if-empty --database "$database"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display to show the workstation on. Start it under a virtual display:" >&2
    echo "  xvfb-run -a $0 $*" >&2
    exit 1
fi
export LANG=${LANG:-ru_RU.UTF-8}
cd "$build/bin"
exec ./korvel
