#!/bin/bash
# The service unit: systemd-analyze verify finds nothing to say about it, and it is the supervised,
# confined service the package promises. Exit 77 (skipped) without systemd-analyze.
# Usage: verify-unit.sh <unit file> <integrator executable>
set -euo pipefail
unit=$1
program=$2
if ! command -v systemd-analyze >/dev/null; then
    echo "systemd-analyze is not installed"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
# verify checks that ExecStart's program exists: the copy runs the built integrator instead of /opt/varno's.
sed "s#^ExecStart=/opt/varno/TAV_VARNO_SYNC#ExecStart=$program#" "$unit" >"$work/varno-sync.service"
grep -q "^ExecStart=$program --headless" "$work/varno-sync.service" || { echo "ExecStart is not /opt/varno/TAV_VARNO_SYNC --headless"; fail=1; }
# Unknown keys and bad values are only warnings to verify: any output fails.
if ! out=$(cd "$work" && systemd-analyze verify ./varno-sync.service 2>&1) || [ -n "$out" ]; then
    echo "systemd-analyze verify:"
    echo "$out"
    fail=1
fi
for line in Type=notify NotifyAccess=main WatchdogSec= NoNewPrivileges=yes ProtectSystem=strict PrivateTmp=yes \
    ProtectHome=yes 'ReadWritePaths=/var/lib/varno /run/lock$' User=varno; do
    grep -q "^$line" "$unit" || { echo "the unit lacks $line"; fail=1; }
done
# The programmed closing ends the program with exit 0 every night: the service must start again, after a
# delay that takes it past the closing minute (a start within it would close again at once) and well within
# a few minutes.
grep -q '^Restart=always$' "$unit" || { echo "the unit lacks Restart=always: the programmed closing would end the service for good"; fail=1; }
restart_sec=$(sed -n 's/^RestartSec=\([0-9]*\)s\{0,1\}$/\1/p' "$unit")
if [ -z "$restart_sec" ] || [ "$restart_sec" -lt 60 ] || [ "$restart_sec" -gt 120 ]; then
    echo "RestartSec must be from 60 to 120 seconds (found '${restart_sec}')"
    fail=1
fi
# Writable only where the integrator writes: its folder, and the machine's lock folder, where its
# single-instance lock is seen by every copy on the machine (the private /tmp would hide it).
if grep '^ReadWritePaths=' "$unit" | grep -v '^ReadWritePaths=/var/lib/varno /run/lock$'; then
    echo "the unit makes more than /var/lib/varno and /run/lock writable"
    fail=1
fi
[ $fail -eq 0 ] && echo "unit ok"
exit $fail
