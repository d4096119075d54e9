#!/usr/bin/env python3
"""A Mail game between two real Kestrin' programs, played as two people would play it: each at
a desktop of their own (Xvfb, openbox, trayer), with a home and a mail account of their own on
the loopback mail servers (tests/mailstack), by mouse clicks and key presses only.

    mail_game.py SCENARIO --kestrin PATH --hivekeep PATH --out FOLDER

Scenarios:
  challenge  Alice starts a Mail game and places her first stone; the challenge reaches Bob's
             inbox, is saved as a mail program would save it and opened with `kestrin FILE`;
             Bob accepts and places his stone; his move reaches Alice's inbox.
  popup      The whole game to five in a row, every reply found and loaded by the waiting
             program itself, with "Auto Pop-up".
  sleep      The same asleep in the tray ("Sleep"): a click on the tray icon loads the reply.
  resume     Alice exits while she waits for Bob and starts again: the resume is offered and
             the scan goes on until the game ends.
  polling    The popup game with IMAP IDLE switched off (KESTRIN_IMAP_IDLE=0), so that every
             reply is found by the 10-second scan alone.
  notify     The whole game asleep on desks without a tray: the window waits minimised, in
             the task bar; each reply is loaded, the window asks for attention and a desktop
             notification tells the player, who clicks it to bring the board back.

Run them through CTest with the loopback mail servers up (scripts/test.sh starts them):
    export KESTRIN_MAILSTACK_DIR=/path/of/the/running/mailstack
    cd build && ctest -L e2e --output-on-failure

The programs run in the C.UTF-8 locale; KESTRIN_E2E_LANG names another (the game's start time,
which names its mails, is written in the locale's time format). Other KESTRIN_* variables are
passed on to both programs.

Every step leaves a screenshot of each desk in FOLDER/<player>-desk/screens. The mails the game
sent are deleted from the shared inboxes at the end, also when the test fails. Exit status 0
passed, 1 failed, 77 skipped (no loopback mail servers or no X tools).
"""

import argparse
import os
import shutil
import signal
import sys
import time
import traceback

# The harness runs from the source tree: leave no compiled files there.
sys.dont_write_bytecode = True

from desk import Desk, HarnessError, missing_tools, wait_for
from gamefile import MAIL, Game
from inbox import CHALLENGE, Mailbox
from player import Player

SKIP = 77
ALICE = ("alice", "alice@example.test", "alice-pw", "Alice")
BOB = ("bob", "bob@example.test", "bob-pw", "Bob")
ATTACHMENT = "Kestrin.kgm"
# Challenge mails older than this at a scenario's start are leftovers of earlier runs; younger
# ones may belong to a test running beside this one, which still reads them.
LEFTOVER_AGE = 600

# Alice wins along the top row while Bob builds the second one.
ALICE_MOVES = [0, 1, 2, 3, 4]
BOB_MOVES = [10, 11, 12, 13]


def check(condition, what):
    if not condition:
        raise HarnessError(what)


class Match:
    """Two desks, two players, two inboxes; and the start time that names this game's mails."""

    def __init__(self, args, tray=True):
        self.args = args
        self.tray = tray
        self.start_time = None
        self.desks = []
        self.players = {}
        self.inboxes = {}
        self.notifications_followed = {}

    def __enter__(self):
        out = self.args.out
        try:
            for key, address, password, _ in (ALICE, BOB):
                desk = Desk(key, os.path.join(out, f"{key}-desk"), tray=self.tray)
                desk.__enter__()
                self.desks.append(desk)
                if not self.tray:
                    desk.start_notifier(self.args.notifier)
                self.players[key] = Player(desk, key, address, password, os.path.join(out, key),
                                           self.args.kestrin, self.args.hivekeep)
                self.inboxes[key] = Mailbox(address, password)
        except BaseException:
            self.__exit__(None, None, None)   # the first desk, when the second does not start
            raise
        return self

    def __exit__(self, *exc):
        for p in self.players.values():
            try:
                p.shot("at-end")
            except Exception:
                pass
            p.stop()
        for d in reversed(self.desks):
            d.__exit__(None, None, None)
        self.clean_inboxes()
        return False

    def clean_inboxes(self):
        """Deletes this game's mails from both inboxes: nothing else goes by its start time."""
        if not self.start_time:
            return
        for key, box in self.inboxes.items():
            try:
                box.delete(box.find("Game: " + self.start_time))
            except Exception as e:
                print(f"could not clean {key}'s inbox: {e}", file=sys.stderr)

    def prepare(self, player, settings):
        """The player's home, and challenges to them left by other runs out of the way: old ones
        deleted, the rest recorded as answered, so that the program offers only this run's."""
        player.prepare(settings)
        box = self.inboxes[player.name]
        challenges = box.challenges()
        now = time.time()
        box.delete([c for c in challenges if c.received and now - c.received > LEFTOVER_AGE])
        left = [c for c in challenges if not (c.received and now - c.received > LEFTOVER_AGE)]
        if left:
            print(f"{player.name}'s inbox holds challenges of other runs: {left}")
            player.record_handled([(c.subject.rsplit(", Game: ", 1)[-1], c.answer_address()) for c in left])

    @property
    def alice(self):
        return self.players["alice"]

    @property
    def bob(self):
        return self.players["bob"]


