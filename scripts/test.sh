#!/usr/bin/env bash
# Sets up, builds and runs every test. The exit status is the tests'.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build"

# shellcheck source=scripts/db.sh
source "$root/scripts/db.sh"
ensure_server
ensure_database my
"$build/bin/korvelctl" init-db >/dev/null

# Every database test clones the template, made afresh from the schema each run.
make_template "$build/bin/korvelctl"

export QT_QPA_PLATFORM=offscreen LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
cd "$build"
ctest --output-on-failure -j2 "$@"
