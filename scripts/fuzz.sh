#!/usr/bin/env bash
# Builds the payment file parsers' libFuzzer targets with clang in build/fuzz and runs each one
# for SECONDS seconds (default 20), starting from the sample files of tests/data/bank.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 20   or   scripts/fuzz.sh 300 ncc csv
#   scripts/fuzz.sh auto                      20 s each when the parsers, their fuzz targets or the
#                                             sample files differ from those last fuzzed long
#                                             (.ci/fuzzed-parsers), else 2 s each
#   scripts/fuzz.sh record [SECONDS]          fuzzes every target long and, when nothing was found,
#                                             records the parsers as fuzzed
#   scripts/fuzz.sh restore [COUNT [SEED]]    restores COUNT (default 50) copies of a real backup
#                                             whose table of contents was changed at random, on the
#                                             tests' cluster (test_restore_trust; the seed is printed)
# Exit status 0 when no target found anything; findings are left in build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
stamp=.ci/fuzzed-parsers
# What the fuzzers exercise, as git has it: the parsers, the fuzz targets and the samples.
parsers_state() { git ls-files -s src/bank/parsers tests/bank/fuzz tests/data/bank 2>/dev/null | sha256sum | cut -c1-64; }
record=0
case "${1:-}" in
restore)
    # Each changed file goes through a real korvelctl restore, which must refuse it or restore
    # the program's own register with its rows, and change no role and write no file of the server.
    export KORVEL_TOC_MUTATIONS="${2:-50}"
    if [ -n "${3:-}" ]; then export KORVEL_TOC_SEED="$3"; fi
    exec scripts/test.sh -R '^test_restore_trust$' --output-on-failure
    ;;
auto)
    shift
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(parsers_state)" ]; then
        echo "fuzz: the parsers and samples are as last fuzzed long; a short run of each"
        seconds=2
    else
        echo "fuzz: the parsers or their samples changed since they were last fuzzed long"
        seconds=20
    fi
    ;;
record)
    shift
    record=1
    seconds="${1:-20}"
    shift || true
    ;;
*)
    seconds="${1:-20}"
    shift || true
    ;;
esac
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(sberbank_table sberbank_text ncc erip belarus_post csv erp kaluga bashkortostan custom)
fi

build=build/fuzz
CXX=clang++ CC=clang cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_FUZZ=ON >/dev/null
cmake --build "$build" --target $(printf 'fuzz_%s ' "${targets[@]}") -- -j2

mkdir -p "$build/findings"
status=0
for t in "${targets[@]}"; do
    corpus="$build/corpus/$t"
    mkdir -p "$corpus"
    # The sample files of every layout seed every target: a parser must refuse the others' files cleanly.
    find tests/data/bank -type f ! -name '*.py' -exec cp -n {} "$corpus/" \;
    echo "== fuzz_$t: ${seconds}s"
    if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/bin/fuzz_$t" "$corpus" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
        -artifact_prefix="$build/findings/$t-" -print_final_stats=1 2>"$build/fuzz_$t.log"; then
        echo "fuzz_$t FOUND A FAILURE; see $build/fuzz_$t.log and $build/findings/"
        tail -40 "$build/fuzz_$t.log"
        status=1
    else
        grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/fuzz_$t.log" | tr '\n' ' '
        echo
    fi
done
if [ $record -eq 1 ] && [ $status -eq 0 ]; then
    parsers_state >"$stamp"
    echo "fuzz: recorded in $stamp"
fi
exit $status
