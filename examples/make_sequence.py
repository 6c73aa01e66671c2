#!/usr/bin/env python3
"""Writes the image sequence the spread example animates: FOLDER/wave_0001.png ...
(240 x 160 RGBA, 24 frames by default): colour rings running out from a point that
circles the picture, over a dark ground. Standard library only."""
import math
import os
import sys

from make_example import write_png

W, H = 240, 160


def png(path, pixel):
    write_png(path, W, H, pixel)


def frame_pixel(t):
    cx = W / 2 + 60 * math.cos(2 * math.pi * t)
    cy = H / 2 + 35 * math.sin(2 * math.pi * t)

    def pixel(x, y):
        d = math.hypot(x - cx, y - cy)
        wave = 0.5 + 0.5 * math.cos(d / 5.0 - 2 * math.pi * 3 * t)
        hue = (d / 120.0 + t) % 1.0
        r = 0.5 + 0.5 * math.cos(2 * math.pi * hue)
        g = 0.5 + 0.5 * math.cos(2 * math.pi * (hue - 1 / 3))
        b = 0.5 + 0.5 * math.cos(2 * math.pi * (hue - 2 / 3))
        k = 40 + 215 * wave ** 2
        return int(r * k), int(g * k), int(b * k), 255

    return pixel


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "sequence"
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 24
    os.makedirs(folder, exist_ok=True)
    for n in range(frames):
        png(os.path.join(folder, "wave_%04d.png" % (n + 1)), frame_pixel(n / frames))


if __name__ == "__main__":
    main()
