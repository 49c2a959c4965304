#!/usr/bin/env bash
# clang-format over every C++ file of the tree, with the project's .clang-format.
#   format.sh apply   rewrite the files in place
#   format.sh check   change nothing; list the files that differ and fail when there is one
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-check}
if ! command -v clang-format >/dev/null; then
    echo "format: clang-format is missing (./run deps installs it)" >&2
    exit 2
fi
# Tracked files only: build folders and generated sources are never touched.
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
case $mode in
apply)
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 clang-format -i
    echo "format: ${#files[@]} files formatted"
    ;;
check)
    # One run over every file; each difference is reported as "<file>:<line>:<col>: error: ...".
    mapfile -t differ < <(printf '%s\0' "${files[@]}" | xargs -0 clang-format --dry-run 2>&1 |
        sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: \(warning\|error\): code should be clang-formatted.*/\1/p' | sort -u)
    if ((${#differ[@]})); then
        echo "format: ${#differ[@]} of ${#files[@]} files differ from .clang-format (./run format fixes them):" >&2
        printf '  %s\n' "${differ[@]}" >&2
        exit 1
    fi
    echo "format: ${#files[@]} files match .clang-format"
    ;;
*)
    echo "format: unknown mode '$mode' (apply or check)" >&2
    exit 2
    ;;
esac
