#!/usr/bin/env python3
"""Draws the button pictures of the design tool bars into res/images: one
strip a bar, 24 x 24 cells on a clear ground, cell n for the bar's n-th
button (res/toolbars.txt). Shapes are given in cell units and drawn with 4 x
4 samples a pixel, so slanted lines and arcs come out smooth. The drawing
itself is in blue, as on the design window; the tool's action (the zoom
glass, the cut, the arrow of a move) in dark grey or red."""
import math
import os

from pngwrite import write_png

INK = (48, 48, 48)
BLUE = (30, 80, 220)
RED = (200, 0, 0)
GREEN = (0, 140, 0)
GREY = (150, 150, 150)
GLASS = (200, 225, 255)
PAPER = (255, 255, 240)
S = 4  # samples a pixel on each axis
N = 24


def seg(x0, y0, x1, y1, colour=BLUE, w=1.2, dash=None):
    return ("seg", x0, y0, x1, y1, w, colour, dash)


def poly(points, colour=BLUE, w=1.2, closed=False, dash=None):
    pts = list(points) + ([points[0]] if closed else [])
    return [seg(*pts[i], *pts[i + 1], colour, w, dash) for i in range(len(pts) - 1)]


def arc(cx, cy, r, a0, a1, colour=BLUE, w=1.2, dash=None):
    """An arc from angle a0 to a1 (degrees, counterclockwise, y up)."""
    n = max(6, int(abs(a1 - a0) / 8))
    pts = [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * k / n)),
            cy - r * math.sin(math.radians(a0 + (a1 - a0) * k / n))) for k in range(n + 1)]
    return poly(pts, colour, w, dash=dash)


def circle(cx, cy, r, colour=BLUE, w=1.2, dash=None):
    return arc(cx, cy, r, 0, 360, colour, w, dash)


def fill(points, colour):
    return ("fill", list(points), colour)


def disc(cx, cy, r, colour):
    return ("disc", cx, cy, r, colour)


def head(x, y, angle, colour=INK, size=4.0):
    """A filled arrow head with its point at (x, y), pointing along angle."""
    a = math.radians(angle)
    dx, dy = math.cos(a), -math.sin(a)
    bx, by = x - dx * size, y - dy * size
    px, py = -dy * size * 0.45, dx * size * 0.45
    return fill([(x, y), (bx + px, by + py), (bx - px, by - py)], colour)


def arrow(x0, y0, x1, y1, colour=INK, w=1.2, size=4.0):
    angle = math.degrees(math.atan2(-(y1 - y0), x1 - x0))
    a = math.radians(angle)
    return [seg(x0, y0, x1 - math.cos(a) * size * 0.6, y1 + math.sin(a) * size * 0.6, colour, w),
            head(x1, y1, angle, colour, size)]


def dimension(x0, x1, y, colour=INK):
    """A horizontal length dimension with arrows both ways at height y."""
    return [seg(x0, y, x1, y, colour, 1.0), head(x0, y, 180, colour, 3.2), head(x1, y, 0, colour, 3.2)]


def glass(cx, cy, r=6.0):
    return [disc(cx, cy, r, GLASS), circle(cx, cy, r, INK, 1.6), seg(cx + r * 0.7, cy + r * 0.7, cx + r * 1.65, cy + r * 1.65, INK, 3.0)]


def rect(x0, y0, x1, y1, colour=BLUE, w=1.2, dash=None):
    return poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour, w, True, dash)


def pointer(x, y, colour=INK):
    pts = [(x, y), (x, y + 14), (x + 3.5, y + 10.5), (x + 6, y + 16), (x + 8, y + 15), (x + 5.5, y + 9.5), (x + 10, y + 9.5)]
    return [fill(pts, (255, 255, 255)), poly(pts, colour, 1.0, True)]


