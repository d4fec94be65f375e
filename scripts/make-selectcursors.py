#!/usr/bin/env python3
"""Draws the selection tool's cursors into res/images and lists them in
res/cursors.txt. Each picture is 32 x 32, white shapes with a black rim on a
transparent ground, and is stored as picture 50000 + the last three digits
of its cursor's id (picture ids stop at 65535). The shapes:
a four-way arrow for moving the selection, double arrows along the axes and
the diagonals for the edge and corner handles, a turning arrow for the
rotation handles, a pointer for the line ends and away from the
selection, and the move tool's cross. The copy variants (Ctrl held) carry a plus in a square at the
lower right; the adding variants (Shift held) a plain plus beside the
pointer, the one near the selection also a dotted window."""
import math
import os

from pngwrite import write_png

N = 32
IMAGE_BASE = 50000
WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)
CLEAR = (0, 0, 0, 0)


def png(path, pixels):
    write_png(path, pixels)


def inside(poly, x, y):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        (xi, yi), (xj, yj) = poly[i], poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def fill(mask, poly):
    for y in range(N):
        for x in range(N):
            if inside(poly, x + 0.5, y + 0.5):
                mask[y][x] = True


def turned(poly, angle, cx=16.0, cy=16.0):
    c, s = math.cos(angle), math.sin(angle)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in poly]


def double_arrow(reach=11.0, head=4.5, shaft=1.5, headlen=5.0):
    # Along x through the middle: both heads, the shaft between them.
    c = 16.0
    return [(c - reach, c), (c - reach + headlen, c - head), (c - reach + headlen, c - shaft),
            (c + reach - headlen, c - shaft), (c + reach - headlen, c - head), (c + reach, c),
            (c + reach - headlen, c + head), (c + reach - headlen, c + shaft), (c - reach + headlen, c + shaft),
            (c - reach + headlen, c + head)]


def pointer(scale=1.0):
    p = [(1, 1), (1, 18), (5.5, 14), (8.5, 21), (11, 20), (8, 13), (13.5, 13)]
    return [(x * scale, y * scale) for x, y in p]


def rimmed(mask):
    # White where the shapes are, black round them.
    out = [[CLEAR] * N for _ in range(N)]
    for y in range(N):
        for x in range(N):
            if mask[y][x]:
                out[y][x] = WHITE
                continue
            near = any(0 <= x + dx < N and 0 <= y + dy < N and mask[y + dy][x + dx]
                       for dx in (-1, 0, 1) for dy in (-1, 0, 1))
            if near:
                out[y][x] = BLACK
    return out


def blank():
    return [[False] * N for _ in range(N)]


def shape(kind):
    m = blank()
    if kind == "move":
        fill(m, double_arrow())
        fill(m, turned(double_arrow(), math.pi / 2))
    elif kind in ("we", "ns", "nwse", "nesw"):
        angle = {"we": 0.0, "ns": math.pi / 2, "nwse": math.pi / 4, "nesw": -math.pi / 4}[kind]
        fill(m, turned(double_arrow(), angle))
    elif kind == "rotate":
        # Three quarters of a ring, its end an arrow head turning on.
        for y in range(N):
            for x in range(N):
                dx, dy = x + 0.5 - 16, y + 0.5 - 16
                r = math.hypot(dx, dy)
                a = math.degrees(math.atan2(dy, dx)) % 360
                if 6.0 <= r <= 9.0 and 0 <= a <= 270:
                    m[y][x] = True
        fill(m, [(16 - 7.5 - 4.5, 16.0), (16 - 7.5 + 4.5, 16.0), (16 - 7.5, 16.0 - 5.5)])
    elif kind == "cross":
        for k in range(1, 14):
            m[7][k] = m[k][7] = True
    else:
        fill(m, pointer())
    return m


def badge(pixels, plain, x0, y0):
    # The plus of a copy (in a square) or of adding (on its own).
    if not plain:
        for y in range(y0, y0 + 11):
            for x in range(x0, x0 + 11):
                edge = x in (x0, x0 + 10) or y in (y0, y0 + 10)
                pixels[y][x] = BLACK if edge else WHITE
        colour = BLACK
        for k in range(2, 9):
            pixels[y0 + 5][x0 + k] = colour
            pixels[y0 + k][x0 + 5] = colour
        return
    for k in range(1, 10):
        for w in (-1, 0, 1):
            pixels[y0 + 5 + w][x0 + k] = BLACK
            pixels[y0 + k][x0 + 5 + w] = BLACK
    for k in range(2, 9):
        pixels[y0 + 5][x0 + k] = WHITE
        pixels[y0 + k][x0 + 5] = WHITE


def dotted_window(pixels):
    for k in range(14, 30, 2):
        for x, y in ((k, 14), (k, 29), (14, k), (29, k)):
            if pixels[y][x] == CLEAR:
                pixels[y][x] = BLACK


# cursor id, shape, badge (None, "copy", "add", "addwindow"), hot spot
CURSORS = [
    (613, "move", None, (16, 16)),
    (12819, "move", "copy", (16, 16)),
    (12808, "rotate", None, (16, 16)),
    (12814, "rotate", "copy", (16, 16)),
    (12809, "pointer", None, (1, 1)),
    (12821, "pointer", "copy", (1, 1)),
    (12810, "we", None, (16, 16)),
    (12818, "we", "copy", (16, 16)),
    (12811, "ns", None, (16, 16)),
    (12816, "ns", "copy", (16, 16)),
    (12813, "nwse", None, (16, 16)),
    (12817, "nwse", "copy", (16, 16)),
    (12812, "nesw", None, (16, 16)),
    (12815, "nesw", "copy", (16, 16)),
    (12820, "pointer", "add", (1, 1)),
    # The move tool's cross with Ctrl held (without it, cursor 194).
    (12541, "cross", "copy", (7, 7)),
    (12822, "pointer", "addwindow", (1, 1)),
]

BEGIN = "# The selection tool's cursors (scripts/make-selectcursors.py)."
END = "# End of the selection tool's cursors."


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")
    lines = [BEGIN]
    for cid, kind, extra, (hx, hy) in CURSORS:
        pixels = rimmed(shape(kind))
        if extra == "addwindow":
            dotted_window(pixels)
        if extra is not None:
            # Beside the pointer's tail, else in the lower right corner.
            x0, y0 = (13, 15) if kind == "pointer" else (20, 20)
            badge(pixels, extra != "copy", x0, y0)
        picture = IMAGE_BASE + cid % 1000
        png(os.path.join(root, "images", "%d.png" % picture), pixels)
        lines.append("%d %d %d %d" % (cid, picture, hx, hy))
    lines.append(END)
    path = os.path.join(root, "cursors.txt")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if BEGIN in text:
        head, rest = text.split(BEGIN, 1)
        tail = rest.split(END, 1)[1].lstrip("\n")
        text = head + "\n".join(lines) + "\n" + tail
    else:
        text = text.rstrip("\n") + "\n" + "\n".join(lines) + "\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
