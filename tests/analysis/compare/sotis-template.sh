#!/usr/bin/env bash
# Builds <dir>/sotis_template.fdb, an empty Sotis point-of-sale stand-in with db/pos/firebird-sotis
# loaded. Tests copy it. Embedded Firebird: no server needed.
#
#   sotis-template.sh <dir>
set -euo pipefail
export LC_COLLATE=C

SCRIPT=$(basename "$0")
die() {
    echo "$SCRIPT: $*" >&2
    exit 1
}

[ $# -eq 1 ] || die "usage: $SCRIPT <dir>"
command -v isql-fb >/dev/null 2>&1 || die "isql-fb not found (run scripts/deps.sh)"
mkdir -p "$1"
DIR=$(cd "$1" && pwd)
SCHEMA_DIR=$(cd "$(dirname "$0")/../../../db/pos/firebird-sotis" && pwd)
TARGET="$DIR/sotis_template.fdb"
WORK="$DIR/sotis_template.building.fdb"
LOG="$DIR/sotis_template.log"

rm -f "$WORK" "$TARGET"
: >"$LOG"
echo "CREATE DATABASE '$WORK' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;" |
    isql-fb -q -bail >>"$LOG" 2>&1 || {
    cat "$LOG" >&2
    die "could not create $WORK"
}
for f in "$SCHEMA_DIR"/*.sql; do
    echo "-- $f" >>"$LOG"
    if ! isql-fb -q -ch UTF8 -bail -user SYSDBA -i "$f" "$WORK" >>"$LOG" 2>&1 ||
        grep -q -E '^(Statement failed|SQLSTATE =|Dynamic SQL Error)' "$LOG"; then
        tail -n 30 "$LOG" >&2
        rm -f "$WORK"
        die "loading $(basename "$f") failed (full log: $LOG)"
    fi
done
mv -f "$WORK" "$TARGET"
echo "$SCRIPT: built $TARGET"
