#!/usr/bin/env bash
# Holds the layers to the directions they were built in, by reading the sources' includes:
#   - sync/log sits below sync/context: the context owns the trace and the occurrence log and hands them
#     what they work with, so nothing under sync/log includes a context/ header;
#   - widgets belong to the shells: no QtWidgets header is included under sync/ outside shell/ (main.cpp,
#     the program that starts the shell, aside), under analysis/compare, nor in common/ outside ui/.
#   layering.sh <source dir> <include dir>...
# The include dirs are those of Qt6::Widgets; the one named QtWidgets gives the module's header names.
set -euo pipefail
src=$1
shift
widgets=
for dir in "$@"; do
    [[ $(basename "$dir") == QtWidgets && -d $dir ]] && widgets=$dir
done
if [[ -z $widgets ]]; then
    echo "layering: the QtWidgets include folder is not among: $*" >&2
    exit 1
fi
cd "$src"
status=0

# Every include line of the C++ sources below the folders given, as file:line:text.
includes() {
    find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
        xargs -0 grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' || true
}

found=$(includes sync/log | grep -E '[<"]context/' || true)
if [[ -n $found ]]; then
    echo "sync/log includes sync/context (the context includes the log, not the other way round):"
    echo "$found"
    status=1
fi

names=$(find "$widgets" -maxdepth 1 -type f -printf '%f\n' | sed 's/[.]/[.]/g' | paste -sd '|')
pattern="[<\"](QtWidgets(/($names))?|$names)[>\"]"
found=$( (
    includes sync | grep -vE '^sync/(shell/|main[.]cpp:)'
    includes analysis/compare
    includes common | grep -v '^common/ui/'
) | grep -E "$pattern" || true)
if [[ -n $found ]]; then
    echo "QtWidgets outside the shells:"
    echo "$found"
    status=1
fi
exit $status
