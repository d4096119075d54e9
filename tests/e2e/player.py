"""One player: a home of their own (settings store, ~/.netrc, documents folder), the real
`kestrin` program on their desk, and the clicks and keys that play it.

Positions are the program's own layout, in twips (15 to the pixel), as it places its controls;
a click goes to the middle of a control, or near the left of an option button or check box,
where its box is.
"""

import os
import subprocess
import time

from desk import HarnessError, wait_for
from gamefile import Game

TWIPS_PER_PIXEL = 15
MAIN_SIZE = (484, 368)
DIALOG_SIZE = (148, 312)
OPTIONS_SIZE = (152, 260)
SETTINGS_KEY = "HKCU\\SOFTWARE\\Ambrel\\Kestrin'"
MAIL_KEY = SETTINGS_KEY + "\\Mail"
CHALLENGES_KEY = SETTINGS_KEY + "\\Challenges"
SMTP_URL = "smtp://127.0.0.1:2525"
IMAP_URL = "imap://127.0.0.1:1143"


def px(twips):
    return int(twips / TWIPS_PER_PIXEL)


def rect(left, top, width, height, parent=(0, 0)):
    """A control's rectangle in pixels of its window; `parent` is the twips origin of the frame
    that holds it."""
    return (px(parent[0] + left), px(parent[1] + top), px(width), px(height))