def curlarrow(cx, cy, r, a0, a1, colour=INK):
    """A curved arrow along an arc, the head at a1."""
    out = arc(cx, cy, r, a0, a1 - (14 if a1 > a0 else -14), colour, 1.8)
    ex, ey = cx + r * math.cos(math.radians(a1)), cy - r * math.sin(math.radians(a1))
    tangent = a1 + (90 if a1 > a0 else -90)
    out.append(head(ex, ey, tangent, colour, 6.5))
    return out


def hook(left=True, colour=INK, dx=0.0, dy=0.0):
    """The undo arrow (head to the left) or, mirrored, the redo arrow."""
    m = (lambda x: x) if left else (lambda x: 24 - x)
    a0, a1 = (90, -90) if left else (90, 270)
    cx = m(14) + dx
    out = arc(cx, 12 + dy, 5.5, a0, a1, colour, 2.0)
    out += [seg(cx, 6.5 + dy, m(9) + dx, 6.5 + dy, colour, 2.0), seg(cx, 17.5 + dy, m(7) + dx, 17.5 + dy, colour, 2.0),
            head(m(3) + dx, 6.5 + dy, 180 if left else 0, colour, 7.0)]
    return out


def cube(x=5, y=8, a=11, d=5, faces=True, edges=INK, w=1.0, dash=None):
    """A cube seen from the front right: front face, top and side."""
    front = [(x, y), (x + a, y), (x + a, y + a), (x, y + a)]
    top = [(x, y), (x + d, y - d), (x + a + d, y - d), (x + a, y)]
    side = [(x + a, y), (x + a + d, y - d), (x + a + d, y + a - d), (x + a, y + a)]
    out = []
    if faces:
        out += [fill(front, (120, 150, 230)), fill(top, (190, 205, 245)), fill(side, (80, 105, 190))]
    if edges is not None:
        out += poly(front, edges, w, True, dash) + poly(top, edges, w, True, dash) + poly(side, edges, w, True, dash)
    return out


def ngon(cx, cy, r, n, colour=BLUE):
    pts = [(cx + r * math.cos(2 * math.pi * k / n + 0.3), cy + r * math.sin(2 * math.pi * k / n + 0.3)) for k in range(n)]
    return [fill(pts, (150, 175, 235))] + poly(pts, colour, 1.2, True)


def letter_a(x, y, h, colour=INK):
    return [seg(x, y + h, x + h * 0.4, y, colour, 1.8), seg(x + h * 0.4, y, x + h * 0.8, y + h, colour, 1.8),
            seg(x + h * 0.18, y + h * 0.6, x + h * 0.62, y + h * 0.6, colour, 1.6)]


def cross(x, y, r, colour=RED, w=1.6):
    return [seg(x - r, y - r, x + r, y + r, colour, w), seg(x - r, y + r, x + r, y - r, colour, w)]


DASH = (3.0, 2.0)
DASHDOT = (4.0, 1.5, 1.0, 1.5)

