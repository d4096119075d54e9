"""One player's desktop: an X server (Xvfb) with a window manager (openbox), a tray (trayer)
and a session bus of its own, driven by real input through xdotool.

Each player of a mail game sits at a desk of their own, as two people at two computers would:
what one types can never land in the other's window, and each desk's screenshots show exactly
what that player sees.
"""

import os
import re
import shutil
import subprocess
import sys
import threading
import time

# A session bus that starts no services: a program that asks for the desktop keyring finds
# none at once (and falls back to ~/.netrc) instead of starting a real keyring daemon.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

TOOLS = ("Xvfb", "openbox", "trayer", "xdotool", "xprop", "import", "dbus-daemon")


class HarnessError(Exception):
    """What the harness could not do or see: the test fails with this text."""


def missing_tools():
    return [t for t in TOOLS if shutil.which(t) is None]


def wait_for(what, check, timeout=20.0, step=0.1):
    """Calls `check` until it returns something true, and returns that; fails after `timeout`."""
    end = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > end:
            raise HarnessError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(step)


class Window:
    def __init__(self, desk, wid):
        self.desk = desk
        self.id = wid

    def geometry(self):
        """(x, y, width, height) of the window on the screen, or None once it is gone."""
        out = self.desk.xdotool("getwindowgeometry", "--shell", self.id, check=False)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        try:
            return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        except KeyError:
            return None

    def title(self):
        return self.desk.xdotool("getwindowname", self.id, check=False).rstrip("\n")

    def __repr__(self):
        return f"<window {self.id} {self.title()!r} {self.geometry()}>"


