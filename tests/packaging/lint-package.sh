#!/bin/bash
# Builds the Debian package from this build tree and runs lintian on it: any error or warning fails, except
# those overridden in packaging/debian/lintian-overrides, where every override must follow a comment that
# gives its reason. Exit 77 (skipped) without lintian.
# Usage: lint-package.sh <build dir> <source dir>
set -euo pipefail
build=$1
source=$2
if ! command -v lintian >/dev/null; then
    echo "lintian is not installed (./run deps installs it)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/*.deb)
fail=0

# An override without its reason is refused: the line before each one must be a comment.
overrides=$source/packaging/debian/lintian-overrides
awk -v file="$overrides" '
    /^[[:space:]]*$/ { prev = ""; next }
    /^#/ { prev = "#"; next }
    { if (prev == "") { printf "%s:%d: override without a reason (a comment above it): %s\n", file, NR, $0; bad = 1 }
      prev = "override" }
    END { exit bad }' "$overrides" || fail=1

# Tags go to standard output; standard error only says things about this machine (running as root).
status=0
lintian --tag-display-limit 0 --display-level ">=warning" --fail-on error,warning "$deb" >"$work/lintian.txt" \
    2>"$work/lintian.err" || status=$?
cat "$work/lintian.txt"
if [ $status -ne 0 ] || grep -qE '^[EW]: ' "$work/lintian.txt"; then
    echo "lintian: errors or warnings (not overridden), exit status $status"
    cat "$work/lintian.err"
    fail=1
fi
[ $fail -eq 0 ] && echo "lintian clean: $(basename "$deb")"
exit $fail
