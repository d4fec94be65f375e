#!/usr/bin/env python3
"""Draws the pictures of the special rule panels into res/images: the shape
each kind of rule cuts, as a short stretch of the rule drawn across the
picture (the perforation, zipper, wave, zigzag, S rule, staggered, echelon
and scallop rules), or as the cross section of the board for the side
bevel, the V-notch and the reboard bend. Each picture is a little smaller
than the panel's picture field, on clear ground."""
import math
import os

from pngwrite import write_png

CLEAR = (0, 0, 0, 0)
INK = (0, 0, 0, 255)
RULE = (192, 0, 0, 255)
BOARD = (160, 160, 160, 255)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.c = [[CLEAR for _ in range(w)] for _ in range(h)]

    def dot(self, x, y, colour, width=1):
        for dx in range(width):
            for dy in range(width):
                px, py = int(round(x)) + dx, int(round(y)) + dy
                if 0 <= px < self.w and 0 <= py < self.h:
                    self.c[py][px] = colour

    def line(self, x0, y0, x1, y1, colour=RULE, width=2):
        n = int(max(abs(x1 - x0), abs(y1 - y0), 1))
        for k in range(n + 1):
            self.dot(x0 + (x1 - x0) * k / n, y0 + (y1 - y0) * k / n, colour, width)

    def path(self, points, colour=RULE, width=2):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], colour, width)

    def fill(self, polygon, colour=BOARD):
        ys = [p[1] for p in polygon]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            xs = []
            for (x0, y0), (x1, y1) in zip(polygon, polygon[1:] + polygon[:1]):
                if (y0 <= y < y1) or (y1 <= y < y0):
                    xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(int(math.ceil(a)), int(b) + 1):
                    self.dot(x, y, colour)


def across(cv, height_of, colour=RULE):
    """The rule drawn across the picture: y offset from the middle per x."""
    m = cv.h / 2
    pts = [(x, m + height_of(x)) for x in range(4, cv.w - 4)]
    cv.path(pts, colour)


def perf(cv):
    # Cuts with gaps between them, a nick at each end.
    m, x = cv.h / 2, 6
    while x < cv.w - 16:
        cv.line(x, m, min(x + 16, cv.w - 6), m)
        x += 24
    cv.line(6, m - 6, 6, m + 6, INK, 1)
    cv.line(cv.w - 7, m - 6, cv.w - 7, m + 6, INK, 1)


def zipper(cv):
    # A cut that steps out to one side and back: run, nick and base.
    m, pts, x, up = cv.h / 2, [], 4, True
    while x < cv.w - 4:
        y = m - 8 if up else m + 8
        pts += [(x, y), (x + 12, y)]
        x += 14
        up = not up
    cv.path(pts)


def wave(cv):
    across(cv, lambda x: 12 * math.sin(x / 9.0))


def zigzag(cv):
    across(cv, lambda x: 12 * (abs(((x / 12.0) % 2) - 1) * 2 - 1))


def srule(cv):
    # Half circles turning one way, then the other.
    m, r, x0 = cv.h / 2, 8, 4
    pts, side = [], 1
    while x0 + 2 * r <= cv.w - 4:
        for k in range(0, 181, 10):
            a = math.radians(180 - k)
            pts.append((x0 + r + r * math.cos(a), m - side * r * math.sin(a)))
        x0 += 2 * r
        side = -side
    cv.path(pts)


def scallop(cv):
    # Half circles all to one side.
    m, r, x0 = cv.h / 2 + 6, 7, 4
    pts = []
    while x0 + 2 * r <= cv.w - 4:
        for k in range(0, 181, 10):
            a = math.radians(180 - k)
            pts.append((x0 + r + r * math.cos(a), m - r * math.sin(a)))
        x0 += 2 * r
    cv.path(pts)


def staggered(cv):
    # Cuts that alternate between two lines.
    m, x, up = cv.h / 2, 4, True
    while x < cv.w - 12:
        y = m - 6 if up else m + 6
        cv.line(x, y, x + 14, y)
        x += 10
        up = not up


def echelon(cv):
    # Short slanted cuts side by side.
    m, x = cv.h / 2, 6
    while x < cv.w - 14:
        cv.line(x, m + 10, x + 10, m - 10)
        x += 12


def board(cv, top, bottom):
    cv.fill([(4, top), (cv.w - 5, top), (cv.w - 5, bottom), (4, bottom)])


def sidebevel(cv):
    # The rule's edge ground on one side only.
    m = cv.h / 2
    cv.fill([(cv.w / 2 - 6, m + 30), (cv.w / 2 + 6, m + 30), (cv.w / 2 + 6, m - 18), (cv.w / 2 - 6, m - 30)], INK)
    board(cv, m + 32, m + 42)


def vnotch(cv):
    # A V cut into the board from its top.
    top, bottom = cv.h / 2 - 14, cv.h / 2 + 14
    cx = cv.w / 2
    cv.fill([(4, top), (cx - 16, top), (cx, bottom - 6), (cx + 16, top), (cv.w - 5, top), (cv.w - 5, bottom),
             (4, bottom)])
    cv.path([(cx - 16, top), (cx, bottom - 6), (cx + 16, top)])


def reboard(cv):
    # The board bent round two radii, the inner R2 and the outer R1.
    cx, cy = cv.w / 2, cv.h - 8
    for r, colour in ((min(cv.w / 2, cv.h) - 10, RULE), (min(cv.w / 2, cv.h) - 24, INK)):
        pts = [(cx + r * math.cos(math.radians(a)), cy - r * math.sin(math.radians(a))) for a in range(0, 181, 5)]
        cv.path(pts, colour)


# Picture id, its size in pixels (the picture field of the panel less a
# margin) and what it shows.
PICTURES = [
    (787, 124, 118, echelon),
    (788, 150, 60, perf),
    (789, 68, 150, scallop),
    (790, 80, 118, srule),
    (791, 66, 130, staggered),
    (792, 174, 120, wave),
    (793, 174, 95, zigzag),
    (794, 154, 118, zipper),
    (809, 76, 94, sidebevel),
    (28049, 126, 118, vnotch),
    (29544, 126, 118, reboard),
]


def main():
    here = os.path.join(os.path.dirname(__file__), "..", "res", "images")
    for picture, w, h, draw in PICTURES:
        cv = Canvas(w, h)
        draw(cv)
        write_png(os.path.join(here, "%d.png" % picture), cv.c)


if __name__ == "__main__":
    main()
