#!/usr/bin/env bash
# The skip check on a planted run: a JUnit file as ctest writes it, with a test function that called
# QSKIP (two data rows) and a program ctest did not run. Every skip is listed with its reason; with an
# allow-list the check passes only when each skipped function (or its data row) and program is on
# it, and names the one that is not.
#   test_skipped_tests.sh SCRIPT   (scripts/skipped_tests.sh)
set -euo pipefail
check=${1:?usage: test_skipped_tests.sh scripts/skipped_tests.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

cat >"$work/junit.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="3" failures="0" disabled="0" skipped="1" hostname="" time="0">
	<testcase name="test_print_queue" classname="test_print_queue" time="0.1" status="run">
		<system-out>********* Start testing of TestPrintQueue *********
PASS   : TestPrintQueue::initTestCase()
SKIP   : TestPrintQueue::printsThroughTheQueue(one page) no cupsd &amp; no cups-pdf
   Loc: [test_print_queue.cpp(150)]
SKIP   : TestPrintQueue::printsThroughTheQueue(two pages) no cupsd &amp; no cups-pdf
   Loc: [test_print_queue.cpp(150)]
Totals: 1 passed, 0 failed, 2 skipped, 0 blacklisted, 5ms
</system-out>
	</testcase>
	<testcase name="test_money" classname="test_money" time="0.1" status="run">
		<system-out>PASS   : TestMoney::parses()
</system-out>
	</testcase>
	<testcase name="test_first_run" classname="test_first_run" time="0.1" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out></system-out>
	</testcase>
</testsuite>
XML

# Without a list: every skip named with its reason, and no failure.
out=$(bash "$check" "$work/junit.xml") || fail "listing alone failed: $out"
grep -qx 'skipped: 3' <<<"$out" || fail "not three skips: $out"
grep -qF 'TestPrintQueue::printsThroughTheQueue(one page): no cupsd & no cups-pdf [test_print_queue]' <<<"$out" ||
    fail "the QSKIP with its row and reason is not listed: $out"
grep -qF 'test_first_run: not run (SKIP_RETURN_CODE=77)' <<<"$out" || fail "the program not run is not listed: $out"
grep -q 'TestMoney' <<<"$out" && fail "a test that ran is listed: $out"

# Both listed (a comment and blank lines between): passes.
printf '# what this machine cannot run\n\nTestPrintQueue::printsThroughTheQueue: no CUPS server\ntest_first_run: no cluster\n' \
    >"$work/allowed"
out=$(bash "$check" --allowed "$work/allowed" "$work/junit.xml") || fail "a listed skip failed the check: $out"
grep -q 'NOT ALLOWED' <<<"$out" && fail "a listed skip is marked: $out"

# The planted skip no line lists: the check fails and names it (and only it).
printf 'test_first_run: no cluster\nTestPrintQueue::printsThroughTheQueu: a name that is not the function\n' \
    >"$work/allowed"
if out=$(bash "$check" --allowed "$work/allowed" "$work/junit.xml"); then
    fail "an unlisted skip passed the check: $out"
fi
[ "$(grep -c 'NOT ALLOWED TestPrintQueue::printsThroughTheQueue' <<<"$out")" -eq 2 ] ||
    fail "the unlisted function's rows are not named: $out"
grep -q 'NOT ALLOWED test_first_run' <<<"$out" && fail "the listed program is marked: $out"

# One data row listed: that row passes, the other row of the function fails the check.
printf 'test_first_run: no cluster\nTestPrintQueue::printsThroughTheQueue(one page): one page only\n' >"$work/allowed"
if out=$(bash "$check" --allowed "$work/allowed" "$work/junit.xml"); then
    fail "a row not listed passed the check: $out"
fi
grep -qF 'NOT ALLOWED TestPrintQueue::printsThroughTheQueue(two pages)' <<<"$out" || fail "the unlisted row is not named: $out"
grep -qF 'NOT ALLOWED TestPrintQueue::printsThroughTheQueue(one page)' <<<"$out" && fail "the listed row is marked: $out"
echo "PASS: the skips are listed, and an unlisted one fails the check"
