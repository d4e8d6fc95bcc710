#!/usr/bin/env bash
# Lists what a test run skipped, read from ctest's JUnit file: every Qt Test function that called
# QSKIP (class::function, its data row and its reason) and every test program ctest reports as not
# run (a SKIP_RETURN_CODE). A skipped test passes silently in ctest's own summary; this names it.
#   scripts/skipped_tests.sh [--allowed FILE] JUNIT.xml
# With --allowed, fails when a skip is not on the list FILE: one skip a line, "NAME: why it may be
# skipped", NAME a test function ("TestPrintQueue::printsThroughTheQueue", every data row of it), one
# data row of it ("TestWindowLook::valuesShowWholeAtFirstOpening(main window)") or a test program's
# name; "#" starts a comment.
set -euo pipefail
allowed=
if [ "${1:-}" = --allowed ]; then
    allowed=${2:?usage: scripts/skipped_tests.sh [--allowed FILE] JUNIT.xml}
    shift 2
fi
junit=${1:?usage: scripts/skipped_tests.sh [--allowed FILE] JUNIT.xml}
exec python3 - "$junit" "$allowed" <<'PY'
import re
import sys
import xml.etree.ElementTree as ET

junit, allowed_file = sys.argv[1], sys.argv[2]
skips = []  # (names matched against the list, what is printed)
for case in ET.parse(junit).getroot().iter("testcase"):
    program = case.get("name", "")
    skipped = case.find("skipped")
    if skipped is not None or case.get("status") == "notrun":
        why = skipped.get("message", "") if skipped is not None else ""
        skips.append(({program}, f"{program}: not run ({why})"))
    out = case.findtext("system-out") or ""
    for line in out.splitlines():
        m = re.match(r"^SKIP\s+:\s+(\S+?::[^(\s]+)\((.*?)\)\s*(.*)$", line)
        if m:
            function, row, why = m.groups()
            shown = f"{function}({row})" if row else function
            skips.append(({function, shown}, f"{shown}: {why} [{program}]"))

listed = set()
if allowed_file:
    with open(allowed_file, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                listed.add(line.split(": ", 1)[0].strip())

unlisted = 0
print(f"skipped: {len(skips)}")
for names, shown in skips:
    mark = ""
    if allowed_file and not names & listed:
        mark = "NOT ALLOWED "
        unlisted += 1
    print(f"  {mark}{shown}")
if unlisted:
    print(f"skipped: {unlisted} skip(s) not on {allowed_file}; install what the test needs, or list "
          "the test function there with the reason")
    sys.exit(1)
PY