# --- the opening that works today ---

def prepare_both(m, alice_settings, bob_settings):
    m.prepare(m.alice, {"GameStyle": 1, "AutoMail": 0, "HelpText": 0, "Name": "",
                        "SaveFilePath": m.alice.game_file, **alice_settings})
    m.prepare(m.bob, {"AutoMail": -1, "HelpText": 0, "LastOpponentEMail": "", **bob_settings})


def alice_challenges(m, alice_cell=44):
    """Alice starts her program and a Mail game against Bob and places her first stone; returns
    the challenge as it reached Bob's inbox."""
    alice, bob = m.alice, m.bob
    # Alice: the options pane (Mail, Auto, Bob's address), New, her name, OK, her first stone.
    alice.start()
    alice.shot("started")
    alice.choose_options("Mail", "Auto", bob.address)
    alice.new_mail_game(ALICE[3], bob.address)
    first = alice.place_stone(alice_cell, 1)
    m.start_time = first.start_time
    print(f"game started at {m.start_time!r}; Alice's file: {first}")
    check(first.start_time, "Alice's game file names no start time")
    check((first.turn, first.player, first.player1, first.style) == (1, 2, ALICE[3], MAIL),
          f"Alice's file after her first move: {first}")
    check(first.stones() == {alice_cell: "10"}, f"Alice's file holds {first.stones()}")

    # The challenge, as Bob's mail program shows it. The start time is a time of day: a mail
    # left by an earlier run at the same second has another game in it.
    with open(alice.game_file, "rb") as f:
        alice_bytes = f.read()
    challenge = m.inboxes["bob"].wait("challenge", "Game: " + m.start_time,
                                      match=lambda x: x.attachment(ATTACHMENT) == alice_bytes)
    print(f"Bob's inbox: {challenge}")
    check(challenge.subject == f"{CHALLENGE}{ALICE[3]}, Game: {m.start_time}",
          f"challenge subject {challenge.subject!r}")
    check(alice.address in challenge.sender, f"challenge from {challenge.sender!r}")
    check("Hello!" in challenge.text(), f"challenge text {challenge.text()!r}")
    return challenge


def open_game(m, alice_settings, bob_settings, alice_cell=44, bob_cell=45):
    """Alice challenges Bob, Bob accepts from the mailed file and moves; returns Bob's game file
    path (the saved attachment, which his program keeps playing in)."""
    alice, bob = m.alice, m.bob
    prepare_both(m, alice_settings, bob_settings)
    challenge = alice_challenges(m, alice_cell)
    data = challenge.attachment(ATTACHMENT)

    # Bob saves the attachment, as his mail program would, and opens it with Kestrin'.
    bob_file = os.path.join(bob.downloads, ATTACHMENT)
    with open(bob_file, "wb") as f:
        f.write(data)
    bob.start(bob_file)
    bob.accept_invitation(BOB[3], alice.address)
    second = bob.place_stone(bob_cell, 2, path=bob_file)
    print(f"Bob's file: {second}")
    check((second.turn, second.player, second.player1, second.player2, second.start_time) ==
          (2, 1, ALICE[3], BOB[3], m.start_time), f"Bob's file after his move: {second}")
    check(second.stones() == {alice_cell: "1", bob_cell: "20"}, f"Bob's file holds {second.stones()}")
    return bob_file