def middle(r):
    return (r[0] + r[2] // 2, r[1] + r[3] // 2)


def box_of(r):
    """Where to click an option button or check box: on its box, left in the control."""
    return (r[0] + 6, r[1] + r[3] // 2)


# The main window.
MAIN = {
    "Btn_Options": rect(4995, 435, 960, 450),
    "Btn_Exit": rect(6135, 420, 915, 465),
    "Btn_LoadGame": rect(5040, 4200, 930, 465),
    "Btn_New": rect(6105, 4200, 945, 465),
    "lblSleep": rect(6570, 2565, 480, 210),  # beside the turn token
}


def cell_rect(i):
    return rect(75 + 480 * (i % 10), 120 + 480 * (i // 10), 480, 480)


# The options pane; the option buttons and check boxes sit in frames.
FRA_GAME, FRAME2, FRAME3 = (255, 630), (255, 1440), (255, 1920)
OPTIONS = {
    "Mail": rect(60, 240, 615, 255, FRA_GAME),
    "Local": rect(840, 225, 735, 255, FRA_GAME),
    "Single Player": rect(60, 510, 1275, 255, FRA_GAME),
    "Auto": rect(105, 195, 630, 240, FRAME2),
    "Manual": rect(840, 195, 825, 240, FRAME2),
    "Scan for return mail": rect(105, 210, 1755, 255, FRAME3),
    "Sleep": rect(105, 480, 735, 240, FRAME3),
    "Auto Pop-up": rect(105, 735, 1215, 225, FRAME3),
    "Txt_Email": rect(360, 3450, 1740, 180),
}

# The Mail new-game dialog and the invitation dialog.
NEW_GAME = {
    "Txt_P1Name": rect(120, 285, 1965, 225),
    "Txt_OppMail": rect(105, 930, 1965, 225),
    "Btn_OK": rect(120, 3885, 1965, 270),
}
NEW_GAME2 = {
    "Txt_P2Name": rect(195, 2940, 1845, 225),
    "Txt_OppMail": rect(195, 3585, 1845, 225),
    "Btn_OK": rect(195, 4035, 780, 435),
}


class Player:
    def __init__(self, desk, name, address, password, folder, kestrin, hivekeep):
        self.desk = desk
        self.name = name
        self.address = address
        self.password = password
        self.folder = folder
        self.kestrin = kestrin
        self.hivekeep = hivekeep
        self.home = os.path.join(folder, "home")
        self.documents = os.path.join(self.home, "Documents")
        self.downloads = os.path.join(self.home, "Downloads")
        self.game_file = os.path.join(self.documents, "Kestrin.kgm")
        self.process = None
        self.main = None
        self.handled = []
        self._runs = 0

    # --- the home, before the program first starts ---

    def env(self):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": os.environ.get("KESTRIN_E2E_LANG", "C.UTF-8"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DOCUMENTS_DIR": self.documents,
            "XDG_RUNTIME_DIR": os.path.join(self.folder, "runtime"),
            "TMPDIR": os.path.join(self.folder, "tmp"),
            "QT_QPA_PLATFORM": "xcb",
        }
        # Passed through for the program, when the test is asked to (for example polling only).
        for name, value in os.environ.items():
            if name.startswith("KESTRIN_") and name not in ("KESTRIN_MAILSTACK_DIR",):
                env[name] = value
        return self.desk.env(env)

    def prepare(self, settings):
        """Makes the home and writes the settings store as the player left it: the mail account
        (password in ~/.netrc only) and the game's settings in `settings` ({name: value}; an
        int is written as a number)."""
        env = self.env()
        for d in (self.documents, self.downloads, env["XDG_CONFIG_HOME"], env["XDG_DATA_HOME"],
                  env["XDG_CACHE_HOME"], env["TMPDIR"]):
            os.makedirs(d, exist_ok=True)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        # Where the desktop says the documents are: the program's default game file goes there.
        with open(os.path.join(env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOCUMENTS_DIR="$HOME/Documents"\nXDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        netrc = os.path.join(self.home, ".netrc")
        fd = os.open(netrc, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w") as f:
            f.write(f"machine 127.0.0.1 login {self.address} password {self.password}\n")
        os.chmod(netrc, 0o600)

        for key, value in (("Address", self.address), ("IMAPURL", IMAP_URL), ("SMTPURL", SMTP_URL),
                           ("UserName", self.address), ("Timeout", 20)):
            self.set_setting(MAIL_KEY, key, value)
        for key, value in settings.items():
            self.set_setting(SETTINGS_KEY, key, value)
        self.check_mail()

    def check_mail(self):
        """The program's own account check: a broken account shows here, not as a lost move."""
        p = subprocess.run([self.kestrin, "--check-mail"], env=self.env(), stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=120)
        if p.returncode != 0 or "password from ~/.netrc" not in p.stdout:
            raise HarnessError(f"{self.name}'s mail account does not work:\n{p.stdout}{p.stderr}")

    def set_setting(self, key, name, value):
        argv = [self.hivekeep, "set"]
        if isinstance(value, int):
            argv += ["-t", "dword"]
        argv += [key, name, str(value)]
        p = subprocess.run(argv, env=self.env(), capture_output=True, text=True, timeout=30)
        if p.returncode != 0:
            raise HarnessError(f"hivekeep set {name} for {self.name} failed: {p.stderr.strip()}")

    def record_handled(self, challenges):
        """Writes the challenges ((start time, address) pairs) into the store as answered before:
        the program never offers them."""
        self.handled += challenges
        self.set_setting(CHALLENGES_KEY, "Handled", "".join(f"{t}\t{a}\t\n" for t, a in self.handled))

    def setting(self, name, key=SETTINGS_KEY):
        """A stored value as the hivekeep tool prints it, or None when it is missing."""
        p = subprocess.run([self.hivekeep, "get", key, name], env=self.env(), capture_output=True, text=True,
                           timeout=30)
        return p.stdout.rstrip("\n") if p.returncode == 0 else None

    # --- the program ---

    def start(self, *args, expect_main=True):
        """Starts kestrin as the player would from a file manager or a shell."""
        self._runs += 1
        log = open(os.path.join(self.desk.logs, f"kestrin-{self._runs}.log"), "ab")
        self.process = subprocess.Popen([self.kestrin, *args], env=self.env(), cwd=self.home,
                                        stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        log.close()
        if expect_main:
            self.main = self.wait_main()
        return self.process

    def wait_main(self, timeout=30.0):
        w = self.desk.wait_window(f"{self.name}'s Kestrin' window", pid=self.process.pid, title="^Kestrin'$",
                                  size=MAIN_SIZE, timeout=timeout)
        self.main = w
        return w

    def main_shown(self):
        return any(w.geometry() and w.geometry()[2:] == MAIN_SIZE
                   for w in self.desk.windows(self.process.pid, "^Kestrin'$"))

    def other_windows(self):
        """The program's windows on the screen besides the main window and the tray icon: boxes,
        dialogs, balloons."""
        tray = [w.id for w in self.desk.windows(self.process.pid) if self._is_tray_icon(w)]
        return [w for w in self.desk.windows(self.process.pid)
                if (self.main is None or w.id != self.main.id) and w.id not in tray]

    def running(self):
        return self.process is not None and self.process.poll() is None

    def stop(self):
        """Ends the program if the test has not: the harness's own clean-up."""
        if self.running():
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def shot(self, label):
        return self.desk.screenshot(f"{self.name}-{label}")

    # --- windows the program opens ---

    def dialog(self, title, size=None, timeout=20.0):
        return self.desk.wait_window(f"{self.name}'s window {title!r}", pid=self.process.pid, title=title,
                                     size=size, timeout=timeout)

    def other_window(self, what, title, timeout=20.0):
        """A window with that exact title that is not the main window (which may share it)."""
        def find():
            for w in self.desk.windows(self.process.pid, "^" + regex_escape(title) + "$"):
                g = w.geometry()
                if g and (self.main is None or w.id != self.main.id) and g[2:] != MAIN_SIZE:
                    return w
            return None
        return wait_for(f"{self.name}'s {what}", find, timeout)

    def message_box(self, title, timeout=20.0):
        """Waits for a message box with that exact title and gives it the keyboard."""
        box = self.other_window(f"message box {title!r}", title, timeout)
        # A box that opens while the pointer or the focus is busy elsewhere may not get the
        # keyboard at once: ask the window manager, and failing that click on the box itself.
        self.desk.xdotool("windowactivate", box.id, check=False)
        try:
            wait_for(f"{title!r} to take the keyboard", lambda: self.desk.focus_is(box), 3)
        except HarnessError:
            self.desk.click(box, 8, 8)
            wait_for(f"{title!r} to take the keyboard", lambda: self.desk.focus_is(box), 10)
        return box

    def answer(self, title, key, timeout=20.0):
        """Answers a message box by a key, as a player at the keyboard would (alt+y for Yes,
        Return for the default button, Escape to cancel)."""
        box = self.message_box(title, timeout)
        self.shot(f"box-{title}")
        self.desk.key(key)
        self.desk.wait_gone(f"message box {title!r}", box)

    # --- input ---

    def click(self, window, point):
        self.desk.click(window, *point)

    def click_main(self, control):
        self.click(self.main, middle(MAIN[control]))

    def click_cell(self, i):
        self.click(self.main, middle(cell_rect(i)))

    def fill(self, window, r, text):
        """Clicks into a text box, selects what it holds and types over it."""
        self.click(window, middle(r))
        self.desk.key("ctrl+a")
        self.desk.type(text)

    # --- what the player does ---

    def open_options(self):
        self.click_main("Btn_Options")
        return self.dialog("^Kestrin' - Options$", OPTIONS_SIZE)

    def close_options(self, pane):
        self.click_main("Btn_Options")
        self.desk.wait_gone("the options pane", pane)

    def choose_options(self, style="Mail", sending="Auto", opponent=None, ticks=()):
        """The options pane: game style, sending, the opponent's address, and check boxes to
        tick (each named by its caption; a box is clicked only when it must change)."""
        pane = self.open_options()
        self.shot("options-open")
        self.click(pane, box_of(OPTIONS[style]))
        self.click(pane, box_of(OPTIONS[sending]))
        if opponent is not None:
            self.fill(pane, OPTIONS["Txt_Email"], opponent)
        for caption in ticks:
            self.click(pane, box_of(OPTIONS[caption]))
        self.shot("options-chosen")
        self.close_options(pane)

    def new_mail_game(self, name, opponent):
        """New, then the Mail new-game dialog: the player's name and the opponent's address, OK."""
        self.click_main("Btn_New")
        dialog = self.dialog("^Kestrin' - New Mail Game$", DIALOG_SIZE)
        # Its activation opens or closes the options pane; let that settle before typing.
        time.sleep(1.0)
        self.fill(dialog, NEW_GAME["Txt_P1Name"], name)
        self.fill(dialog, NEW_GAME["Txt_OppMail"], opponent)
        self.shot("new-mail-game")
        self.click(dialog, middle(NEW_GAME["Btn_OK"]))
        self.desk.wait_gone("the new-game dialog", dialog)
        self.shot("new-game-started")

    def accept_invitation(self, name, opponent=None):
        """The invitation dialog that a challenge's game file opens: name, address (None: left
        as the program filled it in), OK."""
        dialog = self.dialog("^Kestrin'$", DIALOG_SIZE)
        self.shot("invitation")
        self.fill(dialog, NEW_GAME2["Txt_P2Name"], name)
        if opponent is not None:
            self.fill(dialog, NEW_GAME2["Txt_OppMail"], opponent)
        self.shot("invitation-filled")
        self.click(dialog, middle(NEW_GAME2["Btn_OK"]))
        self.desk.wait_gone("the invitation dialog", dialog)
        self.shot("invitation-accepted")

    def place_stone(self, cell, stones_after, path=None, timeout=60.0):
        """Clicks a cell and waits until the game file holds the move (`stones_after` stones)."""
        path = path or self.game_file
        self.click_cell(cell)

        def saved():
            try:
                g = Game.read(path)
            except OSError:
                return None
            return g if g.owner(cell) and len(g.stones()) == stones_after else None
        game = wait_for(f"{self.name}'s move at cell {cell} in {path}", saved, timeout)
        self.shot(f"stone-{cell}")
        return game

    def exit(self, answers=(("Are you leaving me?", "alt+y"),), timeout=30.0):
        """Exit, answering the program's questions by keys; waits for the program to end."""
        self.click_main("Btn_Exit")
        for title, key in answers:
            self.answer(title, key)
        try:
            code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.shot("exit-hangs")
            raise HarnessError(f"{self.name}'s Kestrin' did not end after Exit")
        if code != 0:
            raise HarnessError(f"{self.name}'s Kestrin' ended with status {code}")

    # --- the tray ---

    def tray_icon(self, timeout=20.0):
        """The program's icon in the tray: a small window of its own docked in trayer, which
        carries the program's class but no process id (this desk runs one Kestrin' at a time)."""
        def find():
            return next((w for w in self.desk.windows(classname="kestrin") if self._is_tray_icon(w)), None)
        return wait_for(f"{self.name}'s tray icon", find, timeout)

    def _is_tray_icon(self, window):
        g = window.geometry()
        return bool(g and g[2] <= 32 and g[3] <= 32 and g[1] < 28 and g[0] >= self.desk.WIDTH - 200)

    def point_at_tray(self):
        g = self.tray_icon().geometry()
        self.desk.xdotool("mousemove", g[0] + g[2] // 2, g[1] + g[3] // 2)

    def tray_balloon(self, timeout=60.0):
        """The tray icon's message balloon: a small frameless window of the program's own,
        at the top of the screen under the tray, its arrow reaching up to the icon (which
        carries the program's id too, and is far smaller)."""
        def find():
            for w in self.desk.windows(self.process.pid):
                g = w.geometry()
                if g and (self.main is None or w.id != self.main.id) and g[1] < 200 \
                        and 100 < g[2] < 600 and 30 < g[3] < 300:
                    return w
            return None
        try:
            return wait_for(f"{self.name}'s tray balloon", find, timeout)
        except HarnessError as e:
            raise HarnessError(f"{e}; the program's windows: {self.desk.windows(self.process.pid)}")

    def click_tray(self):
        g = self.tray_icon().geometry()
        self.desk.click_screen(g[0] + g[2] // 2, g[1] + g[3] // 2)


class ChallengeBox:
    """The challenge box: a challenge offered, read as a player reads it, answered by its keys."""

    # The column of the box's texts (the headline, then the value of each row), in pixels of the
    # box, and the step of a reading hand down it: less than a line of text.
    TEXT_X = 140
    STEP = 8
    BUTTONS = 45

    def __init__(self, player, timeout=20.0):
        self.player = player
        self.window = player.other_window("challenge box", "Kestrin'", timeout)
        player.desk.xdotool("windowactivate", self.window.id, check=False)
        wait_for("the challenge box to take the keyboard", lambda: player.desk.focus_is(self.window), 10)

    def lines(self):
        """Its texts from top to bottom (headline, challenger, address, game, message, how many
        more wait), each copied as a player copies it: a click on it, Ctrl+A, Ctrl+C."""
        desk = self.player.desk
        desk.clear_clipboard()
        height = self.window.geometry()[3]
        lines = []
        for y in range(self.STEP, height - self.BUTTONS, self.STEP):
            desk.click(self.window, self.TEXT_X, y)
            desk.key("ctrl+a", "ctrl+c")
            text = desk.clipboard()
            if text and (not lines or lines[-1] != text):
                lines.append(text)
        return lines

    def answer(self, key):
        """alt+a Accept, alt+l or Escape Later, alt+d Decline."""
        self.player.desk.key(key)
        self.player.desk.wait_gone("the challenge box", self.window)


def regex_escape(text):
    """xdotool matches titles as POSIX extended regular expressions."""
    return "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in text)
