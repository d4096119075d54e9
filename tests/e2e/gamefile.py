"""Reads a game file as the other side's program would: records of 128 bytes, record n at
(n - 1) * 128. A byte record is one byte; a text record is a 16-bit little-endian length and
the bytes. Records 1 turn, 2 player to move, 3..102 cells 0..99, 103 player 1, 104 player 2,
105 status, 106 start time, 107 message, 108 style. Written apart from the program's own
reader on purpose, like tests/data/make_game_files.py."""

import struct

SLOT = 128
MAIL = 0


def _byte(data, n):
    at = (n - 1) * SLOT
    return data[at] if at < len(data) else 0


def _text(data, n):
    at = (n - 1) * SLOT
    if at + 2 > len(data):
        return ""
    (length,) = struct.unpack_from("<H", data, at)
    raw = data[at + 2:at + 2 + min(length, SLOT - 2)]
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("cp1252", errors="replace")


class Game:
    def __init__(self, data):
        data = bytes(data)
        self.size = len(data)
        self.turn = _byte(data, 1)
        self.player = _byte(data, 2)
        self.cells = [_text(data, 3 + i) for i in range(100)]
        self.player1 = _text(data, 103)
        self.player2 = _text(data, 104)
        self.status = _text(data, 105)
        self.start_time = _text(data, 106)
        self.message = _text(data, 107)
        self.style = _byte(data, 108)

    @classmethod
    def read(cls, path):
        with open(path, "rb") as f:
            return cls(f.read())

    def stones(self):
        """{cell: code} of every cell that holds a stone ("1", "2", or "10"/"20" for the last move)."""
        return {i: c for i, c in enumerate(self.cells) if c}

    def owner(self, cell):
        """1 or 2 for the player whose stone is on the cell, 0 for none."""
        code = self.cells[cell]
        return int(code[0]) if code in ("1", "2", "10", "20", "11", "22") else 0

    def __repr__(self):
        return (f"<game turn {self.turn}, player {self.player} to move, {self.player1!r} v {self.player2!r}, "
                f"start {self.start_time!r}, status {self.status!r}, style {self.style}, stones {self.stones()}>")


def first_move(challenger, start_time, cell, message=""):
    """The bytes of a challenge's game file, as player 1's first save writes it: turn 1, player 2
    to move, the one stone on `cell` marked as the last move, a Mail game."""
    data = bytearray()

    def put(n, raw):
        assert len(raw) <= SLOT - 2
        data.extend(struct.pack("<H", len(raw)) + raw + bytes(SLOT - 2 - len(raw)))
        assert len(data) == n * SLOT

    for n, value in ((1, 1), (2, 2)):
        data.extend(bytes([value]) + bytes(SLOT - 1))
    for i in range(100):
        put(3 + i, b"10" if i == cell else b"")
    put(103, challenger.encode())
    put(104, b"")
    put(105, b"")
    put(106, start_time.encode())
    put(107, message.encode())
    data.append(MAIL)
    return bytes(data)
