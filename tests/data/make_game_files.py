#!/usr/bin/env python3
"""Writes the reference game files of the tests, straight from the file format.

Kept apart from the program's own code on purpose: if the two ever disagree, one of them
has the format wrong. Run from this folder; the files are committed.

Format: records of 128 bytes, record n at (n - 1) * 128. Byte record: one byte. Text
record: 16-bit little-endian length, then the bytes. Records 1 turn, 2 player to move,
3..102 cells 0..99, 103 player 1, 104 player 2, 105 status, 106 start time, 107 message,
108 style.
"""

import struct

SLOT = 128


def slot(n):
    return (n - 1) * SLOT


class File:
    def __init__(self, old=b""):
        self.data = bytearray(old)

    def grow(self, size):
        if len(self.data) < size:
            self.data += bytes(size - len(self.data))

    def byte(self, n, value, pad=True):
        at = slot(n)
        self.grow(at + (SLOT if pad else 1))
        self.data[at] = value
        if pad:
            self.data[at + 1:at + SLOT] = bytes(SLOT - 1)

    def text(self, n, raw, pad=b"\0"):
        assert len(raw) <= 126
        at = slot(n)
        self.grow(at + SLOT)
        body = struct.pack("<H", len(raw)) + raw
        self.data[at:at + SLOT] = body + pad * (SLOT - len(body))

    def save(self, game, start_time):
        self.byte(1, game["turn"])
        self.byte(2, game["player"])
        for i in range(100):
            self.text(3 + i, game["cells"].get(i, "").encode())
        self.text(103, game["p1"])
        self.text(104, game["p2"])
        self.text(105, game["status"].encode())
        if start_time:
            self.text(106, game["start"].encode())
        self.text(107, game["message"])
        self.byte(108, game["style"], pad=False)


def write(name, data):
    with open(name, "wb") as f:
        f.write(bytes(data))


# Player 1's first save to a fresh path: every record, 106 included.
first = File()
first.save({"turn": 1, "player": 2, "cells": {44: "10"}, "p1": "Zoë".encode(),
            "p2": b"Bob", "status": "", "start": "14:03:27",
            "message": b"Good luck!", "style": 0}, start_time=True)
assert len(first.data) == 13697
write("first_move.kgm", first.data)

# A later save over a file of 13900 bytes of 0xA5: record 106, the rest of slot 108 and
# everything past it keep the old bytes. The message is 63 two-byte letters, 126 bytes.
over = File(b"\xa5" * 13900)
over.save({"turn": 3, "player": 1, "cells": {44: "1", 45: "2", 54: "1", 55: "20"},
           "p1": "Zoë".encode(), "p2": b"Bob", "status": "", "start": "ignored",
           "message": ("é" * 63).encode(), "style": 1}, start_time=False)
write("over_old_bytes.kgm", over.data)

# The save after the last cell is filled, with texts too long for a slot, cut on a
# character boundary: 125 + "é" does not fit (127), "a" + 42 euro signs neither (127).
cells = {i: ("1" if (i // 10 + (i % 10) // 2) % 2 == 0 else "2") for i in range(100)}
cells[99] = "20"
full = File()
full.save({"turn": 51, "player": 1, "cells": cells, "p1": b"x" * 126,
           "p2": ("a" + "€" * 41).encode(), "status": "", "start": "",
           "message": b"a" * 125, "style": 2}, start_time=False)
write("full_board.kgm", full.data)

# An older file: Windows-1252 texts, space padding, all 108 slots.
legacy = File()
legacy.byte(1, 1)
legacy.byte(2, 2)
for i in range(100):
    legacy.text(3 + i, {0: b"10"}.get(i, b""), pad=b" ")
legacy.text(103, "Jörg".encode("cp1252"), pad=b" ")
legacy.text(104, "Renée".encode("cp1252"), pad=b" ")
legacy.text(105, b"", pad=b" ")
legacy.text(106, b"09:15:00", pad=b" ")
legacy.text(107, "Prost – 5 € für dich".encode("cp1252"), pad=b" ")
legacy.text(108, b"", pad=b" ")  # then the style byte over its length
legacy.data[slot(108)] = 0
assert len(legacy.data) == 13824
write("legacy_1252.kgm", legacy.data)

# Nonsense a crafted file may hold: turn 255, player 7, lengths over 126 (0xFFFF, 200, 127),
# codes that are no cell codes, status "x", style 9.
junk = File()
junk.byte(1, 255)
junk.byte(2, 7)
for i in range(100):
    junk.text(3 + i, b"")
for i, length in ((0, 0xFFFF), (1, 200), (2, 127)):
    junk.data[slot(3 + i):slot(4 + i)] = struct.pack("<H", length) + b"A" * 126
junk.text(6, b"7")
junk.text(7, b"abc")
junk.text(103, b"P1")
junk.text(104, b"P2")
junk.text(105, b"x")
junk.text(106, b"")
junk.text(107, b"")
junk.byte(108, 9, pad=False)
write("nonsense.kgm", junk.data)
