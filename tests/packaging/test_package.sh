#!/usr/bin/env bash
# Makes the Debian package of a build and checks it as a packager would: lintian without errors,
# the desktop entry and the AppStream metadata valid, the manual pages, the copyright file and the
# changelog where Debian wants them.
#     test_package.sh BUILD_DIR CPACK VERSION
set -euo pipefail
build=$1 cpack=$2 version=$3

for tool in "$cpack" dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli hardening-check; do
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
# binaries: position independent, read-only relocations bound at start, and where the build
# optimises (every build type but Debug, such as the tests') fortified functions and the stack
# protector too. Control-flow protection is compiled in but cannot show: the C library's start
# files (Scrt1.o, crti.o) carry no CET property, so the linker marks no program with it. The tool
# reads readelf's report, which must be in English.
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
hardening_options=(--nocfprotection)
[ "$build_type" != Debug ] || hardening_options+=(--nofortify --nostackprotector)
LC_ALL=C hardening-check "${hardening_options[@]}" "$work/root/usr/bin/korvel" "$work/root/usr/bin/korvelctl" \
    "$work/root/usr/bin/korvel-restore" >"$work/hardening.log" 2>&1 ||
    { cat "$work/hardening.log"; fail "hardening-check ($build_type build)"; }
cat "$work/hardening.log"

# Errors and warnings fail; informational tags (such as unfortified functions in an unoptimised
# build) do not.
lintian --allow-root --fail-on error,warning --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian"; }
cat "$work/lintian.log"
echo "PASS: $(basename "$deb")"
