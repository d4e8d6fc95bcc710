#!/usr/bin/env bash
# Builds the payment file parsers' libFuzzer targets with clang in build/fuzz and runs each one
# for SECONDS seconds (default 20), starting from the sample files of tests/data/bank.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 20   or   scripts/fuzz.sh 300 ncc csv
# Exit status 0 when no target found anything; findings are left in build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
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
exit $status
