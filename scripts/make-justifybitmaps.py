#!/usr/bin/env python3
"""Draws the justification pictures of the text page into res/images: the
list's strip 1023 (nine 18 x 15 cells on light grey, the list's mask colour),
one button picture per justification 1024-1032 and the mixed picture 12154.
Each picture shows three text lines set left, centred or right and a red mark
at the point the text hangs from."""
import os

from pngwrite import write_png

GREY = (192, 192, 192)
INK = (0, 0, 0)
MARK = (255, 0, 0)
FAINT = (128, 128, 128)
W, H = 18, 15


def png(path, width, height, pixels):
    write_png(path, pixels)


def cell(code):
    c = [[GREY] * W for _ in range(H)]
    column, row = code % 3, code // 3
    lengths = (12, 8, 10)
    for i, n in enumerate(lengths):
        y = 4 + 3 * i
        x0 = 3 if column == 0 else (W - n) // 2 if column == 1 else W - 3 - n
        for x in range(x0, x0 + n):
            c[y][x] = INK if code >= 0 else FAINT
    if code >= 0:
        mx = 1 if column == 0 else W // 2 - 1 if column == 1 else W - 4
        my = 1 if row == 0 else H // 2 - 1 if row == 1 else H - 4
        for dy in range(3):
            for dx in range(3):
                c[my + dy][mx + dx] = MARK
    return c


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "images")
    strip = [[GREY] * (9 * W) for _ in range(H)]
    for code in range(9):
        picture = cell(code)
        png(os.path.join(out, "%d.png" % (1024 + code)), W, H, picture)
        for y in range(H):
            strip[y][code * W:(code + 1) * W] = picture[y]
    png(os.path.join(out, "1023.png"), 9 * W, H, strip)
    png(os.path.join(out, "12154.png"), W, H, cell(-1))


if __name__ == "__main__":
    main()
