#!/usr/bin/env python3
"""Draws the picture strip of the board tree into res/images/136.png: cells
16 wide and 15 high on the strip's mask grey (192, 192, 192), which the
tree makes see-through. The tree shows a folder with cell 9 (10 when it is
chosen, the folder opened) and a board with cell 13 (14 when chosen, the
board marked); the other cells stay empty."""
import os

from pngwrite import write_png

GROUND = (192, 192, 192)
CELL_W, CELL_H, CELLS = 16, 15, 15
INK = (0, 0, 0)


def strip():
    return [[GROUND for _ in range(CELL_W * CELLS)] for _ in range(CELL_H)]


def put(s, cell, x, y, colour):
    if 0 <= x < CELL_W and 0 <= y < CELL_H:
        s[y][cell * CELL_W + x] = colour


def box(s, cell, x0, y0, x1, y1, ink, fill):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            put(s, cell, x, y, ink if edge else fill)


def folder(s, cell, opened):
    yellow, dark = (255, 224, 96), (160, 128, 0)
    # The tab on the back, then the body; an opened folder's front leans.
    box(s, cell, 1, 2, 6, 4, dark, yellow)
    box(s, cell, 1, 4, 14, 13, dark, yellow)
    if opened:
        for y in range(7, 14):
            lean = (13 - y) // 2
            for x in range(2 + lean, 16 - (13 - y) // 3):
                edge = y in (7, 13) or x == 2 + lean
                put(s, cell, x, y, dark if edge else (255, 240, 160))


def board(s, cell, chosen):
    brown, edge = (214, 170, 110), (120, 80, 30)
    # A sheet of board seen on its edge: the face and the flutes below.
    box(s, cell, 1, 3, 14, 8, edge, brown)
    for x in range(1, 15):
        put(s, cell, x, 10 if x % 3 else 9, edge)
    box(s, cell, 1, 11, 14, 12, edge, brown)
    if chosen:
        # A tick over the face.
        for x, y in ((4, 5), (5, 6), (6, 7), (7, 6), (8, 5), (9, 4), (10, 3), (11, 2)):
            put(s, cell, x, y, (0, 128, 0))
            put(s, cell, x, y + 1, (0, 128, 0))


def main():
    s = strip()
    folder(s, 9, False)
    folder(s, 10, True)
    board(s, 13, False)
    board(s, 14, True)
    out = os.path.join(os.path.dirname(__file__), "..", "res", "images", "136.png")
    write_png(out, s)


if __name__ == "__main__":
    main()
