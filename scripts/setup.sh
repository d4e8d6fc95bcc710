#!/usr/bin/env bash
# Installs the Debian packages the workstation needs to build, run and test, when missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ ccache mold pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6svg6
    qt6-charts-dev
    libqt6opengl6-dev
    adwaita-icon-theme hicolor-icon-theme
    qt6-translations-l10n
    libpq-dev postgresql postgresql-client
    libzint-dev libshp-dev libxlsxwriter-dev unzip
    fonts-dejavu-core fonts-liberation
    poppler-utils zbar-tools
    locales xvfb xauth openbox x11-utils xdotool
    libreoffice-writer-nogui libreoffice-calc-nogui python3-uno
    git clang-format
    dpkg-dev file
    lintian
    desktop-file-utils
    appstream
    clang libclang-rt-14-dev
    libcurl4-openssl-dev
    python3-aiosmtpd
    dosfstools fusefat
    cups cups-pdf
    devscripts
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

clusters() { pg_lsclusters -h 2>/dev/null | awk '{ print $1 "/" $2 }' || true; }

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    before=$(clusters)
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
    # A cluster the installation just created is the scripts' own: run.sh may give it the password.
    for c in $(clusters); do
        grep -qxF "$c" <<<"$before" || as_root touch "/etc/postgresql/$c/created-by-korvel"
    done
fi

# The interface and the tests run in a Russian locale; the tests also check that the files the
# program writes do not change under an English one.
for loc in ru_RU en_US; do
    if ! locale -a 2>/dev/null | grep -qi "^$loc\.utf-\?8\$"; then
        echo "setup: generating the $loc.UTF-8 locale"
        as_root sed -i "s/^# *\($loc.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen || echo "$loc.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
        as_root locale-gen >/dev/null
    fi
done