def scenario_challenge(m):
    bob_file = open_game(m, {"Scan": 0, "Sleep": 0, "Auto-Popup": 0}, {"Scan": 0, "Sleep": 0, "Auto-Popup": 0})
    alice, bob = m.alice, m.bob

    # Bob's move, as Alice's mail program shows it: the file he saved, both stones in it.
    with open(bob_file, "rb") as f:
        bob_bytes = f.read()
    reply = m.inboxes["alice"].wait("reply", "Game: " + m.start_time,
                                    match=lambda x: x.attachment(ATTACHMENT) == bob_bytes)
    print(f"Alice's inbox: {reply}")
    check(reply.subject == f"Kestrin' Game: {m.start_time}", f"reply subject {reply.subject!r}")
    check(bob.address in reply.sender, f"reply from {reply.sender!r}")
    game = Game(reply.attachment(ATTACHMENT))
    check(game.stones() == {44: "1", 45: "20"} and (game.turn, game.player) == (2, 1),
          f"the mailed game shows {game}")

    # Both leave; the exit writes what each chose.
    bob.exit()
    alice.exit()
    check(alice.setting("LastOpponentEMail") == bob.address, "Alice's stored opponent address")
    check(alice.setting("GameStyle") == "0", f"Alice's stored game style {alice.setting('GameStyle')!r}")
    check(bob.setting("LastOpponentEMail") == alice.address, "Bob's stored opponent address")


# --- the whole game: waits for the reply scan ---

def follow_notification(m, key):
    """Without a tray: the reply is loaded while the window waits minimised; the window asks
    for attention and the desktop's notification tells the player, who clicks it."""
    player = m.players[key]
    notifier = player.desk.notifier
    opponent = BOB[3] if key == "alice" else ALICE[3]
    # Each reply is told once: the notifications before this one were followed already.
    told_before = m.notifications_followed.get(key, 0)
    shown = wait_for(f"{key}'s notification of the reply",
                     lambda: notifier.shown()[told_before:], 60)
    check(len(shown) == 1, f"{key} was told of one reply {len(shown)} times: {shown}")
    m.notifications_followed[key] = told_before + 1
    number, summary, body, actions = shown[-1]
    check(summary == "Kestrin'" and body == f"Your turn in the game against {opponent}",
          f"{key}'s notification: {shown[-1]}")
    check("default" in actions, f"{key}'s notification has no default action: {actions}")
    check(not player.main_shown(), f"{key}'s window is on screen before the click")
    seen = []

    def wants_attention():
        seen[:] = [player.desk.window_property(player.main, "_NET_WM_STATE")]
        return seen[0] if "_NET_WM_STATE_DEMANDS_ATTENTION" in seen[0] else None
    try:
        state = wait_for(f"{key}'s window to ask for attention", wants_attention, 20)
    except HarnessError as e:
        raise HarnessError(f"{e}; its state: {seen} {player.main!r} "
                           f"{player.desk.window_property(player.main, 'WM_HINTS')}")
    player.shot("wants-attention")
    # A normal window, which task bars and switchers list (a utility window they leave out).
    check("SKIP_TASKBAR" not in state, f"{key}'s window is left out of the task bar: {state}")
    kind = player.desk.window_property(player.main, "_NET_WM_WINDOW_TYPE")
    check("_NET_WM_WINDOW_TYPE_NORMAL" in kind and "UTILITY" not in kind, f"{key}'s window is a {kind}")
    notifier.click(number)
    player.wait_main()
    wait_for(f"{key}'s window to be the active one", lambda: player.desk.focus_is(player.main), 20)


def wait_reply_loaded(m, key, stones, sleeping):
    """Waits until the player's program has found the opponent's mail by itself: the reply is
    copied over its game file and, once loaded, deleted from the inbox. Asleep, the reply waits
    in the tray and the player clicks the tray icon to load it; without a tray the player
    follows the desktop's notification."""
    player = m.players[key]
    path = player.current_file
    notifier = player.desk.notifier

    def copied():
        try:
            g = Game.read(path)
        except OSError:
            return None
        return g if len(g.stones()) == stones else None
    game = wait_for(f"the reply to reach {key}'s game file", copied, 60)
    player.shot("reply-arrived")
    if sleeping and notifier:
        follow_notification(m, key)
    elif sleeping:
        check(not player.main_shown(), f"{key}'s window is on screen while asleep")
        # The tray's tool tip should read "Kestrin' - Your Turn": left to the screenshot.
        player.point_at_tray()
        time.sleep(1.5)
        player.shot("tray-tip")
        player.click_tray()
        player.wait_main()
    else:
        player.wait_main()
    wait_for(f"{key}'s program to delete the loaded reply",
             lambda: not [x for x in m.inboxes[key].find("Kestrin' Game: " + m.start_time)], 30)
    # The load deletes the mail before it enables the board again.
    time.sleep(1.0)
    player.shot("reply-loaded")
    return game


