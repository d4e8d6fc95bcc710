#!/usr/bin/env bash
# Sets up, builds and runs every test on the tests' own throwaway database cluster (never the
# server of the user's register). The exit status is the tests'. Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
build="$root/build/test"
# What this run compiled, counted by the compiler cache (one cache for every checkout).
mkdir -p "$build"
export CCACHE_STATSLOG="$build/ccache-stats.log"
rm -f "$CCACHE_STATSLOG"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL_WERROR=ON >/dev/null
cmake --build "$build"
# The programs also as they ship (optimised, hardened; the build scripts/run.sh uses), for the
# package test. Installing and packaging that build takes only what it has built.
release="$root/build/release"
cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$release" --target korvel korvelctl korvel-restore korvel_package_files
if command -v ccache >/dev/null && [ -s "$CCACHE_STATSLOG" ]; then
    ccache --show-log-stats | awk '
        /^ *Hits:/ && !h { hits = $2; total = $4; h = 1 }
        END { if (total > 0) printf "test: the build compiled %d of %d objects from the cache (%.0f %%)\n", hits, total, 100 * hits / total }'
fi
unset CCACHE_STATSLOG

# shellcheck source=scripts/db.sh
source "$root/scripts/db.sh"
ensure_test_cluster
# Every program connects through the "korvel" service, here the tests' cluster; a service of the
# user's own (in ~/.pg_service.conf) is not read.
use_test_service "$build/pg_service.conf"

# Every database test clones the template, made afresh from the schema each run; its name is
# this checkout's, so that test runs of several checkouts can share the cluster.
make_template "$build/bin/korvelctl" \
    "${KORVEL_TEMPLATE_DB:-korvel_template_$(echo -n "$root" | md5sum | cut -c1-8)}"

export QT_QPA_PLATFORM=offscreen LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
cd "$build"
mkdir -p Testing
set +e
# The JUnit file keeps every test's output (a passing test's whole), so that the skips are found.
rm -f Testing/junit.xml
ctest --output-on-failure -j2 --output-junit Testing/junit.xml --test-output-size-passed 4000000 "$@" |
    tee Testing/last-run.log
status=${PIPESTATUS[0]}
set -e
# What was skipped (a test function's QSKIP or a program ctest did not run), each with its reason;
# CI fails on a skip not on .ci/allowed-skips.
[ ! -f Testing/junit.xml ] || "$root/scripts/skipped_tests.sh" Testing/junit.xml || true
# The slowest tests, so that a suite growing slow is seen where it grows.
echo "Slowest tests:"
grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' Testing/last-run.log |
    sed -E 's/^.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/' | LC_ALL=C sort -rn | head -10 |
    LC_ALL=C awk '{ printf "  %8.2f s  %s\n", $1, $2 }'
exit "$status"
