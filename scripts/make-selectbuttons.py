#!/usr/bin/env python3
"""Draws the pictures of the select tool's mode buttons into res/images: for
each of the eighteen buttons an up picture (id 5350 + 2i) and a pushed one
(the next id), 24 x 20 on the face grey, raised or sunk by a one-pixel edge;
the pushed glyph sits one pixel lower right. Button i is the i-th of the
controls' layout order: the four selection modes (single items, a chain, a
closed outline, a group), inside and crossing windows, the item kinds
(lines, text, dimensions, graphics), highlight in colour or with marks, the
previous and next selection, select all, and the three nudges (by a pixel,
by a length, to the grid)."""
import os

from pngwrite import write_png

FACE = (192, 192, 192)
LIGHT = (255, 255, 255)
SHADE = (128, 128, 128)
DARK = (64, 64, 64)
INK = (0, 0, 0)
BLUE = (0, 0, 192)
RED = (192, 0, 0)
MAGENTA = (255, 0, 255)
W, H = 24, 20


def png(path, pixels):
    write_png(path, pixels)


def line(c, x0, y0, x1, y1, colour, dashed=False):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for k in range(n + 1):
        if dashed and (k // 2) % 2:
            continue
        x = x0 + (x1 - x0) * k // n
        y = y0 + (y1 - y0) * k // n
        if 0 <= x < W and 0 <= y < H:
            c[y][x] = colour


def box(c, x0, y0, x1, y1, colour, dashed=False):
    line(c, x0, y0, x1, y0, colour, dashed)
    line(c, x1, y0, x1, y1, colour, dashed)
    line(c, x1, y1, x0, y1, colour, dashed)
    line(c, x0, y1, x0, y0, colour, dashed)


def fill(c, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            c[y][x] = colour


def arrow(c, x0, y, x1, colour):
    line(c, x0, y, x1, y, colour)
    d = 1 if x1 > x0 else -1
    line(c, x1, y, x1 - 3 * d, y - 3, colour)
    line(c, x1, y, x1 - 3 * d, y + 3, colour)


def letter_a(c, x, y, colour):
    line(c, x, y + 9, x + 4, y, colour)
    line(c, x + 4, y, x + 8, y + 9, colour)
    line(c, x + 2, y + 5, x + 6, y + 5, colour)


# Each glyph draws into a picture with its origin moved by (dx, dy).
def glyph(i, c, dx, dy):
    def L(x0, y0, x1, y1, col=INK, dashed=False):
        line(c, x0 + dx, y0 + dy, x1 + dx, y1 + dy, col, dashed)

    def B(x0, y0, x1, y1, col=INK, dashed=False):
        box(c, x0 + dx, y0 + dy, x1 + dx, y1 + dy, col, dashed)

    if i == 0:
        L(5, 14, 18, 5)
    elif i == 1:
        L(4, 14, 10, 5)
        L(10, 5, 19, 12)
    elif i == 2:
        L(5, 15, 12, 4)
        L(12, 4, 19, 15)
        L(19, 15, 5, 15)
    elif i == 3:
        B(3, 3, 20, 16, BLUE, True)
        L(6, 13, 11, 6)
        L(13, 13, 17, 6)
    elif i == 4:
        B(3, 3, 20, 16, BLUE)
        L(7, 12, 16, 7)
    elif i == 5:
        B(7, 3, 16, 16, BLUE, True)
        L(3, 12, 20, 7)
    elif i == 6:
        L(4, 10, 19, 10)
    elif i == 7:
        letter_a(c, 7 + dx, 5 + dy, INK)
    elif i == 8:
        arrow(c, 12 + dx, 10 + dy, 4 + dx, INK)
        arrow(c, 12 + dx, 10 + dy, 19 + dx, INK)
        L(4, 5, 4, 15)
        L(19, 5, 19, 15)
    elif i == 9:
        fill(c, 6 + dx, 5 + dy, 17 + dx, 14 + dy, BLUE)
    elif i == 10:
        L(4, 14, 19, 5, MAGENTA)
        L(4, 15, 19, 6, MAGENTA)
    elif i == 11:
        L(5, 14, 18, 5)
        B(3, 12, 7, 16, RED)
        B(16, 3, 20, 7, RED)
    elif i in (12, 13):
        if i == 12:
            arrow(c, 18 + dx, 10 + dy, 5 + dx, INK)
        else:
            arrow(c, 5 + dx, 10 + dy, 18 + dx, INK)
    elif i == 14:
        B(3, 3, 20, 16, BLUE, True)
        L(6, 13, 10, 6)
        L(12, 6, 17, 6)
        L(12, 13, 17, 9)
    elif i == 15:
        arrow(c, 11 + dx, 10 + dy, 4 + dx, INK)
        arrow(c, 12 + dx, 10 + dy, 19 + dx, INK)
    elif i == 16:
        L(3, 12, 20, 12)
        for x in range(3, 21, 4):
            L(x, 12, x, 8 if x % 8 == 3 else 10)
    elif i == 17:
        for x in range(4, 21, 4):
            for y in range(4, 17, 4):
                L(x, y, x, y)
        L(8, 12, 16, 8, RED)


def picture(i, pushed):
    c = [[FACE] * W for _ in range(H)]
    top, bottom = (DARK, LIGHT) if pushed else (LIGHT, DARK)
    line(c, 0, 0, W - 1, 0, top)
    line(c, 0, 0, 0, H - 1, top)
    line(c, W - 1, 0, W - 1, H - 1, bottom)
    line(c, 0, H - 1, W - 1, H - 1, bottom)
    if not pushed:
        line(c, W - 2, 1, W - 2, H - 2, SHADE)
        line(c, 1, H - 2, W - 2, H - 2, SHADE)
    glyph(i, c, 1 if pushed else 0, 1 if pushed else 0)
    return c


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "images")
    for i in range(18):
        for pushed in (0, 1):
            png(os.path.join(out, "%d.png" % (5350 + 2 * i + pushed)), picture(i, pushed))


if __name__ == "__main__":
    main()
