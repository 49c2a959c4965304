#!/usr/bin/env bash
# Builds the core libraries (varno_common, varno_sync_core, quentara_compare: everything but the windows)
# with a second compiler, warnings as errors, so that code only one compiler accepts cannot creep in.
#   core-other-compiler.sh <source dir> <build dir> <C++ compiler>
# Exit 77 (skipped) when that compiler is not installed.
set -euo pipefail
src=$1 build=$2 cxx=$3
if ! command -v "$cxx" >/dev/null; then
    echo "core-other-compiler: $cxx is not installed" >&2
    exit 77
fi
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$src")} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
fi
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
    -DVARNO_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j 2 --target varno_common varno_sync_core quentara_compare
