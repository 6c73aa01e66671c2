#!/usr/bin/env python3
"""Writes the background plate the dolly example stands its spheres on, plate.png
(720 x 480, opaque): a dusk backdrop, dark blue above a warm glow low on the right,
with a soft vignette. Standard library only."""
import math
import sys

from make_example import write_png, clamp

W, H = 720, 480


def pixel(x, y):
    t = y / H
    r, g, b = 12 + 40 * t, 14 + 22 * t, 40 + 30 * t
    glow = math.exp(-(((x - 520) / 260) ** 2 + ((y - 400) / 150) ** 2))
    r, g, b = r + 150 * glow, g + 70 * glow, b + 20 * glow
    v = 1 - 0.45 * (((x - W / 2) / (W / 2)) ** 2 + ((y - H / 2) / (H / 2)) ** 2) / 2
    return clamp(r * v), clamp(g * v), clamp(b * v), 255


if __name__ == "__main__":
    write_png(sys.argv[1] if len(sys.argv) > 1 else "plate.png", W, H, pixel)
