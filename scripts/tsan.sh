#!/usr/bin/env bash
# Builds the data layer's tests (tests/platform/db) with ThreadSanitizer in build/tsan and runs
# them on the tests' own database cluster, as scripts/test.sh does. A data race, or a read of
# freed memory on another thread, fails the run (ThreadSanitizer's exit status 66).
#   scripts/tsan.sh                     every test of tests/platform/db
#   scripts/tsan.sh test_result_copy    only the tests named
# The template database is this checkout's (the one scripts/test.sh makes; made here when it is
# missing). The tests that run korvelctl run the one of build/test, built here when needed: a
# program of its own process, which the sanitizer has no threads of ours to watch in.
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
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL_WERROR=ON >/dev/null
ninja -C "$root/build/test" korvelctl
ln -sf "$root/build/test/bin/korvelctl" "$build/bin/korvelctl"

# shellcheck source=scripts/db.sh
source "$root/scripts/db.sh"
ensure_test_cluster
use_test_service "$build/pg_service.conf"
template=${KORVEL_TEMPLATE_DB:-korvel_template_$(echo -n "$root" | md5sum | cut -c1-8)}
if [ "$(psql -X -At -d postgres -c "select count(*) from pg_database where datname = '$template'")" != 1 ]; then
    make_template "$root/build/test/bin/korvelctl" "$template"
fi
export KORVEL_TEMPLATE_DB=$template

export QT_QPA_PLATFORM=offscreen LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
# Qt's own libraries are not built with the sanitizer: what they do among their own threads (the
# test runner's watchdog thread ending with the run) is theirs, not ours, and is not watched.
# Whatever our code does, in our threads or through the calls it makes, is.
export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1 halt_on_error=0 ignore_noninstrumented_modules=1}"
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
