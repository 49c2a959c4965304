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
expect /usr/share/doc/varno/copyright
expect /usr/share/doc/varno/changelog.gz
expect /usr/share/lintian/overrides/varno
info=$(dpkg-deb -I "$deb")
# qt6-translations-l10n: Qt's own texts in Portuguese, which both programs load at start.
for dep in libqt6sql6-ibase libqt6sql6-mysql libqt6core6 qt6-translations-l10n; do
    if ! grep -q "Depends:.*$dep" <<<"$info"; then
        echo "the package does not depend on $dep"
        fail=1
    fi
done
for dep in adduser init-system-helpers; do
    grep -q "Depends:.*$dep" <<<"$info" || { echo "the package does not depend on $dep (its maintainer scripts use it)"; fail=1; }
done
for script in postinst prerm postrm; do
    dpkg-deb -I "$deb" "$script" >/dev/null 2>&1 || { echo "control script $script missing"; fail=1; }
done
# The service file must start what the package installs.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/system/varno-sync.service | grep -q '^ExecStart=/opt/varno/TAV_VARNO_SYNC --headless' ||
    { echo "the service does not start the installed integrator"; fail=1; }
# The service is handled through the systemd maintainer-script helpers, never systemctl start/stop/enable.
for script in postinst prerm postrm; do
    if dpkg-deb -I "$deb" "$script" | grep -E '^[^#]*systemctl' | grep -v daemon-reload; then
        echo "$script calls systemctl"
        fail=1
    fi
done
dpkg-deb -I "$deb" postinst | grep -q 'deb-systemd-helper' || { echo "postinst does not use deb-systemd-helper"; fail=1; }
# The changelog's latest entry is this package's version.
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/varno/changelog.gz | gunzip | head -1 | grep -qF "varno ($version)" ||
    { echo "the changelog's latest entry is not version $version"; fail=1; }
# Stripped programs, their debug symbols in the dbgsym package beside it, found by build id.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
for program in "$work"/root/opt/varno/*; do
    if file "$program" | grep -q 'not stripped'; then
        echo "not stripped: ${program#"$work/root"}"
        fail=1
    fi
done
dbgsym=$(ls "$work"/*.ddeb 2>/dev/null || true)
if [ -z "$dbgsym" ]; then
    echo "no debug symbol package (varno-dbgsym) beside the package"
    fail=1
else
    id=$(file "$work/root/opt/varno/TAV_VARNO_SYNC" | sed -n 's/.*BuildID\[sha1\]=\([0-9a-f]*\).*/\1/p')
    # The whole listing first: grep -q would stop reading early and dpkg-deb die of the closed pipe.
    listing=$(dpkg-deb -c "$dbgsym")
    grep -qF "/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" <<<"$listing" ||
        { echo "varno-dbgsym lacks the debug symbols of TAV_VARNO_SYNC (build id $id)"; fail=1; }
fi
[ $fail -eq 0 ] && echo "package ok: $(basename "$deb")"
exit $fail
