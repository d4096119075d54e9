#!/usr/bin/env bash
# Start-up time and peak memory of kestrin, to its first shown window and out, beside a minimal
# Qt Widgets program that shows a window of the same size: both in one run, on the same
# platform, interleaved so that both meet the same machine load.
#
# usage: bench/startup/run.sh [BUILD-DIR] [--runs N] [--xvfb]
#   BUILD-DIR  the build folder holding kestrin and bench/startup/startup_minimal (default: build)
#   --runs N   starts of each program (default 20; the first of each is a warm-up, not counted)
#   --xvfb     on a private Xvfb X server instead of Qt's offscreen platform
# Targets: time ratio <= 1.3 and peak resident memory ratio <= 1.3 (medians).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build runs=20 xvfb=0
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --xvfb) xvfb=1; shift ;;
    *) build=$1; shift ;;
  esac
done
kestrin=$build/kestrin minimal=$build/bench/startup/startup_minimal
for p in "$kestrin" "$minimal"; do
  [ -x "$p" ] || { echo "missing $p: cmake --build $build --target kestrin startup_minimal" >&2; exit 2; }
done

# A store, data and cache folder of this run only: the first start writes the file association
# and the drawn board, every later start finds them in place, as on a player's machine.
work=$(mktemp -d /tmp/kestrin-startup.XXXXXX)
xpid=""
cleanup() { [ -n "$xpid" ] && kill "$xpid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
export KESTRIN_QUIT_AFTER_SHOW=1
if [ "$xvfb" = 1 ]; then
  for n in $(seq 90 120); do [ -e /tmp/.X$n-lock ] || break; done
  Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
  export DISPLAY=:$n QT_QPA_PLATFORM=xcb
  for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
else
  export QT_QPA_PLATFORM=offscreen
fi

python3 - "$kestrin" "$minimal" "$runs" <<'PY'
import os, statistics, subprocess, sys, threading, time

kestrin, minimal, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def start(program):
    """Wall time to the end of the program and its peak resident memory (KiB)."""
    begin = time.perf_counter()
    child = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    watchdog = threading.Timer(30, child.kill)   # a start that never shows must not hang the run
    watchdog.start()
    _, status, usage = os.wait4(child.pid, 0)
    watchdog.cancel()
    elapsed = time.perf_counter() - begin
    if status != 0:
        sys.exit(f"{program} ended with status {status}")
    return elapsed, usage.ru_maxrss

samples = {kestrin: [], minimal: []}
for i in range(runs):
    for program in (kestrin, minimal):
        result = start(program)
        if i > 0:
            samples[program].append(result)

def median(program, index):
    return statistics.median(s[index] for s in samples[program])

k_time, m_time = median(kestrin, 0), median(minimal, 0)
k_rss, m_rss = median(kestrin, 1), median(minimal, 1)
platform = os.environ.get("QT_QPA_PLATFORM")
print(f"platform {platform}, {runs - 1} counted starts of each (medians)")
print(f"  kestrin          {k_time * 1000:7.1f} ms  {k_rss / 1024:6.1f} MiB peak")
print(f"  minimal Qt app   {m_time * 1000:7.1f} ms  {m_rss / 1024:6.1f} MiB peak")
time_ratio, rss_ratio = k_time / m_time, k_rss / m_rss
print(f"  time ratio   {time_ratio:.2f}  (target <= 1.3)")
print(f"  memory ratio {rss_ratio:.2f}  (target <= 1.3)")
sys.exit(0 if time_ratio <= 1.3 and rss_ratio <= 1.3 else 1)
PY
