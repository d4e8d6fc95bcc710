#!/usr/bin/env bash
# schema/current.sql is the schema that the numbered setup scripts make: the template database
# (made by korvelctl init-db from those scripts) dumped and compared with it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
[ -n "${KORVEL_TEMPLATE_DB:-}" ] || { echo "KORVEL_TEMPLATE_DB is not set (run the tests through scripts/test.sh)"; exit 1; }
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$root/scripts/current_schema.sh" "$KORVEL_TEMPLATE_DB" "$actual"
if ! diff -u "$root/schema/current.sql" "$actual"; then
    echo "schema/current.sql differs from what the setup scripts make; regenerate it with"
    echo "  scripts/current_schema.sh \$KORVEL_TEMPLATE_DB schema/current.sql"
    exit 1
fi
