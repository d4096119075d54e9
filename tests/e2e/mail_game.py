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
from gamefile import MAIL, Game, first_move
from inbox import CHALLENGE, Mailbox
from player import ChallengeBox, Player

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
        self.other_start_times = []   # of the games of the challenges the harness made itself
        self.made = {}                # {key: [mails the harness put in that inbox]}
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
        """Deletes this game's mails from both inboxes (nothing else goes by its start time), the
        mails of the games of the challenges the harness made, and the mails it put there."""
        times = ([self.start_time] if self.start_time else []) + self.other_start_times
        for key, box in self.inboxes.items():
            try:
                for start_time in times:
                    box.delete(box.find("Game: " + start_time))
                box.delete(self.made.get(key, []))
            except Exception as e:
                print(f"could not clean {key}'s inbox: {e}", file=sys.stderr)

    def put_mail(self, key, sender, subject, text, attachment=None):
        """A mail in that player's inbox, as if delivered; deleted again at the end."""
        mail = self.inboxes[key].append(sender, subject, text, attachment)
        self.made.setdefault(key, []).append(mail)
        return mail

    def put_challenge(self, key, name, address, cell, tag):
        """A challenge from someone else, as their program would mail it, with a game of its own."""
        # Short enough that the subject needs no folding.
        start_time = f"{time.strftime('%H:%M:%S')} {tag}{os.getpid() % 1000}"
        self.other_start_times.append(start_time)
        data = first_move(name, start_time, cell)
        return self.put_mail(key, f"{name} <{address}>", f"{CHALLENGE}{name}, Game: {start_time}",
                             "Hello!\n", (ATTACHMENT, data))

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


# --- challenges offered by the running program ---

IDLE = {"Scan": 0, "Sleep": 0, "Auto-Popup": 0}
# The title of the program's questions and messages.
PROMPT = "Kestrin' By Ambrel"
CHALLENGER_ROWS = ("headline", "Challenger", "Address", "Game")


