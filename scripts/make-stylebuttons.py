#!/usr/bin/env python3
"""Draws the pictures of the text style buttons and of the expression button
into res/images, each as an up, a pushed and a disabled picture on the face
grey, raised or sunk by a two-pixel edge; the pushed glyph sits one pixel
lower right, the disabled one is greyed and etched. The bold button (21 x
21) shows a heavy upright B (12155, 682, 683), the italic button a slanted I
(684, 12013, 12014); the expression button (29 x 21) shows f(x) (341, 343,
345). The glyphs are strokes in pixel units drawn with 4 x 4 samples a
pixel, so the slants and the curves come out smooth."""
import math
import os

from pngwrite import write_png

FACE = (192, 192, 192)
LIGHT = (255, 255, 255)
SHADE = (128, 128, 128)
DARK = (64, 64, 64)
INK = (0, 0, 0)
S = 4  # samples a pixel on each axis


def seg_distance(px, py, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    n = dx * dx + dy * dy
    t = 0.0 if n == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / n))
    return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))


def arc(cx, cy, rx, ry, a0, a1, steps=10):
    """Points of an elliptic arc, angles in degrees clockwise from +x (y down)."""
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * k / steps)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * k / steps))) for k in range(steps + 1)]


def strokes_of(polylines, width):
    segs = []
    for pts in polylines:
        segs += [(pts[i], pts[i + 1]) for i in range(len(pts) - 1)]
    return [(a, b, width / 2.0) for a, b in segs]


def coverage(w, h, segs, dx, dy):
    """How much of each pixel the strokes cover (0 to 1)."""
    cov = [[0.0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            hit = 0
            for sy in range(S):
                for sx in range(S):
                    px = x + (sx + 0.5) / S - dx
                    py = y + (sy + 0.5) / S - dy
                    if any(seg_distance(px, py, a[0], a[1], b[0], b[1]) <= r for a, b, r in segs):
                        hit += 1
            cov[y][x] = hit / (S * S)
    return cov


def blend(under, over, a):
    return tuple(round(u + (o - u) * a) for u, o in zip(under, over))


def picture(w, h, segs, state):
    """state 0 up, 1 pushed, 2 disabled."""
    c = [[FACE] * w for _ in range(h)]
    if state == 2:
        # Etched: a white copy one pixel lower right under a grey one.
        for colour, off in ((LIGHT, 1), (SHADE, 0)):
            cov = coverage(w, h, segs, off, off)
            for y in range(h):
                for x in range(w):
                    c[y][x] = blend(c[y][x], colour, cov[y][x])
    else:
        off = 1 if state == 1 else 0
        cov = coverage(w, h, segs, off, off)
        for y in range(h):
            for x in range(w):
                c[y][x] = blend(c[y][x], INK, cov[y][x])
    # The edge: light above and left when raised, dark when sunk.
    outer_tl, inner_tl, inner_br, outer_br = (LIGHT, FACE, SHADE, DARK) if state != 1 else (DARK, SHADE, FACE, LIGHT)
    for x in range(w):
        c[0][x], c[h - 1][x] = outer_tl, outer_br
        c[1][x] = inner_tl if 0 < x < w - 1 else c[1][x]
        c[h - 2][x] = inner_br if 0 < x < w - 1 else c[h - 2][x]
    for y in range(h):
        c[y][0], c[y][w - 1] = outer_tl, outer_br
        if 0 < y < h - 1:
            c[y][1], c[y][w - 2] = inner_tl, inner_br
    c[0][w - 1] = outer_br
    c[h - 1][0] = outer_br
    return c


def bold_b():
    # Upright, heavy: a stem and two bowls, the lower one wider.
    stem = [(7.0, 5.0), (7.0, 15.5)]
    top = [(7.0, 5.0), (11.0, 5.0)] + arc(11.0, 7.6, 2.6, 2.6, -90, 90) + [(7.0, 10.2)]
    low = [(7.0, 10.2), (11.5, 10.2)] + arc(11.5, 12.85, 2.9, 2.65, -90, 90) + [(7.0, 15.5)]
    return strokes_of([stem, top, low], 2.4)


def italic_i():
    # Slanted stem with short serifs top and bottom.
    return strokes_of([[(12.3, 5.0), (8.7, 15.8)], [(10.2, 5.0), (14.4, 5.0)], [(6.6, 15.8), (10.8, 15.8)]], 1.4)


def f_of_x():
    # An italic f with its hook and bar, then (x) in upright strokes.
    f = arc(9.6, 5.8, 1.6, 1.4, -20, -180, 6) + [(7.2, 13.0)] + arc(5.6, 13.4, 1.6, 1.4, -5, 160, 6)
    bar = [(5.4, 8.4), (10.0, 8.4)]
    left = arc(15.0, 10.5, 2.2, 6.0, 240, 120, 8)
    x1 = [(15.6, 7.8), (20.0, 13.4)]
    x2 = [(20.0, 7.8), (15.6, 13.4)]
    right = arc(20.8, 10.5, 2.2, 6.0, -60, 60, 8)
    # Moved right by a pixel to sit in the middle of the wider face.
    return strokes_of([[(x + 1.0, y) for x, y in pts] for pts in (f, bar, left, x1, x2, right)], 1.3)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "images")
    sets = [((12155, 682, 683), 21, 21, bold_b()),
            ((684, 12013, 12014), 21, 21, italic_i()),
            ((341, 343, 345), 29, 21, f_of_x())]
    for ids, w, h, segs in sets:
        for state, imageid in enumerate(ids):
            write_png(os.path.join(out, "%d.png" % imageid), picture(w, h, segs, state))


if __name__ == "__main__":
    main()
