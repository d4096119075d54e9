#!/usr/bin/env bash
# Installs what Kestrin' needs on Debian 12, when it is missing. Runs apt-get as root, or
# through sudo for an ordinary user.
#   scripts/deps.sh play   what building and running the program needs (the default)
#   scripts/deps.sh test   that, and the tools of the test suite and the benchmarks
#   scripts/deps.sh MODE --list   only prints the packages of MODE, one a line
# The test suite starts its own mail servers on loopback: the Postfix and Dovecot packages it
# installs are left neither running nor enabled as system services.
set -euo pipefail
mode=${1:-play}

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  # a minimised window asks the X window manager for attention itself
  libxcb1-dev
  # libcurl's GnuTLS flavour: libetpan's headers depend on it, and the OpenSSL one would remove them
  libcurl4-gnutls-dev libgmime-3.0-dev libsqlite3-dev libetpan-dev libgnutls28-dev
  libsecret-1-dev qtkeychain-qt6-dev
  # desktop integration
  shared-mime-info desktop-file-utils xdg-utils fonts-dejavu-core
)
mail_services=(dovecot-imapd dovecot-lmtpd postfix)
case "$mode" in
  play) ;;
  test)
    packages+=(
      libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev sqlite3
      xvfb xauth xdotool trayer openbox x11-utils imagemagick dbus gnome-keyring openssl
      python3 python3-dbus python3-gi python3-dnslib
      # the screen-reader test reads the window through the accessibility bus (AT-SPI)
      at-spi2-core python3-pyatspi
      # the desktop's online accounts, run on a private bus by the mail tests
      gnome-online-accounts libsecret-tools gir1.2-goa-1.0
      "${mail_services[@]}"
    ) ;;
  *) echo "usage: $0 [play|test]" >&2; exit 2 ;;
esac

if [ "${2:-}" = --list ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" apt-get update -q

# Mail server packages installed now are for the tests only: no service of theirs may start
# during the install, and none is left enabled afterwards. One the machine already had stays
# as its owner set it up.
new_services=()
for p in postfix dovecot-core; do
  installed "$p" || new_services+=("${p%-core}")
done
policy=/usr/sbin/policy-rc.d
own_policy=false
if [ ${#new_services[@]} -gt 0 ] && [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | "${as_root[@]}" tee "$policy" >/dev/null
  "${as_root[@]}" chmod 755 "$policy"
  own_policy=true
fi
cleanup() { if $own_policy; then "${as_root[@]}" rm -f "$policy"; fi; }
trap cleanup EXIT

# Postfix asks no questions when it is told to be a plain local system.
echo "postfix postfix/main_mailer_type select No configuration" | "${as_root[@]}" debconf-set-selections
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"

# Remembered, so that the test suite can check that they stay off.
record=/var/lib/kestrin-tests/mail-services
if [ ${#new_services[@]} -gt 0 ]; then
  "${as_root[@]}" mkdir -p "$(dirname "$record")"
  printf '%s\n' "${new_services[@]}" | "${as_root[@]}" tee -a "$record" >/dev/null
fi
for s in "${new_services[@]}"; do
  if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
    "${as_root[@]}" systemctl disable --now "$s" >/dev/null 2>&1 || true
  else
    "${as_root[@]}" update-rc.d "$s" disable >/dev/null 2>&1 || true
    "${as_root[@]}" service "$s" stop >/dev/null 2>&1 || true
  fi
done
