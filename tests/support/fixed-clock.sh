#!/usr/bin/env bash
# Runs a command, and every process it starts, on a clock set to a given local date and time; the clock
# runs on from there at the normal pace, and all the processes see the same time (libfaketime with an
# offset, so that a child started later does not go back to the starting time).
#
#   fixed-clock.sh "YYYY-MM-DD HH:MM:SS" command [arguments...]
#
# Servers that were started before keep the real clock, as another machine would. The monotonic clock is
# faked too: with it left alone, the library's timed waits on condition variables return at once (a
# QThread::wait with a timeout fails without waiting), while a faked one still measures intervals rightly.
set -euo pipefail

SCRIPT=$(basename "$0")
die() {
    echo "$SCRIPT: $*" >&2
    exit 2
}

[ $# -ge 2 ] || die "usage: $SCRIPT \"YYYY-MM-DD HH:MM:SS\" command [arguments...]"
WHEN=$1
shift
[[ $WHEN =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] || die "not a date and time: '$WHEN'"
target=$(date -d "$WHEN" +%s 2>/dev/null) || die "not a date and time: '$WHEN'"

# The multi-threaded build of the library: Qt and the database clients run threads of their own.
LIB=""
for candidate in /usr/lib/*/faketime/libfaketimeMT.so.1 /usr/lib/faketime/libfaketimeMT.so.1; do
    if [ -f "$candidate" ]; then
        LIB=$candidate
        break
    fi
done
[ -n "$LIB" ] || die "libfaketime not found (run scripts/deps.sh)"

# The offset is from the real clock, which the library adds it to: read it without the library, for a call
# from a command that already runs on a fixed clock.
offset=$((target - $(env -u LD_PRELOAD -u FAKETIME date +%s)))
if [ "$offset" -ge 0 ]; then
    export FAKETIME="+$offset"
else
    export FAKETIME="$offset"
fi
# The library keeps a semaphore and a shared memory segment named after the first process that loaded it,
# and destroys them when that process, or any fork of it, exits: a subshell of a script takes them away
# from the script's later commands, which may then fail at start. A pair that no process of the command
# owns (its maker is killed before it can clean up) lasts for the whole run and is removed after it.
# A pair left by a process that died without removing it (killed with SIGKILL) keeps a later process with
# the same pid from making its own; another try has another pid. (Whether a pair is still in use cannot be
# told from its name: this command's own pair outlives its maker by design.)
PAIR='^/(faketime_sem_[0-9]+) /(faketime_shm_[0-9]+)$'
for _ in 1 2 3 4 5; do
    shared=$(env -u FAKETIME_SHARED LD_PRELOAD="$LIB" bash -c 'printf "%s" "$FAKETIME_SHARED"; kill -KILL $$' 2>/dev/null) || true
    [[ $shared =~ $PAIR ]] && break
done
[[ $shared =~ $PAIR ]] || die "libfaketime made no shared clock"
SEM_FILE="/dev/shm/sem.${BASH_REMATCH[1]}"
SHM_FILE="/dev/shm/${BASH_REMATCH[2]}"
trap 'rm -f "$SEM_FILE" "$SHM_FILE"' EXIT
export FAKETIME_SHARED=$shared
export LD_PRELOAD="$LIB${LD_PRELOAD:+:$LD_PRELOAD}"
"$@"
