#!/usr/bin/env bash
# Rebuilds the contract template "Doс/1.dot" (Word 97 template) from its editable source
# "Doс/1.fodt" with headless LibreOffice. Edit the .fodt (in LibreOffice Writer or as text),
# then run this script and commit both files.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/Doс"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A profile of its own, so a LibreOffice the user has open is neither used nor disturbed.
soffice --headless --norestore "-env:UserInstallation=file://$work/profile" \
    --convert-to 'dot:MS Word 97 Vorlage' --outdir "$work" "$dir/1.fodt" >/dev/null
mv "$work/1.dot" "$dir/1.dot"
echo "written $dir/1.dot"