def resume_while_waiting(m, player):
    """The player exits while waiting for the reply, keeps the game, and starts again."""
    # The buttons come back with the first tick after the move has been mailed.
    time.sleep(4)
    player.exit(answers=(("Are you leaving me?", "alt+y"), ("You are in the Middle of a Game!", "alt+y")))
    check(player.setting("CurrentGame") == m.start_time, f"{player.name}'s stored current game")
    player.start(expect_main=False)
    player.answer("Resuming Current Game", "Return")
    player.wait_main()
    player.shot("resumed")


def full_game(m, ticks, sleeping=False, exit_and_resume=False):
    scan = {"Scan": 1, "Sleep": 1 if "Sleep" in ticks else 0, "Auto-Popup": 1 if "Auto Pop-up" in ticks else 0}
    bob_file = open_game(m, scan, scan, alice_cell=ALICE_MOVES[0], bob_cell=BOB_MOVES[0])
    m.alice.current_file = m.alice.game_file
    m.bob.current_file = bob_file
    # The opening placed the first stone of each side; the scan carries the game from here.
    moves_alice, moves_bob = ALICE_MOVES[1:], BOB_MOVES[1:]
    stones = 2
    for i, cell in enumerate(moves_alice):
        wait_reply_loaded(m, "alice", stones, sleeping)
        game = m.alice.place_stone(cell, stones + 1, path=m.alice.current_file)
        stones += 1
        if exit_and_resume and i == 0:
            resume_while_waiting(m, m.alice)
        if i == len(moves_alice) - 1:
            check(game.status == "1", f"Alice's winning file: {game}")
            break
        wait_reply_loaded(m, "bob", stones, sleeping)
        m.bob.place_stone(moves_bob[i], stones + 1, path=m.bob.current_file)
        stones += 1
    final = wait_reply_loaded(m, "bob", stones, sleeping)
    check(final.status == "1" and set(ALICE_MOVES) <= set(final.stones()), f"Bob's last file: {final}")
    m.bob.shot("game-over")
    for key in ("alice", "bob"):
        left = m.inboxes[key].find("Kestrin' Game: " + m.start_time)
        check(not left, f"replies left in {key}'s inbox: {left}")
    # A finished game is no game to resume. Alice's Exit comes back with the first tick after
    # her winning move was mailed.
    time.sleep(4)
    for player in (m.bob, m.alice):
        player.exit()
        check(player.setting("CurrentGame") == "", f"{player.name}'s stored current game after the end")


def scenario_popup(m):
    full_game(m, ticks=("Auto Pop-up",))


def scenario_sleep(m):
    full_game(m, ticks=("Sleep",), sleeping=True)


def scenario_resume(m):
    full_game(m, ticks=("Auto Pop-up",), exit_and_resume=True)


def scenario_notify(m):
    full_game(m, ticks=("Sleep",), sleeping=True)


def scenario_polling(m):
    # Asks both programs to leave IMAP IDLE alone, so that only the 10-second scan finds mail.
    os.environ["KESTRIN_IMAP_IDLE"] = "0"
    full_game(m, ticks=("Auto Pop-up",))


SCENARIOS = {
    "challenge": scenario_challenge,
    "popup": scenario_popup,
    "sleep": scenario_sleep,
    "resume": scenario_resume,
    "polling": scenario_polling,
    "notify": scenario_notify,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--kestrin", required=True)
    parser.add_argument("--hivekeep", required=True)
    parser.add_argument("--notifier", required=True, help="the desks' notification server")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    if not os.environ.get("KESTRIN_MAILSTACK_DIR"):
        print("SKIP: KESTRIN_MAILSTACK_DIR is not set: run through scripts/test.sh, which starts the "
              "loopback mail servers")
        return SKIP
    if missing_tools():
        print(f"SKIP: missing {', '.join(missing_tools())} (scripts/deps.sh test installs them)")
        return SKIP
    # Stopped from outside (a time-out, ctest interrupted): clean up like any other failure.
    def stopped(signum, frame):
        raise HarnessError(f"stopped by signal {signum}")
    signal.signal(signal.SIGTERM, stopped)
    signal.signal(signal.SIGINT, stopped)

    args.out = os.path.abspath(args.out)
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)

    try:
        with Match(args, tray=args.scenario != "notify") as m:
            SCENARIOS[args.scenario](m)
    except HarnessError as e:
        print(f"FAILED: {e}\nscreenshots: {args.out}/*-desk/screens", file=sys.stderr)
        return 1
    except Exception:
        traceback.print_exc()
        print(f"FAILED; screenshots: {args.out}/*-desk/screens", file=sys.stderr)
        return 1
    print(f"passed: {args.scenario}; screenshots in {args.out}/*-desk/screens")
    return 0


if __name__ == "__main__":
    sys.exit(main())
