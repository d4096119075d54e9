#!/usr/bin/env bash
# Start-up time and peak memory of kestrin, to its first shown window, beside a minimal Qt
# Widgets program that shows a window of the same size: both in one run, on the same platform,
# interleaved so that both meet the same machine load. The time is from the program's start to
# the moment its window is on the screen (each program prints that moment: the event loop is
# back from the window's first paint, and for kestrin the work of its start is done). Beside it,
# for kestrin, the time until the help balloon is on the screen too, where there is one: it
# shows at the window's first activation while help is on, which a desktop without a window
# manager never gives. The memory is the peak over the whole run, balloon and all.
#
# usage: bench/startup/run.sh [BUILD-DIR] [--runs N] [--xvfb] [--wm NAME] [--all] [--first] [--display N]
#   BUILD-DIR  the build folder holding kestrin and bench/startup/startup_minimal (default: build)
#   --runs N   starts of each program on each platform (default 20; the first of each is a
#              warm-up, not counted)
#   --xvfb     on a private Xvfb X server without a window manager, instead of Qt's offscreen
#              platform
#   --wm NAME  on a private Xvfb X server with the window manager NAME (e.g. openbox) running:
#              a window manager handles every window a program maps
#   --all      each of: offscreen, Xvfb, Xvfb with the window manager (--wm, default openbox);
#              prints one table
#   --first    every start a first start: each one gets settings, data and cache folders of its
#              own, as in a new home (the file association and the drawn board are made anew);
#              without it every start is a second start: the settings a first start's Exit
#              writes are in the store before the first of them
#   --display N  the X servers on displays :N and :N+1 (default: the first free ones)
# Targets (medians, on every platform measured): time ratio <= 1.10 (<= 1.25 for first starts)
# and peak resident memory ratio <= 1.10; the exit status is 1 when one is missed. The balloon's
# time is reported, as a ratio to the minimal program's time to its window, without a target.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build runs=20 xvfb=0 wm="" all=0 first=0 display=""
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --xvfb) xvfb=1; shift ;;
    --wm) wm=$2; xvfb=1; shift 2 ;;
    --all) all=1; shift ;;
    --first) first=1; shift ;;
    --display) display=$2; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
kestrin=$build/kestrin minimal=$build/bench/startup/startup_minimal tool=$build/src/hivekeep/hivekeep
for p in "$kestrin" "$minimal" "$tool"; do
  [ -x "$p" ] || { echo "missing $p: cmake --build $build --target kestrin startup_minimal" >&2; exit 2; }
done
if [ "$all" = 1 ]; then
  modes="offscreen xvfb wm:${wm:-openbox}"
elif [ -n "$wm" ]; then
  modes="wm:$wm"
elif [ "$xvfb" = 1 ]; then
  modes="xvfb"
else
  modes="offscreen"
fi
case $modes in
  *wm:*) command -v "${wm:-openbox}" >/dev/null || { echo "missing window manager ${wm:-openbox}" >&2; exit 2; } ;;
esac

