#!/usr/bin/env bash
# Makes the Debian package of a build and checks it as a packager would: lintian without errors,
# the desktop entry and the AppStream metadata valid, the manual pages, the copyright file and the
# changelog where Debian wants them.
# The package is made from the optimised build that ships (scripts/test.sh builds its programs
# beside the test build), so that the hardening checked is the shipped programs'.
#     test_package.sh RELEASE_BUILD_DIR CPACK VERSION
set -euo pipefail
build=$1 cpack=$2 version=$3

for tool in "$cpack" dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli hardening-check readelf; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (scripts/setup.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
case "$build_type" in
Release | RelWithDebInfo | MinSizeRel) ;;
*) fail "no optimised build at $build (its type: '${build_type:-none}'); scripts/test.sh makes one" ;;
esac
for program in korvel korvelctl korvel-restore; do
    [ -x "$build/bin/$program" ] || fail "$build/bin/$program is not built; scripts/test.sh builds it"
done

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/korvel_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$work"; fail "no package $deb"; }

dpkg-deb -c "$deb" | awk '{ print $1 " " $6 }' >"$work/contents"
for path in ./usr/bin/korvel ./usr/bin/korvelctl ./usr/bin/korvel-restore \
    ./usr/share/man/man1/korvel.1.gz ./usr/share/man/man1/korvelctl.1.gz \
    ./usr/share/man/man1/korvel-restore.1.gz ./usr/share/doc/korvel/copyright \
    ./usr/share/doc/korvel/changelog.gz ./usr/share/applications/org.korvel.Korvel.desktop \
    ./usr/share/metainfo/org.korvel.Korvel.metainfo.xml; do
    grep -q " $path\$" "$work/contents" || fail "the package lacks $path"
done
# Nothing writable by others, no folder a user could not enter.
if grep -E '^.{7}.w|^d.{8}[^x]' "$work/contents"; then
    fail "wrong permissions above"
fi

dpkg-deb -x "$deb" "$work/root"
grep -q "^Version: $version\$" <(dpkg-deb -f "$deb") || fail "the package's version is not $version"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
case "$maintainer" in
*@localhost* | *'<>'* | '') fail "no real maintainer address: $maintainer" ;;
esac

desktop-file-validate "$work/root/usr/share/applications/org.korvel.Korvel.desktop" >"$work/desktop.log" 2>&1 || true
[ ! -s "$work/desktop.log" ] || { cat "$work/desktop.log"; fail "desktop-file-validate"; }

appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.korvel.Korvel.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "appstreamcli validate"; }

# The changelog's latest entry is this version.
zcat "$work/root/usr/share/doc/korvel/changelog.gz" | head -1 | grep -q "^korvel ($version) " ||
    fail "the changelog's latest entry is not $version"

# The programs carry the hardening the build gave them, as hardening-check finds it in the
# binaries: position independent, read-only relocations bound at start, checked string and memory
# functions, the stack protector. Two it cannot see, so they are read from the compile options
# recorded in them (.GCC.command.line): stack clash protection shows to the tool only in a function with a
# frame larger than a page, and control-flow protection never, because the C library's start files
# (Scrt1.o, crti.o) carry no control-flow marking and the linker then marks no program with it.
# Each program's main source records them; the build gives every object of the program the same
# options.
# The tool reads readelf's report, which must be in English.
programs=("$work/root/usr/bin/korvel" "$work/root/usr/bin/korvelctl" "$work/root/usr/bin/korvel-restore")
LC_ALL=C hardening-check --nocfprotection "${programs[@]}" >"$work/hardening.log" 2>&1 ||
    { cat "$work/hardening.log"; fail "hardening-check"; }
cat "$work/hardening.log"
for program in "${programs[@]}"; do
    LC_ALL=C readelf -p .GCC.command.line "$program" | sed -n 's/^ *\[ *[0-9a-f]*\]  //p' >"$work/switches"
    [ -s "$work/switches" ] || fail "$(basename "$program") records no compile options"
    for flag in -fstack-clash-protection -fcf-protection -fstack-protector-strong; do
        if grep -v -e " $flag\( \|=\|\$\)" "$work/switches"; then
            fail "$(basename "$program"): the objects above were compiled without $flag"
        fi
    done
    echo "$(basename "$program"): $(wc -l <"$work/switches") recorded compile option set(s), each with stack clash, control-flow and stack protection"
done

# Errors and warnings fail; informational tags (such as unfortified functions in an unoptimised
# build) do not.
lintian --allow-root --fail-on error,warning --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian"; }
cat "$work/lintian.log"
echo "PASS: $(basename "$deb")"
