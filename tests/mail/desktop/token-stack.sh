#!/bin/bash
# A mail stack of the token tests' own beside the shared one: the loopback Postfix and Dovecot
# of tests/mailstack/mailstack.sh on ports moved by 23000 (IMAP 24143, SMTP 25525, ...), whose
# Dovecot also takes XOAUTH2 and OAUTHBEARER with tokens checked by token_endpoint.py.
#   token-stack.sh start|stop FOLDER
# Good tokens: "kestrin-token-alice" for alice@example.test, "kestrin-token-bob" for bob.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cmd=${1:?start or stop}
dir=${2:?folder}
export MT=$dir MT_PORTBASE=23000
endpoint_port=31080

stop() {
  [ -d "$dir" ] || return 0
  "$here/../../mailstack/mailstack.sh" stop >/dev/null 2>&1 || true
  if [ -f "$dir/endpoint.pid" ]; then
    kill "$(cat "$dir/endpoint.pid")" 2>/dev/null || true
    rm -f "$dir/endpoint.pid"
  fi
}

case "$cmd" in
  start)
    stop  # what an interrupted run left
    mkdir -p "$dir"
    chmod 755 "$dir"  # the mail servers run as other users
    printf 'kestrin-token-alice alice@example.test\nkestrin-token-bob bob@example.test\n' > "$dir/tokens"
    /usr/bin/python3 "$here/token_endpoint.py" "$endpoint_port" "$dir/tokens" "$dir/endpoint.pid" \
      > "$dir/endpoint.log" 2>&1 &
    for _ in $(seq 1 100); do (exec 3<>"/dev/tcp/127.0.0.1/$endpoint_port") 2>/dev/null && break; sleep 0.05; done
    MT_OAUTH2_URL="http://127.0.0.1:$endpoint_port/introspect" "$here/../../mailstack/mailstack.sh" start ||
      { stop; exit 1; }
    ;;
  stop)
    stop
    # The stack's own folder only (its mailboxes and keys): never a folder it was not given.
    case "$(basename "$dir")" in kestrin-token-mailstack-*) rm -rf "$dir" ;; esac
    ;;
  *) echo "usage: $0 start|stop FOLDER" >&2; exit 2 ;;
esac
