#!/usr/bin/env bash
# The check of announcements by hand (scripts/check.sh) fires on a file planted in a copy of the
# script's tree: a window's notifyEntrancesChanged() and a window's own re-reading of the
# workstation's street list are each found and named; a window that notes nothing by hand passes.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

mkdir -p "$work/scripts" "$work/src/shell/core" "$work/src/some/windows"
cp "$root/scripts/check.sh" "$work/scripts/"
# The workstation itself re-reads its lists: never a finding.
printf 'void Workstation::x() { streets().refresh(); }\n' >"$work/src/shell/core/workstation.cpp"
git -C "$work" init -q && git -C "$work" add -A || fail "git"
others=vocabulary,format,balances,catches,cache

check() { KORVEL_SKIP_CHECKS=$others bash "$work/scripts/check.sh" 2>&1; }

said=$(check) || fail "the check fired on a clean tree: $said"

planted=$work/src/some/windows/planted.cpp
for line in 'ui::guarded(dialogs(), [&] { workstation().notifyEntrancesChanged(); });' \
    'workstation().notifyDirectoriesChanged();' \
    'if (workstation().streets().isOpen()) workstation().streets().refresh();' \
    'm_ws.entrances() -> refreshRows({1});'; do
    printf 'void W::hideEvent() {\n    %s\n}\n' "$line" >"$planted"
    said=$(check) && fail "the check passed a window that announces by hand: $line"
    grep -q "src/some/windows/planted.cpp:2:" <<<"$said" || fail "the planted line was not named: $said"
    grep -q "check announcements: the lines above announce a change by hand" <<<"$said" || fail "no finding: $said"
done

# A color change is no change of the register; a core noting its topic is the way.
printf 'void W::x() {\n    ws.notifyColorChanged();\n    session.note(db::Topic::Entrances);\n}\n' >"$planted"
said=$(check) || fail "the check fired on a window that announces nothing by hand: $said"
echo "ok"
