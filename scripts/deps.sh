#!/usr/bin/env bash
# Installs what Kestrin' needs to build, run and test on Debian 12, when it is missing.
# Runs apt-get as root, or through sudo for an ordinary user.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  libcurl4-openssl-dev libgmime-3.0-dev libsqlite3-dev sqlite3
  libsecret-1-dev qtkeychain-qt6-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth xdotool trayer x11-utils imagemagick dbus gnome-keyring
  dovecot-imapd dovecot-lmtpd postfix openssl
  # desktop integration
  shared-mime-info desktop-file-utils xdg-utils fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" apt-get update -q
# Postfix asks no questions when it is told to be a plain local system.
echo "postfix postfix/main_mailer_type select No configuration" | "${as_root[@]}" debconf-set-selections
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
