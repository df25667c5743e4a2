#!/usr/bin/env python3
"""png-to-bmp.py IN.png OUT.bmp: an 8-bit RGB or RGBA PNG (as rsvg-convert
writes it) as a 24-bit BMP, the format NSIS takes for its pictures; any
transparency is laid over white."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_rows import read_png  # noqa: E402


def write_bmp(path, width, height, channels, rows):
    padding = (4 - width * 3 % 4) % 4
    pixels = bytearray()
    for row in reversed(rows):  # bottom row first
        for x in range(width):
            r, g, b = row[x * channels:x * channels + 3]
            a = row[x * channels + 3] if channels == 4 else 255
            for value in (b, g, r):
                pixels.append((value * a + 255 * (255 - a)) // 255)
        pixels += b"\0" * padding
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    open(path, "wb").write(header + info + pixels)


try:
    picture = read_png(sys.argv[1])
except ValueError as error:
    sys.exit(str(error))
write_bmp(sys.argv[2], *picture)
