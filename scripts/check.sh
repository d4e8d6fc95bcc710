#!/usr/bin/env bash
# Checks of the sources that need no build, run by CI before the tests. Prints every finding and
# fails when any check fails. (The layer rule, that no core includes QtWidgets, is enforced by the
# build itself.)
#   KORVEL_SKIP_CHECKS=all, or a comma-separated list of check names (vocabulary, format), skips
#   checks on a local run; CI never sets it.
set -uo pipefail
cd "$(dirname "$0")/.."

skipped() { # name
    case ",${KORVEL_SKIP_CHECKS:-}," in
        *,all,* | *,1,* | *,"$1",*) return 0 ;;
    esac
    return 1
}

# The project's own words: the code says what things are, not which document asked for them.
check_vocabulary() {
    if git grep -n -iwE 's[p]ec(s|ification)?' -- src tests tools; then
        echo "check vocabulary: the lines above use a word the code does not use"
        return 1
    fi
}

# Every tracked C/C++ file is formatted as .clang-format says.
check_format() {
    command -v clang-format >/dev/null || {
        echo "check format: clang-format not found (scripts/setup.sh installs it)"
        return 1
    }
    git ls-files -z -- src tests tools bench | grep -zE '\.(c|cc|cpp|cxx|h|hh|hpp|hxx)$' |
        xargs -0 -r clang-format --dry-run -Werror || {
        echo "check format: the files above differ from clang-format's output (clang-format -i FILE mends them)"
        return 1
    }
}

status=0
for check in vocabulary format; do
    if skipped "$check"; then
        echo "check $check: SKIPPED (KORVEL_SKIP_CHECKS=$KORVEL_SKIP_CHECKS)"
    elif "check_$check"; then
        echo "check $check: passed"
    else
        status=1
    fi
done
exit $status
