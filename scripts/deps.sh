#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run the demo.
# Safe to run again: packages already present are skipped by apt.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase libqt6sql6-mysql libqt6sql6-odbc
    libgl-dev
    firebird3.0-server firebird3.0-utils firebird-dev
    mariadb-server mariadb-client
    unixodbc tdsodbc
    libcurl4-openssl-dev
    xvfb xauth x11-apps imagemagick poppler-utils
    clang clang-format clang-tidy
    python3 openssl ccache
    # faketime: the date-trap check runs the date-sensitive tests under a fixed clock
    faketime
    qt6-charts-dev libqt6opengl6-dev
    # Qt's own texts (buttons, file and print dialogs) in Brazilian Portuguese: qtbase_pt_BR.qm
    qt6-translations-l10n
    # sd_notify for the headless integrator under systemd; systemd-analyze to verify the service unit;
    # lintian and file to check the Debian package
    libsystemd-dev systemd lintian file
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "deps: every package is installed"
    exit 0
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "deps: installing ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
# The Debian Firebird and MariaDB packages start system services; the project runs its own private
# servers and needs none of them.
if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
    $SUDO systemctl disable --now firebird3.0 mariadb >/dev/null 2>&1 || true
fi
