#!/usr/bin/env python3
"""Draws the document kinds' 16 x 16 icons of the projects bar's tabs into
res/images: a design as a flat carton blank (130), a 3D document as a box
(129), a manufacturing document as a sheet of one-ups (426) and a control
document as a sheet with a check mark (730). Clear ground elsewhere."""
import os

from pngwrite import write_png

CLEAR = (0, 0, 0, 0)
INK = (40, 40, 40, 255)
BLUE = (60, 120, 200, 255)
GREEN = (60, 170, 90, 255)
ORANGE = (200, 120, 40, 255)
PURPLE = (160, 60, 160, 255)
PAPER = (250, 250, 245, 255)


def png(path, pixels):
    write_png(path, pixels)


def canvas():
    return [[CLEAR] * 16 for _ in range(16)]


def rect(c, x0, y0, x1, y1, fill, edge=INK):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            c[y][x] = edge if x in (x0, x1) or y in (y0, y1) else fill


def design():
    c = canvas()
    # Four panels in a row with flaps above and below.
    rect(c, 1, 5, 14, 10, BLUE)
    for x in (4, 8, 11):
        for y in range(5, 11):
            c[y][x] = INK
    rect(c, 4, 2, 8, 5, BLUE)
    rect(c, 8, 10, 11, 13, BLUE)
    return c


def box3d():
    c = canvas()
    rect(c, 2, 6, 10, 14, GREEN)
    for k in range(4):
        c[5 - k][3 + k] = INK
        c[5 - k][11 + k] = INK
        c[13 - k][11 + k] = INK
    for x in range(6, 15):
        c[2][x] = INK
    for y in range(2, 11):
        c[y][14] = INK
    for y in range(3, 6):
        for x in range(4 + (5 - y), 14):
            if c[y][x] == CLEAR:
                c[y][x] = GREEN
    return c


def sheet():
    c = canvas()
    rect(c, 1, 1, 14, 14, PAPER)
    for x0, y0 in ((3, 3), (8, 3), (3, 8), (8, 8)):
        rect(c, x0, y0, x0 + 4, y0 + 4, ORANGE)
    return c


def control():
    c = canvas()
    rect(c, 1, 1, 14, 14, PAPER)
    for k in range(3):
        c[8 + k][4 + k] = PURPLE
        c[9 + k][4 + k] = PURPLE
    for k in range(6):
        c[10 - k][7 + k] = PURPLE
        c[11 - k][7 + k] = PURPLE
    return c


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "images")
    for number, pixels in {130: design(), 129: box3d(), 426: sheet(), 730: control()}.items():
        png(os.path.join(out, "%d.png" % number), pixels)


if __name__ == "__main__":
    main()