# A store, data and cache folder of this run only: the first start writes the file association
# and the drawn board, every later start finds them in place, as on a player's machine.
work=$(mktemp -d /tmp/kestrin-startup.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
export KESTRIN_QUIT_AFTER_SHOW=1 KESTRIN_BENCH_WORK=$work KESTRIN_BENCH_DISPLAY=$display

# A second start finds what the first one's Exit wrote: a Single Player game with help on,
# sending by hand (no mail account), the game file in the documents folder. Without these the
# program would take the first start's defaults on every start.
if [ "$first" = 0 ]; then
  documents=$HOME/Documents
  [ -d "$documents" ] || documents=$HOME
  key="HKCU\\SOFTWARE\\Ambrel\\Kestrin'"
  "$tool" set "$key" SaveFilePath "$documents/Kestrin.kgm"
  "$tool" set "$key" Name ""
  "$tool" set "$key" LastOpponentEMail ""
  "$tool" set "$key" CurrentGame ""
  for value in AutoMail=0 HelpText=-1 Scan=1 Sleep=0 Auto-Popup=0 GameStyle=2; do
    "$tool" set -t dword "$key" "${value%%=*}" "${value#*=}"
  done
fi

python3 - "$kestrin" "$minimal" "$runs" "$first" $modes <<'PY'
import os, statistics, subprocess, sys, threading, time

kestrin, minimal, runs, first, modes = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1", sys.argv[5:]
TIME_TARGET = 1.25 if first else 1.10
MEMORY_TARGET = 1.10

def start(program, env):
    """Times from the start to the moments the program printed ({name: seconds}) and its peak
    resident memory (KiB)."""
    begin = time.monotonic_ns()   # the steady clock the programs print
    child = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    watchdog = threading.Timer(30, child.kill)   # a start that never shows must not hang the run
    watchdog.start()
    printed = child.stdout.read().decode()
    _, status, usage = os.wait4(child.pid, 0)
    watchdog.cancel()
    if status != 0:
        sys.exit(f"{program} ended with status {status}")
    moments = {name: (int(at) - begin) / 1e9 for name, at in (line.split() for line in printed.splitlines())}
    if "shown" not in moments:
        sys.exit(f"{program} did not say when its window was shown")
    return moments, usage.ru_maxrss

def wait_for(check, what, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if check():
            return
        time.sleep(0.05)
    sys.exit(f"{what} did not come up")

def quiet(command, env):
    return subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

servers = 0
def x_server():
    """A private Xvfb on the display given (the next one for the next server), else on a display
    number it picks itself (other programs may be starting servers at the same time):
    (process, environment)."""
    global servers
    given = os.environ.get("KESTRIN_BENCH_DISPLAY", "")
    screen = ["-screen", "0", "1280x1024x24", "-nolisten", "tcp"]
    if given:
        n = str(int(given) + servers)
        server = subprocess.Popen(["Xvfb", f":{n}", *screen], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    else:
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), *screen], pass_fds=(write_end,),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            n = announced.readline().strip()
        if not n:
            sys.exit("Xvfb did not come up")
    servers += 1
    env = dict(os.environ, DISPLAY=f":{n}", QT_QPA_PLATFORM="xcb")
    wait_for(lambda: quiet(["xdpyinfo"], env), "Xvfb")
    return server, env

def window_manager(name, env):
    """Starts `name` on the display of `env` and waits until it has taken the screen."""
    wm = subprocess.Popen([name], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # An EWMH window manager announces itself on the root window once it manages the screen.
    wait_for(lambda: b"window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                                   capture_output=True).stdout, name)
    return wm

def new_home(env, n):
    """The environment with settings, data and cache folders nobody has used."""
    home = os.path.join(os.environ["KESTRIN_BENCH_WORK"], f"home{n}")
    folders = {name: os.path.join(home, name) for name in ("config", "data", "cache")}
    for folder in folders.values():
        os.makedirs(folder)
    return dict(env, XDG_CONFIG_HOME=folders["config"], XDG_DATA_HOME=folders["data"],
                XDG_CACHE_HOME=folders["cache"])

homes = 0
def measure(env):
    """Medians: kestrin's time to its window, to its balloon (None without one) and memory,
    then the minimal program's time and memory."""
    global homes
    samples = {kestrin: [], minimal: []}
    for i in range(runs):
        for program in (kestrin, minimal):
            homes += 1
            result = start(program, new_home(env, homes) if first else env)
            if i > 0:
                samples[program].append(result)
    def median(program, name):
        values = [moments[name] for moments, _ in samples[program] if name in moments]
        # A balloon in some starts only would make a median of a part: none is given then.
        return statistics.median(values) if len(values) == len(samples[program]) else None
    def memory(program):
        return statistics.median(rss for _, rss in samples[program])
    return (median(kestrin, "shown"), median(kestrin, "balloon"), memory(kestrin),
            median(minimal, "shown"), memory(minimal))

rows = []
for mode in modes:
    processes = []
    try:
        if mode == "offscreen":
            label, env = "offscreen", dict(os.environ, QT_QPA_PLATFORM="offscreen")
        else:
            server, env = x_server()
            processes.append(server)
            label = "Xvfb, no window manager"
            if mode.startswith("wm:"):
                processes.insert(0, window_manager(mode[3:], env))
                label = f"Xvfb, {mode[3:]}"
        rows.append((label, *measure(env)))
    finally:
        for p in processes:
            p.terminate()
            p.wait()

print(f"{runs - 1} counted {'first ' if first else ''}starts of each program on each platform, interleaved (medians)")
print(f"{'':26} {'time to the window':^26}   {'kestrin balloon':^16}   {'peak memory':^26}")
print(f"{'platform':26} {'kestrin':>9} {'minimal':>9} {'ratio':>6}   {'time':>9} {'ratio':>6}   "
      f"{'kestrin':>9} {'minimal':>9} {'ratio':>6}")
missed = False
for label, k_time, k_balloon, k_rss, m_time, m_rss in rows:
    time_ratio, rss_ratio = k_time / m_time, k_rss / m_rss
    missed |= time_ratio > TIME_TARGET or rss_ratio > MEMORY_TARGET
    balloon = f"{k_balloon * 1000:6.1f} ms {k_balloon / m_time:6.2f}" if k_balloon is not None else f"{'none':>16}"
    print(f"{label:26} {k_time * 1000:6.1f} ms {m_time * 1000:6.1f} ms {time_ratio:6.2f}   {balloon}   "
          f"{k_rss / 1024:5.1f} MiB {m_rss / 1024:5.1f} MiB {rss_ratio:6.2f}")
print(f"targets: time ratio <= {TIME_TARGET} and peak memory ratio <= {MEMORY_TARGET} on every platform"
      f"{' -- missed' if missed else ' -- met'}")
sys.exit(1 if missed else 0)
PY
