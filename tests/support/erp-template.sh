#!/usr/bin/env bash
# Builds <dir>/erp_template.fdb, an empty ERP database with the whole schema of db/erp/firebird loaded.
# Tests copy it instead of loading the schema again. Uses embedded Firebird: no server needed.
#
#   erp-template.sh <dir>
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
SCHEMA_DIR=$(cd "$(dirname "$0")/../../db/erp/firebird" && pwd)
TARGET="$DIR/erp_template.fdb"
# Built under another name and renamed at the end, so a failed load never leaves a template behind that
# later tests would trust.
WORK="$DIR/erp_template.building.fdb"
LOG="$DIR/erp_template.log"

rm -f "$WORK" "$TARGET"
: >"$LOG"

echo "CREATE DATABASE '$WORK' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;" |
    isql-fb -q -bail >>"$LOG" 2>&1 || {
    cat "$LOG" >&2
    die "could not create $WORK"
}

shopt -s nullglob
files=("$SCHEMA_DIR"/*.sql)
[ ${#files[@]} -gt 0 ] || echo "$SCRIPT: warning: no scripts in $SCHEMA_DIR, the template is an empty database" >&2
# The glob already sorts by file name in the C collation the scripts' numbering relies on.
for f in "${files[@]}"; do
    echo "-- $f" >>"$LOG"
    if ! isql-fb -q -ch UTF8 -bail -user SYSDBA -i "$f" "$WORK" >>"$LOG" 2>&1 ||
        grep -q -E '^(Statement failed|SQLSTATE =|Dynamic SQL Error)' "$LOG"; then
        tail -n 30 "$LOG" >&2
        rm -f "$WORK"
        die "loading $(basename "$f") failed (full log: $LOG)"
    fi
done

mv -f "$WORK" "$TARGET"
echo "$SCRIPT: built $TARGET from ${#files[@]} script(s)"
