#!/usr/bin/env python3
"""Draws picture 317 of the step-function dialog into res/images: what the
table beside it means, a value that stays the same over each range of the
variable and steps up at each limit. The variable runs to the right, the
value upwards; the two limits are dashed, the three values drawn as the
steps between them. 124 x 50 on clear ground, for the space under the
dialog's buttons."""
import os

from pngwrite import write_png

CLEAR = (0, 0, 0, 0)
INK = (0, 0, 0, 255)
SHADE = (128, 128, 128, 255)
STEP = (0, 0, 192, 255)
W, H = 124, 50


def line(c, x0, y0, x1, y1, colour, dashed=False, width=1):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for k in range(n + 1):
        if dashed and (k // 2) % 2:
            continue
        x = x0 + (x1 - x0) * k // n
        y = y0 + (y1 - y0) * k // n
        for w in range(width):
            # A wide line grows downwards (flat) or to the right (upright).
            px, py = (x, y + w) if y0 == y1 else (x + w, y)
            if 0 <= px < W and 0 <= py < H:
                c[py][px] = colour


def main():
    c = [[CLEAR for _ in range(W)] for _ in range(H)]
    left, bottom = 6, H - 6
    # The axes with their arrow heads.
    line(c, left, bottom, W - 3, bottom, INK)
    line(c, W - 3, bottom, W - 7, bottom - 3, INK)
    line(c, W - 3, bottom, W - 7, bottom + 3, INK)
    line(c, left, bottom, left, 2, INK)
    line(c, left, 2, left - 3, 6, INK)
    line(c, left, 2, left + 3, 6, INK)
    # The limits, and the steps between them.
    limits = [44, 82]
    levels = [34, 22, 10]
    for x in limits:
        line(c, x, bottom - 1, x, levels[-1] - 2, SHADE, dashed=True)
        line(c, x, bottom + 1, x, bottom + 3, INK)
    edges = [left + 1] + limits + [W - 12]
    for i, y in enumerate(levels):
        line(c, edges[i], y, edges[i + 1], y, STEP, width=2)
        if i > 0:
            line(c, edges[i], levels[i - 1] + 1, edges[i], y, STEP, width=2)
    out = os.path.join(os.path.dirname(__file__), "..", "res", "images", "317.png")
    write_png(out, c)


if __name__ == "__main__":
    main()
