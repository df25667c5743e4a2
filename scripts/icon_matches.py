#!/usr/bin/env python3
"""icon_matches.py ICON-FOLDER: reads `xprop -notype -f _NET_WM_ICON 32c
_NET_WM_ICON` of a window on standard input and tells whether its icon is
the program's: each picture the window carries whose size the folder has
as SIZExSIZE/apps/*.png (the hicolor icons) must show that PNG's pixels,
within a small difference per channel (the window system may round the
colours of translucent pixels). Prints the sizes it compared; exits 1 when
no picture matched or one differed."""
import glob
import re
import struct
import sys
import zlib

TOLERANCE = 24  # per channel, of 255


def png_pixels(path):
    """The pixels of an 8-bit RGBA PNG without interlacing, as (r, g, b, a)."""
    data = open(path, "rb").read()
    pos, width, height, chunks = 8, 0, 0, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 6, 0):
                raise ValueError(f"{path}: not 8-bit RGBA without interlacing")
        elif kind == b"IDAT":
            chunks += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(chunks), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up, corner = prev[i], prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        prev = line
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
