#!/usr/bin/env python3
"""Whether a window's _NET_WM_ICON (xprop's numbers on stdin) shows the
PNG given, at the icon's own size: exits 0 if every pixel's channels are
within 2 of the PNG's, where the PNG's pixel is not transparent.

    xprop -id W -notype -f _NET_WM_ICON 32c '=$0+\\n' _NET_WM_ICON | same-icon.py ICON-32.png
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    pos, chunks = 8, {}
    idat = b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace:
                sys.exit("same-icon: only 8-bit RGBA PNGs without interlace")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * 4
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, rows


def main():
    w, h, rows = read_png(sys.argv[1])
    text = sys.stdin.read()
    numbers = [int(t, 0) for t in text.replace("=", " ").replace(",", " ").split() if t[0].isdigit()]
    # The property may hold several sizes one after another.
    pos = 0
    while pos + 2 <= len(numbers):
        iw, ih = numbers[pos], numbers[pos + 1]
        pixels = numbers[pos + 2:pos + 2 + iw * ih]
        if (iw, ih) == (w, h):
            worst = 0
            for y in range(h):
                for x in range(w):
                    r, g, b, a = rows[y][4 * x:4 * x + 4]
                    v = pixels[y * w + x]
                    got = ((v >> 16) & 255, (v >> 8) & 255, v & 255, (v >> 24) & 255)
                    if a == 0:
                        continue
                    worst = max(worst, *(abs(p - q) for p, q in zip(got, (r, g, b, a))))
            print(f"same-icon: {w}x{h} icon differs by at most {worst}")
            sys.exit(0 if worst <= 2 else 1)
        pos += 2 + iw * ih
    sys.exit(f"same-icon: no {w}x{h} icon in the property")


main()
