#!/usr/bin/env bash
# Installs what is missing, builds Kestrin' and starts it. Arguments go to kestrin
# (for example the path of a game file).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh play
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DKESTRIN_BENCH=OFF \
      -DKESTRIN_WERROR=OFF >/dev/null
cmake --build build --target kestrin
exec build/kestrin "$@"
