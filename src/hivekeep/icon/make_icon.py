#!/usr/bin/env python3
"""Draws hivekeep.png, the control's 32 by 32 picture: a cube of small cyan blocks, three of
them flying off at the upper right. Plain Python, no packages: run it to redraw the icon.

    python3 make_icon.py [out.png] [scale]
"""
import struct
import sys
import zlib

SIZE = 32
SAMPLES = 4  # per pixel and axis, for smooth edges
UNIT = 2.9   # edge of one block on the picture, in pixels
ORIGIN = (9.5, 22.3)  # where the cube's hidden back corner on the floor lies

TOP = (150, 240, 255)
LEFT = (30, 190, 215)
RIGHT = (10, 130, 160)
EDGE = (4, 60, 78)


def project(x, y, z):
    """Isometric view: x runs down to the right, y down to the left, z up."""
    ox, oy = ORIGIN
    return (ox + (x - y) * UNIT, oy + (x + y) * UNIT / 2 - z * UNIT)


def block_faces(x, y, z, s=1.0):
    p = project
    top = [p(x, y, z + s), p(x + s, y, z + s), p(x + s, y + s, z + s), p(x, y + s, z + s)]
    left = [p(x, y + s, z + s), p(x + s, y + s, z + s), p(x + s, y + s, z), p(x, y + s, z)]
    right = [p(x + s, y, z + s), p(x + s, y + s, z + s), p(x + s, y + s, z), p(x + s, y, z)]
    return [(top, TOP), (left, LEFT), (right, RIGHT)]


def inside(poly, px, py):
    hit = False
    n = len(poly)
    for i in range(n):
        (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % n]
        if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def near_edge(poly, px, py, width):
    n = len(poly)
    for i in range(n):
        (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % n]
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy)))
        ex, ey = x1 + t * dx - px, y1 + t * dy - py
        if ex * ex + ey * ey <= width * width:
            return True
    return False


def draw(blocks):
    """Paints the blocks back to front on a supersampled canvas; returns RGBA rows."""
    w = SIZE * SAMPLES
    canvas = [[None] * w for _ in range(w)]
    for block in sorted(blocks, key=lambda b: (b[0] + b[1] + b[2], b[2])):  # far to near
        for poly, colour in block_faces(*block):
            xs = [q[0] for q in poly]
            ys = [q[1] for q in poly]
            for sy in range(max(0, int(min(ys) * SAMPLES) - 1), min(w, int(max(ys) * SAMPLES) + 2)):
                for sx in range(max(0, int(min(xs) * SAMPLES) - 1), min(w, int(max(xs) * SAMPLES) + 2)):
                    px, py = (sx + 0.5) / SAMPLES, (sy + 0.5) / SAMPLES
                    if inside(poly, px, py):
                        canvas[sy][sx] = EDGE if near_edge(poly, px, py, 0.28) else colour
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = canvas[y * SAMPLES + sy][x * SAMPLES + sx]
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = SAMPLES * SAMPLES
            row.append((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(row)
    return rows


def png(rows, scale=1):
    raw = b""
    for row in rows:
        line = b"".join(struct.pack("4B", *px) * scale for px in row)
        raw += (b"\x00" + line) * scale
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    h = len(rows) * scale
    w = len(rows[0]) * scale
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    # The three blocks of the upper right corner have left the cube and fly off that way.
    flown = {(2, 0, 2), (1, 0, 2), (2, 0, 1)}
    blocks = [(x, y, z) for x in range(3) for y in range(3) for z in range(3) if (x, y, z) not in flown]
    # Smaller as they go, so they read as flying away.
    blocks += [(2.8, -0.8, 3.1, 0.9), (3.55, -1.55, 4.4, 0.8), (4.25, -2.25, 5.6, 0.7)]
    out = sys.argv[1] if len(sys.argv) > 1 else "hivekeep.png"
    scale = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    with open(out, "wb") as f:
        f.write(png(draw(blocks), scale))


if __name__ == "__main__":
    main()
