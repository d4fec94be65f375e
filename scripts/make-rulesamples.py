#!/usr/bin/env python3
"""Draws the rule-type lists' sample pictures of the special rules into
res/images (black rules on white, which the lists draw as transparent)."""
import os
import sys

from pngwrite import write_png


def png(path, width, height, pixels):
    write_png(path, pixels)


def canvas(width, height):
    return [[(255, 255, 255)] * width for _ in range(height)]


def dot(c, x, y, width=1):
    for dy in range(width):
        if 0 <= y + dy < len(c) and 0 <= x < len(c[0]):
            c[y + dy][x] = (0, 0, 0)


def line(c, x0, y0, x1, y1, width=1):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for k in range(steps + 1):
        dot(c, round(x0 + (x1 - x0) * k / steps), round(y0 + (y1 - y0) * k / steps), width)


def zipper(w, h):
    c = canvas(w, h)
    for x in range(2, w - 2, 10):
        line(c, x, h // 2, x + 5, 3)
        line(c, x + 5, h - 4, x + 10, h // 2)
    return c


def zigzag(w, h):
    c = canvas(w, h)
    up = True
    for x in range(2, w - 8, 8):
        line(c, x, 3 if up else h - 4, x + 8, h - 4 if up else 3)
        up = not up
    return c


def perf(w, h):
    c = canvas(w, h)
    for x in range(2, w - 2, 9):
        line(c, x, h // 2 - 1, min(x + 5, w - 3), h // 2 - 1, 2)
    return c


def cutcrease(w, h):
    c = canvas(w, h)
    for x in range(2, w - 2, 16):
        line(c, x, h // 2 - 1, min(x + 7, w - 3), h // 2 - 1, 2)
        line(c, x + 9, h // 2 - 2, min(x + 14, w - 3), h // 2 - 2, 4)
    return c


def hnotch(w, h):
    c = canvas(w, h)
    line(c, 2, h // 2, w - 3, h // 2)
    for x in range(12, w - 12, 24):
        line(c, x, h // 2, x + 4, 3)
        line(c, x + 4, 3, x + 8, h // 2)
    return c


def vnotch(w, h):
    c = canvas(w, h)
    for x in range(6, w - 10, 16):
        line(c, x, 3, x + 4, h - 4)
        line(c, x + 4, h - 4, x + 8, 3)
    return c


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "res", "images")
    for number, draw, w, h in [(12810, zipper, 140, 17), (12809, zigzag, 142, 16), (12811, perf, 140, 16),
                               (12812, cutcrease, 140, 16), (12813, hnotch, 140, 17), (12814, vnotch, 142, 17)]:
        png(os.path.join(out, "%d.png" % number), w, h, draw(w, h))


main()
