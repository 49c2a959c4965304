#!/bin/bash
# Builds the Debian package from this build tree and checks what it installs and what it needs.
# Usage: check-package.sh <build dir>
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#' >"$work/files"
fail=0
expect() {
    if ! grep -qx "$1" "$work/files"; then
        echo "missing in the package: $1"
        fail=1
    fi
}
expect /opt/varno/TAV_VARNO_SYNC
expect /opt/varno/korva
if [ -x "$build/bin/Quentara" ]; then
    expect /opt/varno/Quentara
    expect /usr/share/applications/quentara.desktop
fi
expect /usr/lib/systemd/system/varno-sync.service
expect /usr/share/applications/varno-sync.desktop
expect /usr/share/icons/hicolor/256x256/apps/varno-sync.png
expect /usr/share/doc/varno/README.md
info=$(dpkg-deb -I "$deb")
for dep in libqt6sql6-ibase libqt6sql6-mysql libqt6core6; do
    if ! grep -q "Depends:.*$dep" <<<"$info"; then
        echo "the package does not depend on $dep"
        fail=1
    fi
done
for script in postinst prerm postrm; do
    dpkg-deb -I "$deb" "$script" >/dev/null 2>&1 || { echo "control script $script missing"; fail=1; }
done
# The service file must start what the package installs.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/system/varno-sync.service | grep -q '^ExecStart=/opt/varno/TAV_VARNO_SYNC --headless' ||
    { echo "the service does not start the installed integrator"; fail=1; }
[ $fail -eq 0 ] && echo "package ok: $(basename "$deb")"
exit $fail
