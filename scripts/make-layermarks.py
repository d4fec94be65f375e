#!/usr/bin/env python3
"""Draws the marks of the layer list's boxes into res/images: a shown layer
(an eye, 6064, greyed 6065) and a locked layer (a padlock, 6057, greyed
6058). Each is 32 x 32 on clear ground, because the list draws a mark 6
pixels left of and 9 above the box it belongs in; the glyph sits in the
middle, small enough for the 19 x 12 box."""
import os

from pngwrite import write_png

CLEAR = (0, 0, 0, 0)
W = H = 32
# The box's inside in the picture's pixels (box 19 x 12 at 6, 9).
LEFT, TOP, RIGHT, BOTTOM = 8, 11, 23, 19


def canvas():
    return [[CLEAR for _ in range(W)] for _ in range(H)]


def put(c, x, y, colour):
    if 0 <= x < W and 0 <= y < H:
        c[y][x] = colour + (255,)


def eye(c, ink, pupil):
    # The outline of an eye: two arcs meeting at the corners.
    top = [(8, 15), (9, 14), (10, 13), (11, 13), (12, 12), (13, 12), (14, 12), (15, 12), (16, 12), (17, 12),
           (18, 12), (19, 13), (20, 13), (21, 14), (22, 15)]
    for x, y in top:
        put(c, x, y, ink)
        put(c, x, 30 - y, ink)
    for x in range(13, 18):
        for y in range(13, 18):
            if (x - 15) ** 2 + (y - 15) ** 2 <= 5:
                put(c, x, y, pupil)
    put(c, 14, 14, (255, 255, 255))


def padlock(c, ink, body):
    # The shackle above, the body below with its keyhole.
    for y in range(12, 15):
        put(c, 13, y, ink)
        put(c, 18, y, ink)
    for x in range(14, 18):
        put(c, x, 11, ink)
    for x in range(12, 20):
        for y in range(15, 21):
            edge = x in (12, 19) or y in (15, 20)
            put(c, x, y, ink if edge else body)
    put(c, 15, 17, ink)
    put(c, 16, 17, ink)
    put(c, 15, 18, ink)
    put(c, 16, 18, ink)


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "res", "images")
    pictures = {
        6064: lambda c: eye(c, (0, 0, 0), (0, 64, 160)),
        6065: lambda c: eye(c, (128, 128, 128), (160, 160, 160)),
        6057: lambda c: padlock(c, (64, 48, 0), (224, 176, 32)),
        6058: lambda c: padlock(c, (128, 128, 128), (208, 208, 208)),
    }
    for number, draw in pictures.items():
        c = canvas()
        draw(c)
        write_png(os.path.join(out, "%d.png" % number), c)


if __name__ == "__main__":
    main()
