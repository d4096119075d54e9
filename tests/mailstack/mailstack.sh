#!/bin/bash
# Loopback mail test stack (run as root; no systemd):
#   Postfix  SMTP 127.0.0.1:2525 (plain + STARTTLS), SMTPS 127.0.0.1:2465, AUTH PLAIN/LOGIN via Dovecot SASL
#     -> LMTP 127.0.0.1:2424 ->
#   Dovecot  IMAP 127.0.0.1:1143 (plain + STARTTLS), IMAPS 127.0.0.1:1993
#   users alice@example.test / alice-pw, bob@example.test / bob-pw, and carol@example.test / carol-pw
#   for tests that renumber a whole inbox (others must not meet that); mailboxes (sdbox) under $MT/mail, uid/gid $VUID.
# usage: MT=/some/dir ./mailstack.sh start|stop|status|gen
set -euo pipefail
MT=${MT:-$TMPDIR/mt}
VUID=${VUID:-5000}            # single static uid/gid owning all mailboxes (needs no /etc/passwd entry)
# MT_PORTBASE: added to every port, for a second stack beside the shared one (default 0).
# MT_OAUTH2_URL: an RFC 7662 token introspection URL; when set, the servers also take
#   XOAUTH2 and OAUTHBEARER sign-ins, whose tokens that URL checks (default: passwords only).
PB=${MT_PORTBASE:-0}
OAUTH2_URL=${MT_OAUTH2_URL:-}
SMTP=$((2525 + PB)) SMTPS=$((2465 + PB)) LMTP=$((2424 + PB)) IMAP=$((1143 + PB)) IMAPS=$((1993 + PB))
cmd=${1:-start}

