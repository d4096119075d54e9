#!/usr/bin/python3
"""The board and the window's controls as a screen reader meets them: read through the real
accessibility bus (AT-SPI) from a kestrin program on an X server of its own, with the events
that announce a move.

Run inside `xvfb-run dbus-run-session`: the session bus starts the accessibility bus on demand.
Usage: screen_reader.py KESTRIN GAME_FILE
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


def wait_for(what, check, timeout=30.0):
    end = time.monotonic() + timeout
    while True:
        try:
            found = check()
        except Exception:  # the tree changes under a walk while the program starts
            found = None
        if found:
            return found
        if time.monotonic() > end:
            fail(f"timed out waiting for {what}")
        time.sleep(0.2)


def walk(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for i in range(node.childCount):
        if node.getRoleName() == "table":
            break  # a table's cells are read by index, not walked
        yield from walk(node.getChildAtIndex(i), depth + 1)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def find(app, role, name):
    for node in walk(app):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def main():
    kestrin, game_file = sys.argv[1], sys.argv[2]
    home = tempfile.mkdtemp(prefix="kestrin-atspi-")
    game = os.path.join(home, "game.kgm")
    shutil.copyfile(game_file, game)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program = subprocess.Popen([kestrin, game], env=env)
    try:
        app = wait_for("kestrin on the accessibility bus", lambda: application(program.pid))
        board = wait_for("the board", lambda: find(app, "table", "Board"))

        # A table of 100 cells, 10 by 10, each named by row, column and stone.
        table = board.queryTable()
        if (table.nRows, table.nColumns) != (10, 10):
            fail(f"board is {table.nRows} by {table.nColumns}")
        if board.childCount != 100:
            fail(f"board has {board.childCount} cells")
        expected = {0: "row 1, column 1, empty", 44: "row 5, column 5, red", 45: "row 5, column 6, blue",
                    55: "row 6, column 6, blue", 99: "row 10, column 10, empty"}
        for index, name in expected.items():
            cell = table.getAccessibleAt(index // 10, index % 10)
            if cell.name != name:
                fail(f"cell {index} reads {cell.name!r}, not {name!r}")
            if cell.getRoleName() != "table cell":
                fail(f"cell {index} is a {cell.getRoleName()}")
        if "Last move: row 6, column 6, blue" not in board.description:
            fail(f"board description {board.description!r}")

        # Controls read with their names and the context help's words.
        new = find(app, "push button", "New")
        if new is None or new.description != "Press this button to start a new game.":
            fail("the New button's description is " + (repr(new.description) if new else "missing"))
        if find(app, "text", "Game file") is None:
            fail("no text box named 'Game file'")

        # Pressing a cell plays there, as a click would: red takes row 1, column 1. The new
        # stone and the board's new description are announced as events on the bus.
        heard = []
        def listen(event):
            heard.append((event.type, event.source.name if event.source else ""))
        kinds = ("object:property-change:accessible-description", "object:property-change:accessible-name")
        for kind in kinds:
            pyatspi.Registry.registerEventListener(listen, kind)
        # The program learns of new listeners from the registry's signal, and sends events only
        # to listeners it knows of: under load that signal can come after the press below.
        time.sleep(1.5)
        cell = table.getAccessibleAt(0, 0)
        action = cell.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "press" not in [n.lower() for n in names]:
            fail(f"cell actions {names}")
        action.doAction([n.lower() for n in names].index("press"))
        wait_for("the stone on row 1, column 1",
                 lambda: table.getAccessibleAt(0, 0).name == "row 1, column 1, red")
        wait_for("the last move in the board's description",
                 lambda: "Last move: row 1, column 1, red" in board.description)
        context = GLib.MainContext.default()

        def announced(kind, name):
            return any(k == kind and n == name for k, n in heard)

        def hear(kind, name):
            while context.pending():
                context.iteration(False)
            return announced(kind, name)

        wait_for("the new stone announced", lambda: hear(kinds[1], "row 1, column 1, red"), timeout=20)
        wait_for("the board's description announced", lambda: hear(kinds[0], "Board"), timeout=20)
        for kind in kinds:
            pyatspi.Registry.deregisterEventListener(listen, kind)
        print("PASS")
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
