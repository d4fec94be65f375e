#!/usr/bin/env python3
"""Draws the zoom tools' cursors into res/images and lists them in
res/cursors.txt: a magnifying glass (the zoom rectangle, its hot spot at the
lens's middle), the same with a cross in the lens (the rectangle about its
centre) and with an arrow up and one down beside it (the pan and zoom tool
zooming by drag). The panning hand while the button is held shows the same
four-way arrow as the middle-button pan (picture 1044). Each picture is
32 x 32, white shapes with a black rim on a transparent ground."""
import math
import os

from pngwrite import write_png

N = 32
WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)
CLEAR = (0, 0, 0, 0)
LENS = (11.0, 11.0, 8.5, 6.0)  # centre x, y, outer and inner radius


def blank():
    return [[False] * N for _ in range(N)]


def glass(mask):
    cx, cy, outer, inner = LENS
    for y in range(N):
        for x in range(N):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if inner <= d <= outer:
                mask[y][x] = True
            # The handle, down to the right.
            t = ((x + 0.5 - cx) + (y + 0.5 - cy)) / math.sqrt(2.0)
            n = abs((x + 0.5 - cx) - (y + 0.5 - cy)) / math.sqrt(2.0)
            if outer - 0.5 <= t <= outer + 11.0 and n <= 2.0:
                mask[y][x] = True


def cross(mask):
    cx, cy = int(LENS[0]), int(LENS[1])
    for d in range(-3, 3):
        mask[cy][cx + d] = True
        mask[cy + d][cx] = True


def arrows(mask):
    # Up at the right top, down below it.
    for row in range(5):
        for dx in range(-row, row + 1):
            mask[2 + row][26 + dx] = True
            mask[29 - row][26 + dx] = True
    for y in range(7, 12):
        mask[y][26] = True
    for y in range(20, 25):
        mask[y][26] = True


def rimmed(mask, inside=None):
    out = [[CLEAR] * N for _ in range(N)]
    for y in range(N):
        for x in range(N):
            if mask[y][x] and not (inside and inside[y][x]):
                out[y][x] = WHITE
                continue
            near = any(0 <= x + dx < N and 0 <= y + dy < N and mask[y + dy][x + dx]
                       for dx in (-1, 0, 1) for dy in (-1, 0, 1))
            if near or (inside and inside[y][x]):
                out[y][x] = BLACK
    return out


CURSORS = [
    # (cursor id, picture id, extras, hot spot)
    (196, 196, (), (11, 11)),
    (1045, 1045, ("cross",), (11, 11)),
    (7267, 7267, ("arrows",), (11, 11)),
]
REUSED = [(1043, 1044, 15, 15)]

BEGIN = "# The zoom tools' cursors (scripts/make-zoomcursors.py)."
END = "# End of the zoom tools' cursors."


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")
    lines = [BEGIN]
    for cid, picture, extras, (hx, hy) in CURSORS:
        mask = blank()
        glass(mask)
        inner = None
        if "cross" in extras:
            inner = blank()
            cross(inner)
        if "arrows" in extras:
            arrows(mask)
        write_png(os.path.join(root, "images", "%d.png" % picture), rimmed(mask, inner))
        lines.append("%d %d %d %d" % (cid, picture, hx, hy))
    for cid, picture, hx, hy in REUSED:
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