gen() {
  mkdir -p "$MT"/{dovecot/run,dovecot/state,log,mail,tls,postfix/etc,postfix/spool,postfix/data}
  if [ ! -f "$MT/tls/cert.pem" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj /CN=localhost \
      -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
      -keyout "$MT/tls/key.pem" -out "$MT/tls/cert.pem" 2>/dev/null
  fi
  chmod 600 "$MT/tls/key.pem"
  chown "$VUID:$VUID" "$MT/mail"
  chown postfix "$MT/postfix/data"

  # ---------------- Dovecot ----------------
  cat > "$MT/dovecot/users" <<EOF
alice@example.test:{PLAIN}alice-pw
bob@example.test:{PLAIN}bob-pw
carol@example.test:{PLAIN}carol-pw
EOF
  # With token sign-in the passwords serve only the password mechanisms: otherwise a password
  # would pass as a token. "none" keeps LMTP delivery's lookups working.
  password_mechanisms=
  [ -n "$OAUTH2_URL" ] && password_mechanisms="  mechanisms = plain login none"
  cat > "$MT/dovecot/dovecot.conf" <<EOF
instance_name = mailtest${PB#0}
base_dir = $MT/dovecot/run
state_dir = $MT/dovecot/state
log_path = $MT/log/dovecot.log
protocols = imap lmtp
listen = 127.0.0.1
ssl = yes
ssl_cert = <$MT/tls/cert.pem
ssl_key = <$MT/tls/key.pem
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_verbose = yes
# test speed: no 2 s delay after a failed login, no per-IP brute-force penalty
auth_failure_delay = 0
first_valid_uid = $VUID
last_valid_uid = $VUID
# Dovecot's own format keeps its index as the truth: a delivery, flag or expunge costs the
# same in a big inbox as in a small one (Maildir re-reads its whole folder or UID list)
mail_location = sdbox:$MT/mail/%d/%n/sdbox
# test data only: no fsync after every write
mail_fsync = never
# A client idling on the inbox (the game's inbox watcher) hears of new mail within a second
# even where inotify cannot watch the mail folder (the default check is every 30 s)
mailbox_idle_check_interval = 1 secs
# The suite's mail tests run side by side as the same few users from 127.0.0.1: the default
# of 10 connections per user and address refuses a login when many of them connect at once
protocol imap {
  mail_max_userip_connections = 200
}
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $MT/dovecot/users
$password_mechanisms
}
userdb {
  driver = static
  args = uid=$VUID gid=$VUID home=$MT/mail/%d/%n
}
service anvil {
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
service auth {
  # SASL socket for Postfix smtpd (smtpd_sasl_type = dovecot)
  unix_listener auth-postfix {
    mode = 0666
  }
}
service imap-login {
  inet_listener imap {
    address = 127.0.0.1
    port = $IMAP
  }
  inet_listener imaps {
    address = 127.0.0.1
    port = $IMAPS
    ssl = yes
  }
}
service lmtp {
  inet_listener lmtp {
    address = 127.0.0.1
    port = $LMTP
  }
}
protocol lmtp {
  postmaster_address = postmaster@example.test
}
EOF
  if [ -n "$OAUTH2_URL" ]; then
    # RFC 7662 introspection: a refused token is answered 200 {"active": false}.
    cat > "$MT/dovecot/oauth2.conf.ext" <<EOF
introspection_mode = post
introspection_url = $OAUTH2_URL
username_attribute = username
active_attribute = active
active_value = true
timeout_msecs = 5000
EOF
    cat >> "$MT/dovecot/dovecot.conf" <<EOF
auth_mechanisms = plain login xoauth2 oauthbearer
passdb {
  driver = oauth2
  mechanisms = xoauth2 oauthbearer
  args = $MT/dovecot/oauth2.conf.ext
}
EOF
  fi

  # ---------------- Postfix ----------------
  P=$MT/postfix
  printf 'alice@example.test OK\nbob@example.test OK\ncarol@example.test OK\n' > "$P/etc/vmailbox"
  cat > "$P/etc/main.cf" <<EOF
compatibility_level = 3.6
queue_directory = $P/spool
data_directory = $P/data
mail_owner = postfix
setgid_group = postdrop
maillog_file = $MT/log/postfix.log
maillog_file_prefixes = $MT/log
myhostname = localhost
mydomain = localdomain
myorigin = localhost
mydestination =
local_recipient_maps =
alias_maps =
alias_database =
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
mynetworks = 127.0.0.1/32
biff = no
# nothing ever leaves this machine: only example.test is accepted, all else errors out
default_transport = error:outbound mail disabled in test stack
relay_transport = error:outbound mail disabled in test stack
virtual_mailbox_domains = example.test
virtual_mailbox_maps = texthash:$P/etc/vmailbox
virtual_transport = lmtp:inet:127.0.0.1:$LMTP
smtpd_relay_restrictions = permit_sasl_authenticated, reject_unauth_destination
smtpd_recipient_restrictions = reject_unlisted_recipient
smtpd_tls_cert_file = $MT/tls/cert.pem
smtpd_tls_key_file = $MT/tls/key.pem
smtpd_tls_security_level = may
smtpd_tls_auth_only = no
smtpd_sasl_auth_enable = yes
smtpd_sasl_type = dovecot
smtpd_sasl_path = $MT/dovecot/run/auth-postfix
smtpd_sasl_security_options = noanonymous
smtpd_sasl_tls_security_options = noanonymous
# a 10 MB attachment must reach the inbox, for the test that refuses it
message_size_limit = 20480000
EOF
  cat > "$P/etc/master.cf" <<EOF
# service type  private unpriv chroot wakeup maxproc command
127.0.0.1:$SMTP inet n   -   n   -   -   smtpd
127.0.0.1:$SMTPS inet n   -   n   -   -   smtpd -o smtpd_tls_wrappermode=yes
pickup    unix  n       -       n       60      1       pickup
cleanup   unix  n       -       n       -       0       cleanup
qmgr      unix  n       -       n       300     1       qmgr
tlsmgr    unix  -       -       n       1000?   1       tlsmgr
rewrite   unix  -       -       n       -       -       trivial-rewrite
bounce    unix  -       -       n       -       0       bounce
defer     unix  -       -       n       -       0       bounce
trace     unix  -       -       n       -       0       bounce
verify    unix  -       -       n       -       1       verify
flush     unix  n       -       n       1000?   0       flush
proxymap  unix  -       -       n       -       -       proxymap
smtp      unix  -       -       n       -       -       smtp
relay     unix  -       -       n       -       -       smtp
showq     unix  n       -       n       -       -       showq
error     unix  -       -       n       -       -       error
retry     unix  -       -       n       -       -       error
discard   unix  -       -       n       -       -       discard
lmtp      unix  -       -       n       -       -       lmtp
anvil     unix  -       -       n       -       1       anvil
scache    unix  -       -       n       -       1       scache
postlog   unix-dgram n  -       n       -       1       postlogd
EOF
}

waitport() { for i in $(seq 1 200); do (exec 3<>/dev/tcp/127.0.0.1/$1) 2>/dev/null && return 0; sleep 0.05; done; echo "port $1 not up" >&2; return 1; }

case "$cmd" in
  gen) gen ;;
  start)
    trap 'echo "mailstack: start failed, stopping what was started" >&2; "$0" stop' ERR
    gen
    dovecot -c "$MT/dovecot/dovecot.conf" -F > "$MT/log/dovecot.stderr" 2>&1 &
    echo $! > "$MT/dovecot.pid"
    waitport $LMTP; waitport $IMAP; waitport $IMAPS
    # 'postfix start' checks/creates the queue dirs, daemonizes master and returns once it is initialized
    postfix -c "$MT/postfix/etc" start > "$MT/log/postfix.stderr" 2>&1
    tr -d " " < "$MT/postfix/spool/pid/master.pid" > "$MT/postfix.pid"
    waitport $SMTP; waitport $SMTPS
    echo "up: dovecot pid $(cat "$MT/dovecot.pid"), postfix master pid $(cat "$MT/postfix.pid")"
    ;;
  stop)
    for s in postfix dovecot; do
      f="$MT/$s.pid"; [ -f "$f" ] || continue
      p=$(cat "$f"); kill "$p" 2>/dev/null || true
      for i in $(seq 1 200); do kill -0 "$p" 2>/dev/null || break; sleep 0.05; done
      kill -0 "$p" 2>/dev/null && { echo "$s $p did not stop; SIGKILL" >&2; kill -9 "$p"; }
      rm -f "$f"
    done
    echo stopped
    ;;
  status)
    for s in postfix dovecot; do f="$MT/$s.pid"; if [ -f "$f" ] && kill -0 "$(cat "$f")" 2>/dev/null; then echo "$s running pid $(cat "$f")"; else echo "$s not running"; fi; done
    ss -ltn | grep -E ":($SMTP|$SMTPS|$LMTP|$IMAP|$IMAPS)\\b" || true
    ;;
  *) echo "usage: $0 start|stop|status|gen" >&2; exit 2 ;;
esac