# One list of shapes a button, in the bar's order.
BARS = {
    # 视图
    12711: [
        glass(10, 10) + rect(6.5, 7.5, 13.5, 12.5, RED, 1.0, DASH),
        glass(10, 10) + [seg(7, 10, 13, 10, INK, 1.6)],
        glass(11, 11, 5) + poly([(2, 6), (2, 2), (6, 2)], INK, 1.4) + poly([(18, 2), (22, 2), (22, 6)], INK, 1.4)
        + poly([(2, 18), (2, 22), (6, 22)], INK, 1.4),
        arrow(12, 12, 12, 2) + arrow(12, 12, 12, 22) + arrow(12, 12, 2, 12) + arrow(12, 12, 22, 12),
    ],
    # 延伸/测量
    12705: [
        arc(12, 15, 8, 20, 160) + [seg(9, 15, 15, 15, RED, 1.2), seg(12, 12, 12, 18, RED, 1.2)],
        arc(12, 15, 8, 20, 160) + [seg(9, 15, 15, 15, GREY, 1.2), seg(12, 12, 12, 18, GREY, 1.2)] + cross(17, 17, 3.5),
        [fill([(2, 16), (16, 2), (22, 8), (8, 22)], PAPER)] + poly([(2, 16), (16, 2), (22, 8), (8, 22)], INK, 1.0, True)
        + [seg(5 + 3 * k, 13 - 3 * k, 7.5 + 3 * k - (k % 2) * 1.2, 15.5 - 3 * k + (k % 2) * 1.2, INK, 1.0) for k in range(4)],
    ],
    # 几何图形
    12707: [
        pointer(7, 3),
        pointer(4, 2) + [seg(12, 21, 22, 11, BLUE, 1.0, DASH)],
        [seg(3, 20, 21, 6, BLUE, 1.4), seg(3, 20, 21, 20, GREY, 1.0)] + arc(3, 20, 9, 0, 38, RED, 1.0),
        rect(3, 6, 21, 18, BLUE, 1.4),
        rect(5, 7, 19, 17, BLUE, 1.4) + [seg(1, 7, 5, 7, GREY, 1.0, DASH), seg(19, 17, 23, 17, GREY, 1.0, DASH),
                                          seg(5, 2, 5, 7, GREY, 1.0, DASH), seg(19, 17, 19, 22, GREY, 1.0, DASH)],
        circle(12, 12, 9, BLUE, 1.4) + [disc(12, 12, 1.5, RED), seg(12, 12, 18.4, 5.6, RED, 1.0)],
        poly([(12 + 10 * math.cos(t * math.pi / 18), 12 + 6 * math.sin(t * math.pi / 18)) for t in range(37)], BLUE, 1.4),
        arc(12, 17, 9, 10, 170) + [disc(3.1, 15.4, 1.6, RED), disc(12, 8, 1.6, RED), disc(20.9, 15.4, 1.6, RED)],
    ],
    # 尺寸&标注
    12703: [
        [seg(4, 20, 4, 8, GREY, 1.0), seg(20, 20, 20, 8, GREY, 1.0)] + dimension(4, 20, 11),
        [seg(2, 20, 2, 8, GREY, 1.0), seg(12, 20, 12, 8, GREY, 1.0), seg(22, 20, 22, 8, GREY, 1.0)]
        + dimension(2, 12, 11) + dimension(12, 22, 11),
        [seg(3, 21, 21, 21, BLUE, 1.4), seg(3, 21, 15, 5, BLUE, 1.4)] + arc(3, 21, 12, 0, 53, INK, 1.0)
        + [head(15, 21, 270, INK, 3.2), head(10.2, 11.4, 143, INK, 3.2)],
        [seg(3, 21, 21, 21, GREY, 1.0, DASH), seg(3, 21, 18, 7, BLUE, 1.4)] + arc(3, 21, 12, 0, 43, INK, 1.0)
        + [head(15, 21, 270, INK, 3.2)],
        [seg(5, 22, 5, 2, GREY, 1.0, DASH), seg(5, 22, 20, 9, BLUE, 1.4)] + arc(5, 22, 12, 41, 90, INK, 1.0)
        + [head(5, 10, 180, INK, 3.2)],
        arc(4, 20, 15, 0, 90) + [disc(4, 20, 1.4, INK)] + arrow(4, 20, 14.6, 9.4),
        rect(5, 9, 19, 21, BLUE, 1.4) + dimension(5, 19, 4) + [seg(5, 9, 5, 2.5, GREY, 0.8), seg(19, 9, 19, 2.5, GREY, 0.8)],
        rect(2, 10, 14, 22, BLUE, 1.2) + [disc(16, 8, 6, PAPER)] + circle(16, 8, 6, INK, 1.4)
        + [seg(12, 12, 20, 12, BLUE, 1.4), seg(12, 12, 12, 4, BLUE, 1.4)],
        [disc(12, 12, 8, PAPER)] + circle(12, 12, 8, INK, 1.4) + [seg(8, 16, 16, 16, BLUE, 1.4), seg(8, 16, 8, 8, BLUE, 1.4)]
        + arrow(19, 19, 23, 23, RED, 1.2, 3.5) + arrow(5, 5, 1, 1, RED, 1.2, 3.5),
        letter_a(4, 3, 18),
        arrow(3, 21, 20, 4, INK, 1.6, 6.0),
        [fill([(2, 4), (16, 4), (16, 11), (2, 11)], PAPER)] + rect(2, 4, 16, 11, INK, 1.0) + [seg(4, 7.5, 14, 7.5, INK, 1.0)]
        + [seg(9, 11, 14, 17, GREY, 0.8), seg(3, 20, 22, 20, BLUE, 1.4, DASHDOT)],
    ],
    # 调整
    12689: [
        [seg(3, 21, 3, 12, BLUE, 1.4), seg(12, 3, 21, 3, BLUE, 1.4)] + arc(12, 12, 9, 90, 180, RED, 1.4)
        + [seg(3, 12, 3, 3, GREY, 1.0, DASH), seg(3, 3, 12, 3, GREY, 1.0, DASH)],
        [seg(3, 21, 3, 11, BLUE, 1.4), seg(11, 3, 21, 3, BLUE, 1.4), seg(3, 11, 11, 3, RED, 1.4)]
        + [seg(3, 11, 3, 3, GREY, 1.0, DASH), seg(3, 3, 11, 3, GREY, 1.0, DASH)],
        [seg(3, 22, 3, 11, BLUE, 1.4), seg(21, 22, 21, 11, BLUE, 1.4)] + arc(12, 11, 9, 0, 180, RED, 1.4),
        [seg(18, 2, 18, 22, BLUE, 1.4), seg(2, 12, 12, 12, BLUE, 1.4), seg(12, 12, 18, 12, RED, 1.4, DASH)],
        circle(6, 17, 3, INK, 1.4) + circle(15, 19, 3, INK, 1.4) + [seg(8, 15, 19, 2, INK, 1.6), seg(13, 17, 8, 2, INK, 1.6),
                                                                    seg(2, 9, 22, 9, BLUE, 1.2, DASH)],
        [seg(2, 12, 8, 12, BLUE, 1.4), seg(16, 12, 22, 12, BLUE, 1.4), seg(8, 12, 16, 12, GREY, 1.0, DASH)] + cross(12, 12, 3.5),
        poly([(4, 16), (9, 5), (20, 7), (18, 19)], BLUE, 1.0, True, DASH) + arrow(12, 12, 22, 3, RED, 1.4, 4.5),
        [seg(2, 21, 21, 2, GREY, 1.2, DASH), seg(3, 14, 14, 3, GREY, 1.2, DASH)] + arrow(11, 17, 6, 12, RED, 1.0, 3.5),
        [seg(2, 12, 22, 12, GREY, 1.2, DASH)] + [seg(x, 8, x, 16, RED, 1.4) for x in (2, 8.7, 15.3, 22)],
        arc(12, 18, 10, 20, 160) + [disc(12, 8, 2, RED)] + arrow(12, 8, 12, 2.5, RED, 1.0, 3.0),
    ],
    # 编辑
    12704: [
        [fill([(2, 14), (12, 19), (22, 14), (12, 9)], GLASS)] + poly([(2, 14), (12, 19), (22, 14), (12, 9)], INK, 1.0, True)
        + poly([(2, 18), (12, 23), (22, 18)], INK, 1.0) + arrow(12, 1, 12, 13, RED, 1.4, 4.5),
        rect(7, 7, 17, 17, BLUE, 1.2) + arrow(12, 12, 12, 1) + arrow(12, 12, 23, 12),
        rect(2, 9, 14, 21, GREY, 1.2, DASH) + rect(10, 3, 22, 15, BLUE, 1.4) + arrow(8, 15, 14, 9, RED, 1.0, 3.0),
        [fill([(9, 14), (19, 14), (9, 4)], GLASS)] + poly([(9, 14), (19, 14), (9, 4)], BLUE, 1.2, True) + curlarrow(9, 14, 8, 190, 320, RED),
        [seg(12, 1, 12, 23, RED, 1.0, DASHDOT), fill([(10, 19), (3, 19), (10, 6)], GLASS)]
        + poly([(10, 19), (3, 19), (10, 6)], BLUE, 1.2, True) + poly([(14, 19), (21, 19), (14, 6)], BLUE, 1.2, True),
        rect(2, 14, 8, 20, BLUE, 1.2) + rect(2, 4, 20, 20, GREY, 1.0, DASH) + arrow(6, 16, 18, 6, RED, 1.2, 4.0),
        rect(1.5, 1.5, 22.5, 22.5, INK, 1.0, DASH) + circle(8, 9, 4.5, BLUE, 1.2) + rect(11, 12, 19, 20, BLUE, 1.2),
        rect(1.5, 1.5, 10, 22.5, INK, 1.0, DASH) + rect(14, 1.5, 22.5, 22.5, INK, 1.0, DASH) + circle(6, 8, 3.5, BLUE, 1.2)
        + rect(15.5, 12, 21, 20, BLUE, 1.2),
    ],
    # 取消-重复
    12710: [
        hook(True),
        hook(False),
        hook(False, INK, -3) + [seg(22, 3, 22, 21, RED, 2.0)],
        hook(False, GREY, -2, -3) + hook(False, INK, 0, 3),
        hook(False, INK, -3) + cross(18, 18, 4),
        hook(False, INK, -3, -3) + [fill([(13, 21), (21, 13), (23, 15), (15, 23)], (230, 180, 60)), head(12, 22, 225, INK, 3.0)],
        rect(3, 3, 21, 21, BLUE, 1.2) + curlarrow(12, 12, 5.5, 120, 420, RED),
        curlarrow(12, 12, 8, 200, 340, INK) + curlarrow(12, 12, 8, 20, 160, INK) + [fill([(10, 9), (10, 15), (15, 12)], GREEN)],
    ],
    # 视图模式: solid, solid with edges, lit edges, aids hidden, wire frame,
    # perspective, board thickness, pictures, transparent, fold lines,
    # bounding box, the plain model, then the five smoothing levels.
    12719: [
        cube(edges=None),
        cube(),
        cube(edges=(255, 200, 0), w=1.6),
        cube() + [seg(1, 22, 22, 1, GREY, 1.0, DASH)] + cross(19, 19, 3.5),
        cube(faces=False, edges=BLUE),
        [fill([(3, 20), (21, 20), (16, 8), (8, 8)], (150, 175, 235))] + poly([(3, 20), (21, 20), (16, 8), (8, 8)], INK, 1.0, True)
        + [seg(3, 20, 12, 2, GREY, 0.8, DASH), seg(21, 20, 12, 2, GREY, 0.8, DASH)],
        [fill([(2, 10), (22, 10), (22, 15), (2, 15)], (200, 170, 110))] + rect(2, 10, 22, 15, INK, 1.0)
        + [poly([(2 + k, 12.5 + 1.8 * math.sin(k * math.pi / 2.5)) for k in range(21)], INK, 0.8)],
        cube(edges=INK) + [disc(10, 13.5, 2.5, RED), fill([(6, 19), (10, 15), (14, 19)], GREEN)],
        cube(faces=False, edges=GREY) + [fill([(5, 8), (16, 8), (16, 19), (5, 19)], (225, 232, 250))] + poly([(5, 8), (16, 8), (16, 19), (5, 19)], BLUE, 1.2, True, DASH),
        [fill([(2, 6), (12, 6), (12, 20), (2, 20)], (190, 205, 245)), fill([(12, 6), (21, 3), (21, 17), (12, 20)], (120, 150, 230))]
        + [seg(12, 6, 12, 20, RED, 1.2, DASHDOT)] + poly([(2, 6), (12, 6), (21, 3), (21, 17), (12, 20), (2, 20)], INK, 1.0, True),
        cube() + rect(1.5, 1.5, 22.5, 22.5, RED, 1.0, DASH),
        cube(6, 8, 10, 5),
    ] + [ngon(12, 12, 9, n) for n in (4, 6, 8, 12, 24)],
    # 3D视图: zooms, pan, the view angle, previous and next view, the turns,
    # the square view, the free turn, the light and the view modes.
    12718: [
        glass(10, 10) + rect(6.5, 7.5, 13.5, 12.5, RED, 1.0, DASH),
        glass(10, 10) + [disc(10, 10, 1.6, RED)],
        glass(10, 10) + [seg(7, 10, 13, 10, INK, 1.6)],
        glass(10, 10) + [seg(7, 10, 13, 10, INK, 1.6), seg(10, 7, 10, 13, INK, 1.6)],
        glass(11, 11, 5) + poly([(2, 6), (2, 2), (6, 2)], INK, 1.4) + poly([(18, 2), (22, 2), (22, 6)], INK, 1.4)
        + poly([(2, 18), (2, 22), (6, 22)], INK, 1.4),
        glass(11, 11, 5) + rect(1.5, 1.5, 22.5, 22.5, INK, 1.0, DASH),
        arrow(12, 12, 12, 2) + arrow(12, 12, 12, 22) + arrow(12, 12, 2, 12) + arrow(12, 12, 22, 12),
        cube(4, 11, 9, 4) + [disc(19, 5, 2.5, (255, 200, 0)), seg(19, 5, 11, 12, RED, 1.0, DASH)],
        cube(9, 10, 9, 4) + arrow(9, 5, 1, 5, RED, 1.6, 5.0),
        cube(2, 10, 9, 4) + arrow(15, 5, 23, 5, RED, 1.6, 5.0),
        cube(6, 10, 9, 4) + curlarrow(12, 13, 10, 200, 340, RED),
        cube(6, 10, 9, 4) + curlarrow(12, 12, 10, 110, 250, RED),
        [fill([(5, 5), (19, 5), (19, 19), (5, 19)], (120, 150, 230))] + rect(5, 5, 19, 19, INK, 1.2),
        cube(6, 10, 9, 4) + curlarrow(12, 12, 10, 30, 150, RED) + curlarrow(12, 12, 10, 210, 330, RED),
        cube(2, 12, 9, 4) + [disc(18, 6, 4, (255, 210, 0))] + [seg(18 + 6 * math.cos(k * math.pi / 4), 6 + 6 * math.sin(k * math.pi / 4),
                                                                 18 + 4.6 * math.cos(k * math.pi / 4), 6 + 4.6 * math.sin(k * math.pi / 4), (230, 160, 0), 1.0) for k in range(8)],
        cube(2, 10, 9, 4, faces=False, edges=BLUE) + cube(11, 12, 8, 4),
    ],
    # The stage bar: files, undo, the drawn layer and switch cells, the side,
    # grain and unit switches.
    12734: [
        [fill([(2, 7), (8, 7), (10, 9), (21, 9), (21, 20), (2, 20)], (240, 200, 90))]
        + poly([(2, 7), (8, 7), (10, 9), (21, 9), (21, 20), (2, 20)], INK, 1.0, True),
        [fill([(3, 3), (19, 3), (21, 5), (21, 21), (3, 21)], (70, 90, 170)), fill([(7, 3), (17, 3), (17, 9), (7, 9)], (235, 235, 235)),
         fill([(6, 13), (18, 13), (18, 21), (6, 21)], (255, 255, 255))] + poly([(3, 3), (19, 3), (21, 5), (21, 21), (3, 21)], INK, 1.0, True),
        hook(True),
        hook(False),
        [fill([(2, 14), (12, 19), (22, 14), (12, 9)], GLASS)] + poly([(2, 14), (12, 19), (22, 14), (12, 9)], INK, 1.0, True)
        + poly([(2, 10), (12, 15), (22, 10), (12, 5)], INK, 1.0, True),
        [],
        [seg(3, 20, 16, 7, INK, 3.0), fill([(16, 7), (21, 2), (22, 3), (17, 8)], RED)] + [seg(2, 22, 10, 22, BLUE, 1.4)],
        [fill([(2, 3), (22, 3), (22, 16), (10, 16), (5, 21), (6, 16), (2, 16)], PAPER)]
        + poly([(2, 3), (22, 3), (22, 16), (10, 16), (5, 21), (6, 16), (2, 16)], INK, 1.0, True)
        + [seg(5, 7, 19, 7, GREY, 1.0), seg(5, 11, 16, 11, GREY, 1.0)],
        [poly([(2 + k, 8 + 6 * j + 2.5 * math.sin(k * math.pi / 3)) for k in range(21)], BLUE, 1.2) for j in range(3)],
        [poly([(8 + 6 * j + 2.5 * math.sin(k * math.pi / 3), 2 + k) for k in range(21)], BLUE, 1.2) for j in range(3)],
        [fill([(3, 8), (13, 8), (13, 20), (3, 20)], (240, 200, 90))] + rect(3, 8, 13, 20, INK, 1.0) + rect(13, 4, 21, 16, GREY, 1.0, DASH),
        rect(3, 8, 13, 20, GREY, 1.0, DASH) + [fill([(13, 4), (21, 4), (21, 16), (13, 16)], (240, 200, 90))] + rect(13, 4, 21, 16, INK, 1.0),
        [seg(2, 10, 22, 10, INK, 1.2)] + [seg(2 + 2 * k, 10, 2 + 2 * k, 13 if k % 5 else 16, INK, 1.0) for k in range(11)],
        [seg(2, 10, 22, 10, INK, 1.2)] + [seg(2 + 5 * k, 10, 2 + 5 * k, 18 if k % 4 == 0 else 13, INK, 1.0) for k in range(5)]
        + [seg(4.5 + 5 * k, 10, 4.5 + 5 * k, 12, INK, 0.8) for k in range(4)],
    ],
}


