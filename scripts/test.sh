#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
#  1. the full build (program, library, widget tests on Qt's offscreen platform, benchmarks built);
#  2. the UI-free libraries once more under AddressSanitizer and UndefinedBehaviorSanitizer;
# with the loopback mail servers running for both.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh test

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKESTRIN_BENCH=ON -DKESTRIN_WERROR=ON
cmake --build build -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DKESTRIN_WITH_UI=OFF -DKESTRIN_SANITIZE=ON -DKESTRIN_BENCH=OFF -DKESTRIN_WERROR=ON
cmake --build build-asan -j "$jobs"

# The mail servers live in a temporary folder for this run only.
if [ -x tests/mailstack/mailstack.sh ]; then
  export KESTRIN_MAILSTACK_DIR
  KESTRIN_MAILSTACK_DIR=$(mktemp -d /tmp/kestrin-mailstack.XXXXXX)
  chmod 755 "$KESTRIN_MAILSTACK_DIR"
  trap 'MT="$KESTRIN_MAILSTACK_DIR" "$root/tests/mailstack/mailstack.sh" stop || true; rm -rf "$KESTRIN_MAILSTACK_DIR"' EXIT
  MT="$KESTRIN_MAILSTACK_DIR" tests/mailstack/mailstack.sh start
fi

status=0
passed=0; failed=0
# Runs one ctest folder and adds its counts to the totals.
run_ctest() {
  local dir=$1 log
  log=$(mktemp)
  (cd "$dir" && ctest --output-on-failure -j "$jobs") 2>&1 | tee "$log" || status=1
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -n "$line" ]; then
    local total fail
    fail=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + total - fail)); failed=$((failed + fail))
  else
    status=1
  fi
  rm -f "$log"
}

echo "== fuzz: the game file reader, 20 seconds =="
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKESTRIN_FUZZ=ON \
      -DKESTRIN_WITH_UI=OFF -DKESTRIN_BENCH=OFF -DBUILD_TESTING=OFF -DKESTRIN_WERROR=ON
cmake --build build-fuzz --target fuzz_game_file fuzz_imap_answers -j "$jobs"
mkdir -p build-fuzz/corpus && cp tests/data/*.kgm build-fuzz/corpus/
if build-fuzz/fuzz/fuzz_game_file -max_total_time=20 -artifact_prefix=build-fuzz/ build-fuzz/corpus \
     > build-fuzz/fuzz.log 2>&1; then
  passed=$((passed + 1)); tail -n 2 build-fuzz/fuzz.log
else
  failed=$((failed + 1)); status=1; tail -n 40 build-fuzz/fuzz.log
fi

echo "== fuzz: the IMAP connection reading a server's answers, 20 seconds =="
mkdir -p build-fuzz/imap-corpus && cp fuzz/imap-seeds/* build-fuzz/imap-corpus/
if LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan-libetpan.supp \
     build-fuzz/fuzz/fuzz_imap_answers -max_total_time=20 -artifact_prefix=build-fuzz/imap- build-fuzz/imap-corpus \
     > build-fuzz/imap-fuzz.log 2>&1; then
  passed=$((passed + 1)); tail -n 2 build-fuzz/imap-fuzz.log
else
  failed=$((failed + 1)); status=1; tail -n 40 build-fuzz/imap-fuzz.log
fi

echo "== full build =="
run_ctest build
echo "== sanitizer build (UI-free libraries) =="
run_ctest build-asan

echo "total: $passed passed, $failed failed"
exit $status
