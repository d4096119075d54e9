#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
#  1. the full build (program, library, widget tests on Qt's offscreen platform, benchmarks built);
#  2. the UI-free libraries once more under AddressSanitizer and UndefinedBehaviorSanitizer;
# with the loopback mail servers running for both.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DKESTRIN_WITH_UI=OFF -DKESTRIN_SANITIZE=ON -DKESTRIN_BENCH=OFF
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
echo "== full build =="
(cd build && ctest --output-on-failure -j "$jobs") || status=1
echo "== sanitizer build (UI-free libraries) =="
(cd build-asan && ctest --output-on-failure -j "$jobs") || status=1

echo "== fuzz: the game file reader, 20 seconds =="
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKESTRIN_FUZZ=ON \
      -DKESTRIN_WITH_UI=OFF -DKESTRIN_BENCH=OFF -DBUILD_TESTING=OFF
cmake --build build-fuzz --target fuzz_game_file -j "$jobs"
mkdir -p build-fuzz/corpus && cp tests/data/*.kgm build-fuzz/corpus/
build-fuzz/fuzz/fuzz_game_file -max_total_time=20 -artifact_prefix=build-fuzz/ build-fuzz/corpus \
  || status=1
exit $status