def offered_box(player, what, timeout=60.0):
    """The player's program offers a challenge in the tray's balloon; the player clicks it and
    the challenge box opens."""
    balloon = player.tray_balloon(timeout)
    player.shot(f"balloon-{what}")
    g = balloon.geometry()
    player.click(balloon, (g[2] // 2, g[3] // 2))
    box = ChallengeBox(player)
    player.shot(f"challenge-box-{what}")
    return box


def offer_of(player, start_time, what, timeout=60.0):
    """Waits for the offer of the game of `start_time` and returns its box and lines. A
    challenge that a test running beside this one put in the inbox may come first: it is
    declined without a mail."""
    end = time.monotonic() + timeout
    while True:
        box = offered_box(player, what, max(5.0, end - time.monotonic()))
        lines = box.lines()
        print(f"{player.name}'s challenge box: {lines}")
        if len(lines) >= 4 and lines[3] == start_time:
            return box, lines
        check(start_time not in lines, f"{player.name}'s challenge box is out of order: {lines}")
        box.answer("alt+d")
        player.answer(PROMPT, "alt+n")


def check_offer(lines, name, address, start_time, more=None):
    """The box names the challenger, the address, the game, and how many more wait (`more`: the
    line that says so, or a test of it)."""
    expected = [f"{name} challenges you to a game of Kestrin'", name, address, start_time]
    check(lines[:4] == expected, f"the challenge box shows {lines}, not {expected} first")
    said = lines[-1] if lines[-1].endswith(" wait.") or lines[-1].endswith(" waits.") else None
    ok = more(said) if callable(more) else said == more
    check(ok, f"the challenge box says {said!r} of the challenges that wait")


def scenario_offered(m):
    alice, bob = m.alice, m.bob
    prepare_both(m, IDLE, {**IDLE, "SaveFilePath": bob.game_file})
    # A mail of Bob's that has nothing to do with the game: it stays, unread.
    unrelated = m.put_mail("bob", "Carol <carol@example.test>", f"Lunch on Friday? ({os.getpid()})",
                           "The usual place?\n")

    # Bob's program runs, idle, before the challenge is sent.
    bob.start()
    bob.shot("idle")
    challenge = alice_challenges(m)

    box, lines = offer_of(bob, m.start_time, "alice")
    check_offer(lines, ALICE[3], alice.address, m.start_time)
    box.answer("alt+a")
    # The invitation holds the challenger's address already: Bob types only his name.
    bob.accept_invitation(BOB[3])
    second = bob.place_stone(45, 2, path=bob.game_file)
    check((second.turn, second.player, second.player1, second.player2, second.start_time) ==
          (2, 1, ALICE[3], BOB[3], m.start_time), f"Bob's file after his move: {second}")

    # His move went to the address the challenge came from.
    with open(bob.game_file, "rb") as f:
        bob_bytes = f.read()
    reply = m.inboxes["alice"].wait("reply", "Game: " + m.start_time,
                                    match=lambda x: x.attachment(ATTACHMENT) == bob_bytes)
    check(reply.subject == f"Kestrin' Game: {m.start_time}" and bob.address in reply.sender,
          f"Alice's inbox: {reply}")
    check(not [x for x in m.inboxes["bob"].find(CHALLENGE) if x.uid == challenge.uid],
          "the accepted challenge is still in Bob's inbox")
    kept = [x for x in m.inboxes["bob"].find(unrelated.subject) if x.uid == unrelated.uid]
    check(kept and "\\Seen" not in kept[0].flags, f"Bob's unrelated mail after the game began: {kept}")

    bob.exit()
    alice.exit()
    check(bob.setting("LastOpponentEMail") == alice.address, "Bob's stored opponent address")


def scenario_declined(m):
    alice, bob = m.alice, m.bob
    prepare_both(m, {"Scan": 1, "Sleep": 0, "Auto-Popup": 0}, IDLE)
    notifier = bob.desk.notifier
    bob.start()
    bob.shot("idle")
    challenge = alice_challenges(m)
    with open(alice.game_file, "rb") as f:
        alice_bytes = f.read()

    shown = wait_for("Bob's notification of the challenge", notifier.shown, 60)
    bob.shot("notified")
    check(len(shown) == 1, f"Bob was told of {len(shown)} challenges: {shown}")
    number, summary, body, actions = shown[0]
    check(summary == f"{ALICE[3]} challenges you to a game of Kestrin'", f"Bob's notification: {shown[0]}")
    check(actions[0::2] == ["accept", "later", "decline"], f"the notification's actions: {actions}")
    notifier.click(number, "decline")
    # Whether Alice hears of it (the question's words are the window tests'): Yes.
    bob.message_box(PROMPT)
    bob.shot("decline-mail-asked")
    bob.answer(PROMPT, "alt+y")

    decline = m.inboxes["alice"].wait("decline", f"Kestrin' Game: {m.start_time} declined")
    check(bob.address in decline.sender and decline.attachment(ATTACHMENT) is None, f"the decline: {decline}")
    # Alice's waiting scan hears of it.
    alice.message_box(PROMPT, timeout=60)
    alice.shot("told-of-the-decline")
    alice.answer(PROMPT, "Return")
    alice.shot("told")
    with open(alice.game_file, "rb") as f:
        check(f.read() == alice_bytes, "Alice's game file changed with the decline")
    check(alice.setting("CurrentGame") in (None, ""), "the declined game is still Alice's current game")
    # New works again.
    alice.click_main("Btn_New")
    dialog = alice.dialog("^Kestrin' - New Mail Game$", timeout=20)
    alice.shot("new-after-decline")
    alice.desk.key("Escape")
    alice.desk.wait_gone("the new-game dialog", dialog)

    # The declined challenge is still in Bob's inbox, and is never offered again.
    check([x for x in m.inboxes["bob"].find(CHALLENGE) if x.uid == challenge.uid],
          "the declined challenge left Bob's inbox")
    bob.exit()
    bob.start()
    # Nothing to wait for: a look that offered it would have done so by now.
    time.sleep(15)
    bob.shot("restarted")
    check(len(notifier.shown()) == 1, f"Bob was offered the declined challenge again: {notifier.shown()}")
    bob.exit()
    alice.exit()


def foreign_challenges(m, key):
    """The challenges in the inbox that neither this game nor the harness made, nor another run
    left (recorded as answered in the player's store)."""
    handled = {t for t, _ in m.players[key].handled}
    ours = {mail.uid for mail in m.made.get(key, [])}
    return [c for c in m.inboxes[key].challenges()
            if c.uid not in ours and c.subject.rsplit(", Game: ", 1)[-1] not in handled | {m.start_time}]


def scenario_several(m):
    alice, bob = m.alice, m.bob
    prepare_both(m, IDLE, {**IDLE, "SaveFilePath": bob.game_file})
    # One answered before, recorded so in Bob's store; two from other people; Alice's, the newest.
    stale = m.put_challenge("bob", "Erin", "erin@example.test", 22, "erin")
    bob.record_handled([(stale.subject.rsplit(", Game: ", 1)[1], "erin@example.test")])
    carol = m.put_challenge("bob", "Carol", "carol@example.test", 33, "carol")
    dave = m.put_challenge("bob", "Dave", "dave@far-away.example", 55, "dave")
    challenge = alice_challenges(m)

    # Challenges put in the inbox by a test running beside this one count too.
    def two_more(said, foreign=foreign_challenges(m, "bob")):
        return said in [f"{2 + n} more challenges wait." for n in range(len(foreign) + 1)]
    bob.start()
    box, lines = offer_of(bob, m.start_time, "first-look")
    check_offer(lines, ALICE[3], alice.address, m.start_time, more=two_more)
    box.answer("Escape")
    # Later puts off all that the look found: no other is offered in this run.
    time.sleep(5)
    bob.shot("put-off")
    check(not bob.other_windows(), f"Bob's program offers another challenge after Later: {bob.other_windows()}")
    bob.exit()

    bob.start()
    box, lines = offer_of(bob, m.start_time, "after-restart")
    check_offer(lines, ALICE[3], alice.address, m.start_time, more=two_more)
    box.answer("alt+a")
    bob.accept_invitation(BOB[3])
    bob.place_stone(45, 2, path=bob.game_file)
    wait_for("the accepted challenge to leave Bob's inbox",
             lambda: not [x for x in m.inboxes["bob"].find(CHALLENGE) if x.uid == challenge.uid], 30)
    left = {x.uid for x in m.inboxes["bob"].challenges()}
    check({stale.uid, carol.uid, dave.uid} <= left, f"Bob's inbox lost other challenges: {left}")
    bob.exit()
    alice.exit()


SCENARIOS = {
    "challenge": scenario_challenge,
    "popup": scenario_popup,
    "sleep": scenario_sleep,
    "resume": scenario_resume,
    "polling": scenario_polling,
    "notify": scenario_notify,
    "offered": scenario_offered,
    "declined": scenario_declined,
    "several": scenario_several,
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
        with Match(args, tray=args.scenario not in ("notify", "declined")) as m:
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