def dist_seg(px, py, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / l2))
    qx, qy = x0 + t * dx - px, y0 + t * dy - py
    return math.hypot(qx, qy), t * math.sqrt(l2)


def inside(px, py, pts):
    c = False
    for i in range(len(pts)):
        (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
        if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
            c = not c
    return c


def covers(shape, px, py):
    kind = shape[0]
    if kind == "seg":
        _, x0, y0, x1, y1, w, _, dash = shape
        d, along = dist_seg(px, py, x0, y0, x1, y1)
        if d > w / 2:
            return False
        if dash is None:
            return True
        period = sum(dash)
        pos = along % period
        for k, length in enumerate(dash):
            if pos < length:
                return k % 2 == 0
            pos -= length
        return False
    if kind == "fill":
        return inside(px, py, shape[1])
    if kind == "disc":
        return math.hypot(px - shape[1], py - shape[2]) <= shape[3]
    raise ValueError(kind)


def flatten(items):
    for it in items:
        if isinstance(it, list):
            yield from flatten(it)
        else:
            yield it


def draw(shapes):
    shapes = list(flatten(shapes))
    cell = []
    for y in range(N):
        row = []
        for x in range(N):
            r = g = b = a = 0
            for sy in range(S):
                for sx in range(S):
                    px, py = x + (sx + 0.5) / S, y + (sy + 0.5) / S
                    colour = None
                    for sh in shapes:
                        if covers(sh, px, py):
                            colour = sh[-1] if sh[0] != "seg" else sh[6]
                    if colour is not None:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((r // a, g // a, b // a, round(255 * a / (S * S))))
        cell.append(row)
    return cell


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "images")
    for image, buttons in BARS.items():
        cells = [draw(b) for b in buttons]
        strip = [sum((c[y] for c in cells), []) for y in range(N)]
        write_png(os.path.join(out, "%d.png" % image), strip)


if __name__ == "__main__":
    main()