class Desk:
    """Start with `with Desk(name, folder) as desk:`; everything it started is stopped at the
    end, also when the test fails half-way."""

    # Room for the main window, the options pane beside it and the tray, wherever the window lands.
    WIDTH, HEIGHT = 1280, 1024

    def __init__(self, name, folder, tray=True):
        self.name = name
        self.folder = folder
        self.tray = tray
        self.notifier = None
        self.shots = os.path.join(folder, "screens")
        self.logs = os.path.join(folder, "logs")
        self.display = None
        self.bus_address = None
        self._processes = []       # (name, Popen), stopped in reverse order
        self._shot_number = 0

    # --- life ---

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        for d in (self.shots, self.logs):
            os.makedirs(d, exist_ok=True)
        self._start_x()
        self._start_bus()
        env = self.env()
        self._spawn("openbox", ["openbox", "--sm-disable"], env)
        wait_for("the window manager", self._wm_running)
        if not self.tray:
            return
        # The tray must own its selection before a program looks for it.
        self._spawn("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                               "--width", "160", "--heighttype", "pixel", "--height", "28",
                               "--transparent", "false", "--tint", "0x404040",
                               "--SetDockType", "true"], env)
        wait_for("the tray", self._tray_running)

    def stop(self):
        for name, p in reversed(self._processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self._processes.clear()

    def _spawn(self, name, argv, env, **kw):
        log = open(os.path.join(self.logs, f"{name}.log"), "ab")
        p = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                             start_new_session=True, **kw)
        log.close()
        self._processes.append((name, p))
        return p

    def _start_x(self):
        # Xvfb picks a free display itself and says which on the pipe.
        r, w = os.pipe()
        try:
            self._spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0",
                                 f"{self.WIDTH}x{self.HEIGHT}x24", "-nolisten", "tcp", "-noreset"],
                        os.environ.copy(), pass_fds=(w,))
            os.close(w)
            w = None
            number = b""
            end = time.monotonic() + 20
            while not number.endswith(b"\n"):
                if time.monotonic() > end:
                    raise HarnessError("Xvfb did not say its display")
                chunk = os.read(r, 16)
                if not chunk:
                    raise HarnessError("Xvfb ended before it said its display")
                number += chunk
            self.display = ":" + number.decode().strip()
        finally:
            os.close(r)
            if w is not None:
                os.close(w)

    def _start_bus(self):
        bus_folder = os.path.join(self.folder, "bus")
        os.makedirs(bus_folder, exist_ok=True)
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(folder=bus_folder))
        p = subprocess.Popen(["dbus-daemon", "--config-file", config, "--nofork", "--print-address=1"],
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=open(os.path.join(self.logs, "dbus.log"), "ab"), start_new_session=True)
        self._processes.append(("dbus", p))
        self.bus_address = p.stdout.readline().decode().strip()
        if not self.bus_address:
            raise HarnessError("the session bus did not start")

    def _wm_running(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def _tray_running(self):
        return self.xdotool("search", "--class", "trayer", check=False).strip()

    def start_notifier(self, program):
        """Starts the desk's notification server (`program`, notification_server.cpp)."""
        self.notifier = Notifier(self, program)
        return self.notifier

    # --- tools ---

    def env(self, base=None):
        """The environment of a program on this desk: `base` (a player's own), or the desk's
        tools' with a home of their own, so that nothing is written into the real one."""
        if base is None:
            base = dict(os.environ, HOME=os.path.join(self.folder, "desk-home"))
            os.makedirs(base["HOME"], exist_ok=True)
        env = dict(base)
        for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "DESKTOP_SESSION"):
            env.pop(name, None)
        env["DISPLAY"] = self.display
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def run(self, argv, check=True):
        p = subprocess.run(argv, env=self.env(), stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           timeout=30)
        if check and p.returncode != 0:
            raise HarnessError(f"{' '.join(argv)} failed ({p.returncode}): {p.stderr.strip()}")
        return p.stdout

    def xdotool(self, *args, check=True):
        return self.run(["xdotool", *map(str, args)], check=check)

    def screenshot(self, label):
        """Saves the whole screen as screens/NN-label.png and returns its path."""
        self._shot_number += 1
        safe = re.sub(r"[^A-Za-z0-9_.-]+", "-", label).strip("-")
        path = os.path.join(self.shots, f"{self._shot_number:02d}-{safe}.png")
        self.run(["import", "-window", "root", path], check=False)
        return path

    # --- windows ---

    def windows(self, pid=None, title=None, visible=True, classname=None):
        """Windows of a process (or all), whose title matches the regular expression `title`
        (and whose program's class name is `classname`)."""
        # Every condition must hold (xdotool's default is any of them).
        args = ["search", "--all"]
        if visible:
            args.append("--onlyvisible")
        if pid is not None:
            args += ["--pid", pid]
        if classname is not None:
            args += ["--classname", classname]
        if title is not None or (pid is None and classname is None):
            args += ["--name", title if title is not None else "."]
        out = self.xdotool(*args, check=False)
        return [Window(self, w) for w in out.split()]

    def wait_window(self, what, pid=None, title=None, size=None, timeout=20.0):
        """Waits until a visible window with that title (and size, if given) is mapped."""
        def find():
            for w in self.windows(pid, title):
                g = w.geometry()
                if g and (size is None or g[2:] == tuple(size)):
                    return w
            return None
        return wait_for(what, find, timeout)

    def wait_gone(self, what, window, timeout=20.0):
        def gone():
            return all(w.id != window.id for w in self.windows())
        wait_for(what + " to close", gone, timeout)

    def active_window(self):
        out = self.xdotool("getactivewindow", check=False).strip()
        return Window(self, out) if out else None

    def click(self, window, x, y, button=1):
        """A real click at (x, y) inside the window: the pointer moves there first, as a hand would."""
        self.xdotool("mousemove", "--window", window.id, x, y)
        time.sleep(0.15)
        self.xdotool("click", button)
        time.sleep(0.3)

    def click_screen(self, x, y, button=1):
        self.xdotool("mousemove", x, y)
        time.sleep(0.15)
        self.xdotool("click", button)
        time.sleep(0.3)

    def key(self, *keys):
        """Presses keys on the keyboard, into whatever window has the focus."""
        for k in keys:
            self.xdotool("key", "--clearmodifiers", k)
            time.sleep(0.15)

    def type(self, text):
        self.xdotool("type", "--clearmodifiers", "--delay", "40", text)
        time.sleep(0.2)

    def clipboard(self):
        """What the desk's clipboard holds, as another program on the desk would paste it."""
        paste = ("import sys, tkinter\nroot = tkinter.Tk()\nroot.withdraw()\n"
                 "try:\n    sys.stdout.write(root.clipboard_get())\nexcept tkinter.TclError:\n    pass\n")
        p = subprocess.run([sys.executable, "-c", paste], env=dict(self.env(), PYTHONIOENCODING="utf-8"),
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, encoding="utf-8", timeout=30)
        return p.stdout

    def clear_clipboard(self):
        """Empties the clipboard: a program takes it over and ends."""
        take = "import tkinter\nroot = tkinter.Tk()\nroot.withdraw()\nroot.clipboard_clear()\nroot.update()\n"
        subprocess.run([sys.executable, "-c", take], env=self.env(), stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=30)

    def window_property(self, window, name):
        """A property of the window as xprop prints it ("" when it is not set)."""
        return self.run(["xprop", "-id", str(window.id), name], check=False)

    def focus_is(self, window):
        active = self.active_window()
        return active is not None and active.id == window.id


class Notifier:
    """The desk's notification server: what it was given to show, and a hand that clicks it."""

    def __init__(self, desk, program):
        self._lock = threading.Lock()
        self._shown = []          # (id, summary, body, actions)
        self._process = subprocess.Popen([program], env=desk.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=open(os.path.join(desk.logs, "notifier.log"), "ab"),
                                         text=True, start_new_session=True)
        desk._processes.append(("notifier", self._process))
        if self._process.stdout.readline().strip() != "ready":
            raise HarnessError("the notification server did not start")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self._process.stdout:
            if line.startswith("notify "):
                number, rest = line[len("notify "):].rstrip("\n").split(" ", 1)
                summary, body, actions = (unescape(x) for x in rest.split("|", 2))
                with self._lock:
                    self._shown.append((int(number), summary, body, actions.split(",")))

    def shown(self):
        with self._lock:
            return list(self._shown)

    def click(self, number, key="default"):
        """Clicks the notification (its default action), or the button of its action `key`, as
        the server sends it."""
        self._process.stdin.write(f"click {number} {key}\n")
        self._process.stdin.flush()


def unescape(text):
    """The notification server's line breaks ("\\n") and backslashes ("\\\\") back as they were."""
    return re.sub(r"\\(.)", lambda m: "\n" if m.group(1) == "n" else m.group(1), text)
