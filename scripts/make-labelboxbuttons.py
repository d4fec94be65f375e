#!/usr/bin/env python3
"""Draws the pictures of the line-type label control's text box and
extension buttons into res/images. The fill colour button (12325, 23 x 22,
clear ground like the text colour button's 12019) shows a framed box whose
lower half is shaded, above the strip where the button paints the chosen
colour. The extension buttons (20 x 20 on the face grey, raised when up and
sunk when pushed) show an arrow pointing at a line: with an extension the
arrow's shaft goes on past the label side (12299 up, 12302 pushed), without
one it stops short (12300 up, 12301 pushed)."""
import os

from pngwrite import write_png

FACE = (192, 192, 192)
LIGHT = (255, 255, 255)
SHADE = (128, 128, 128)
DARK = (64, 64, 64)
INK = (0, 0, 0)
CLEAR = (255, 0, 255, 0)
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "images")


def fillbutton():
    w, h = 23, 22
    px = [[CLEAR for _ in range(w)] for _ in range(h)]
    for y in range(2, 15):
        for x in range(5, 18):
            edge = x in (5, 17) or y in (2, 14)
            if edge:
                px[y][x] = INK + (255,)
            elif y >= 9 and (x + y) % 2 == 0:
                px[y][x] = SHADE + (255,)
            else:
                px[y][x] = LIGHT + (255,)
    return px


def extensionbutton(extended, pushed):
    n = 20
    px = [[FACE for _ in range(n)] for _ in range(n)]
    top, bottom = (DARK, LIGHT) if pushed else (LIGHT, DARK)
    for i in range(n):
        px[0][i] = px[i][0] = top
        px[n - 1][i] = px[i][n - 1] = bottom
    d = 1 if pushed else 0
    # The line the label names, upright at the right.
    for y in range(3, 17):
        px[y + d][15 + d] = INK
    # The arrow from the label's side to the line, its head at the line.
    start = 3 if extended else 7
    for x in range(start, 15):
        if extended and x < 7 and x % 2 == 0:
            continue
        px[10 + d][x + d] = INK
    for k in range(1, 4):
        px[10 - k + d][14 - k + d] = INK
        px[10 + k + d][14 - k + d] = INK
    return px


def main():
    write_png(os.path.join(OUT, "12325.png"), fillbutton())
    write_png(os.path.join(OUT, "12299.png"), extensionbutton(True, False))
    write_png(os.path.join(OUT, "12302.png"), extensionbutton(True, True))
    write_png(os.path.join(OUT, "12300.png"), extensionbutton(False, False))
    write_png(os.path.join(OUT, "12301.png"), extensionbutton(False, True))


if __name__ == "__main__":
    main()
