#!/usr/bin/env python3
"""Writes the bundled example picture, photo.png (720 x 480, RGBA): a sunset over
rolling hills with a ringed sun. Standard library only, so it runs anywhere."""
import math
import os
import struct
import sys
import zlib

W, H = 720, 480


def clamp(v):
    return max(0, min(255, int(round(v))))


def pixel(x, y):
    # sky: deep blue at the top to orange at the horizon
    t = y / H
    r = 30 + 225 * t ** 1.5
    g = 40 + 120 * t ** 2
    b = 120 - 80 * t
    # sun with rings
    dx, dy = x - 470, y - 230
    d = math.hypot(dx, dy)
    if d < 90:
        k = 1 - d / 90
        ring = 0.5 + 0.5 * math.cos(d / 6)
        r, g, b = r + (255 - r) * k, g + (220 - g) * k * ring, b + (60 - b) * k * 0.3
    # three layers of hills
    for i, (amp, base, col) in enumerate(((30, 330, (90, 40, 70)), (40, 380, (50, 30, 60)), (25, 430, (20, 15, 35)))):
        hill = base + amp * math.sin(x / (70 + 25 * i) + i * 1.7)
        if y > hill:
            r, g, b = col
            # sparse lights on the last hill
            if i == 2 and (x * 7 + y * 13) % 97 == 0:
                r, g, b = 255, 230, 150
    # transparent corners so the alpha path shows
    a = 255
    corner = min(math.hypot(x, y), math.hypot(W - 1 - x, y), math.hypot(x, H - 1 - y), math.hypot(W - 1 - x, H - 1 - y))
    if corner < 40:
        a = clamp(255 * corner / 40)
    return clamp(r), clamp(g), clamp(b), a


def write_png(path, width, height, pixel):
    """Writes an 8-bit RGBA PNG whole or not at all; pixel(x, y) gives (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png)
    os.replace(tmp, path)


def main(path):
    write_png(path, W, H, pixel)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "photo.png")
