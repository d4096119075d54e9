#!/usr/bin/env bash
# Runs bench_mail against a mail stack of its own, in a temporary folder, started and stopped
# here. usage: bench/mail/run.sh <build dir> [benchmark options]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: $0 <build dir> [benchmark options]}; shift
[ -x "$build/bench/mail/bench_mail" ] || { echo "build the target bench_mail first" >&2; exit 2; }
if ss -ltn | grep -qE '127\.0\.0\.1:(2525|2465|2424|1143|1993)\b'; then
  echo "the mail stack ports are taken (the test suite may be running); try again later" >&2; exit 1
fi
export KESTRIN_MAILSTACK_DIR
KESTRIN_MAILSTACK_DIR=$(mktemp -d /tmp/kestrin-bench-mail.XXXXXX)
chmod 755 "$KESTRIN_MAILSTACK_DIR"
trap 'MT="$KESTRIN_MAILSTACK_DIR" "$root/tests/mailstack/mailstack.sh" stop >/dev/null || true; rm -rf "$KESTRIN_MAILSTACK_DIR"' EXIT
MT="$KESTRIN_MAILSTACK_DIR" "$root/tests/mailstack/mailstack.sh" start
"$build/bench/mail/bench_mail" "$@"
