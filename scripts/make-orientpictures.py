#!/usr/bin/env python3
"""Draws the pictures of the flute and grain dialog into res/images: the
design side as a board seen from the inside (280, the light liner up) or from
the outside (279, the printed liner up), the grain running vertically (227)
or horizontally (224), and the quarter-turn buttons, clockwise 867/868 and
anticlockwise 869/870 (up and pressed); and the invalid-range notice's
warning sign (276). Clear ground wherever nothing is drawn."""
import math
import os

from pngwrite import write_png

CLEAR = (0, 0, 0, 0)
INK = (0, 0, 0, 255)
BOARD = (205, 170, 110, 255)
LINER = (245, 235, 210, 255)
PRINT = (60, 110, 190, 255)
FLUTE = (150, 110, 60, 255)
ARROW = (20, 120, 40, 255)
SIGN = (250, 200, 30, 255)


def png(path, pixels):
    write_png(path, pixels)


def canvas(w, h):
    return [[CLEAR] * w for _ in range(h)]


def box(c, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            c[y][x] = colour


def frame(c, x0, y0, x1, y1):
    for x in range(x0, x1):
        c[y0][x] = c[y1 - 1][x] = INK
    for y in range(y0, y1):
        c[y][x0] = c[y][x1 - 1] = INK


def side(printed_up):
    # A board edge on: top liner, wavy flute, bottom liner.
    c = canvas(48, 48)
    top, bottom = (PRINT, LINER) if printed_up else (LINER, PRINT)
    box(c, 4, 14, 44, 18, top)
    box(c, 4, 30, 44, 34, bottom)
    box(c, 4, 18, 44, 30, BOARD)
    for x in range(4, 44):
        y = int(round(24 + 5 * math.sin((x - 4) * math.pi / 6)))
        for dy in (0, 1):
            c[min(max(y + dy, 18), 29)][x] = FLUTE
    frame(c, 4, 14, 44, 34)
    # The eye's mark above the side the design shows.
    for x in range(20, 28):
        c[8][x] = INK
    for dy in range(4):
        c[9 + dy][24 - 1] = c[9 + dy][24] = INK
    return c


def grain(vertical):
    c = canvas(48, 40)
    box(c, 4, 4, 44, 36, BOARD)
    if vertical:
        for x in range(8, 44, 5):
            for y in range(5, 35):
                c[y][x] = FLUTE
    else:
        for y in range(8, 36, 5):
            for x in range(5, 43):
                c[y][x] = FLUTE
    frame(c, 4, 4, 44, 36)
    return c


def turn(clockwise, pressed):
    # Three quarters of a circle with an arrow head at its end.
    w, h = 28, 24
    c = canvas(w, h)
    shift = 1 if pressed else 0
    cx, cy, r = 13 + shift, 12 + shift, 7
    for step in range(0, 271, 2):
        a = math.radians(step if clockwise else 180 - step)
        for dr in (0, 1):
            x = int(round(cx + (r + dr) * math.cos(a)))
            y = int(round(cy - (r + dr) * math.sin(a)))
            if 0 <= x < w and 0 <= y < h:
                c[y][x] = ARROW
    end = math.radians(270 if clockwise else 180 - 270)
    ex, ey = cx + r * math.cos(end), cy - r * math.sin(end)
    direction = -1 if clockwise else 1
    for k in range(5):
        for j in range(-k, k + 1):
            x = int(round(ex + direction * (4 - k)))
            y = int(round(ey + j))
            if 0 <= x < w and 0 <= y < h:
                c[y][x] = ARROW
    return c


def warning():
    c = canvas(32, 32)
    for y in range(3, 29):
        half = (y - 3) * 14 // 26
        for x in range(16 - half, 16 + half + 1):
            c[y][x] = SIGN
        c[y][16 - half] = c[y][16 + half] = INK
    for x in range(2, 31):
        c[28][x] = INK
    box(c, 15, 11, 18, 22, INK)
    box(c, 15, 24, 18, 27, INK)
    return c


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "images")
    pictures = {280: side(False), 279: side(True), 227: grain(True), 224: grain(False),
                867: turn(True, False), 868: turn(True, True), 869: turn(False, False), 870: turn(False, True),
                276: warning()}
    for number, pixels in pictures.items():
        png(os.path.join(out, "%d.png" % number), pixels)


if __name__ == "__main__":
    main()
