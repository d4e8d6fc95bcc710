#!/usr/bin/env bash
# Builds the data layer's tests (tests/platform/db) with ThreadSanitizer in build/tsan and runs
# them on the tests' own database cluster, as scripts/test.sh does. A data race, or a read of
# freed memory on another thread, fails the run (ThreadSanitizer's exit status 66).
#   scripts/tsan.sh                     every test of tests/platform/db
#   scripts/tsan.sh test_result_copy    only the tests named
# The template database is this checkout's (the one scripts/test.sh makes); when it is missing,
# korvelctl is built in build/test and makes it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/tsan"

if [ $# -gt 0 ]; then
    targets=("$@")
else
    mapfile -t targets < <(sed -nE 's/^korvel_test\(([A-Za-z0-9_]+) .*/\1/p' "$root/tests/platform/db/CMakeLists.txt")
fi

"$root/scripts/setup.sh"
# No hardening flags (_FORTIFY_SOURCE and the like do not mix with the sanitizer's own
# interceptors) and no -Werror: the sanitizer's warnings about what it cannot see are not ours.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL_HARDENING=OFF \
    -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
ninja -C "$build" "${targets[@]}"

# shellcheck source=scripts/db.sh
source "$root/scripts/db.sh"
ensure_test_cluster
use_test_service "$build/pg_service.conf"
template=${KORVEL_TEMPLATE_DB:-korvel_template_$(echo -n "$root" | md5sum | cut -c1-8)}
if [ "$(psql -X -At -d postgres -c "select count(*) from pg_database where datname = '$template'")" != 1 ]; then
    cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL_WERROR=ON >/dev/null
    ninja -C "$root/build/test" korvelctl
    make_template "$root/build/test/bin/korvelctl" "$template"
fi
export KORVEL_TEMPLATE_DB=$template

export QT_QPA_PLATFORM=offscreen LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1 halt_on_error=0}"
# Address-space randomisation as wide as newer kernels make it leaves the sanitizer no room for
# its shadow memory: the tests run without it where setarch can say so.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    norandom=(setarch "$(uname -m)" -R)
fi
status=0
passed=0
failed=0
for t in "${targets[@]}"; do
    echo "== $t"
    if (cd "$build" && "${norandom[@]}" "./bin/$t"); then
        passed=$((passed + 1))
    else
        status=1
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
exit "$status"
