#!/usr/bin/env bash
# Checks of the set-up scripts.
#   check_setup.sh play-list DEPS   the play command installs no test tool and no mail server
#   check_setup.sh services         no system mail service is enabled or running
set -euo pipefail

case "$1" in
  play-list)
    play=$("$2" play --list)
    test=$("$2" test --list)
    bad=$(grep -xE 'postfix|dovecot-.*|xvfb|xdotool|trayer|openbox|clang|libgtest-dev|libbenchmark-dev|gnome-keyring' <<<"$play" || true)
    if [ -n "$bad" ]; then echo "the play command installs test tools: $bad"; exit 1; fi
    # Everything the program needs is in the test list too.
    missing=$(comm -23 <(sort <<<"$play") <(sort <<<"$test"))
    if [ -n "$missing" ]; then echo "the test command lacks: $missing"; exit 1; fi
    ;;
  services)
    # Only the services whose packages the test command installed: a mail server the
    # machine's owner set up is theirs to run.
    record=/var/lib/kestrin-tests/mail-services
    [ -f "$record" ] || { echo "the test command installed no mail server here"; exit 0; }
    status=0
    for s in $(sort -u "$record"); do
      if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
        if systemctl is-enabled --quiet "$s" 2>/dev/null || systemctl is-active --quiet "$s" 2>/dev/null; then
          echo "system service $s is enabled or running"; status=1
        fi
      elif compgen -G "/etc/rc[2-5].d/S*$s" >/dev/null; then
        echo "system service $s starts at boot"; status=1
      fi
    done
    # The system's own servers keep their process ids in the system folders; the tests' own
    # servers run from a temporary folder.
    for pidfile in /run/dovecot/master.pid /var/spool/postfix/pid/master.pid; do
      if [ -f "$pidfile" ] && kill -0 "$(tr -dc 0-9 <"$pidfile")" 2>/dev/null; then
        echo "a system mail server runs ($pidfile)"; status=1
      fi
    done
    exit $status
    ;;
  *) echo "usage: $0 play-list DEPS | services" >&2; exit 2 ;;
esac
