#!/usr/bin/env python3
"""icon_matches.py ICON-FOLDER: reads `xprop -notype -f _NET_WM_ICON 32c
_NET_WM_ICON` of a window on standard input and tells whether its icon is
the program's: each picture the window carries whose size the folder has
as SIZExSIZE/apps/*.png (the hicolor icons) must show that PNG's pixels,
within a small difference per channel (the window system may round the
colours of translucent pixels). Prints the sizes it compared; exits 1 when
no picture matched or one differed."""
import glob
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging"))
from png_rows import read_png  # noqa: E402

TOLERANCE = 24  # per channel, of 255


def png_pixels(path):
    """The pixels of an 8-bit RGBA PNG without interlacing, as (r, g, b, a)."""
    width, _, channels, rows = read_png(path)
    if channels != 4:
        raise ValueError(f"{path}: not 8-bit RGBA")
    return width, [tuple(row[x * 4:x * 4 + 4]) for row in rows for x in range(width)]


def main():
    folder = sys.argv[1]
    numbers = [int(n) for n in re.findall(r"\d+", sys.stdin.read().partition("=")[2])]
    compared, status = [], 0
    while len(numbers) >= 2:
        width, height = numbers[0], numbers[1]
        argb, numbers = numbers[2:2 + width * height], numbers[2 + width * height:]
        pngs = glob.glob(f"{folder}/{width}x{height}/apps/*.png")
        if width != height or not pngs or len(argb) != width * height:
            continue
        _, pixels = png_pixels(pngs[0])
        worst = 0
        for value, (r, g, b, a) in zip(argb, pixels):
            shown = ((value >> 16) & 255, (value >> 8) & 255, value & 255, value >> 24)
            if a == 0 and shown[3] == 0:
                continue
            worst = max(worst, *(abs(s - e) for s, e in zip(shown, (r, g, b, a))))
        compared.append(f"{width}x{height} (largest difference {worst})")
        if worst > TOLERANCE:
            status = 1
    print("icon: " + (", ".join(compared) if compared else "no picture of a size the program's icon has"))
    return status if compared else 1


if __name__ == "__main__":
    sys.exit(main())
