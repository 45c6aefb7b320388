#!/usr/bin/env python3
"""Wraps a PNG (up to 256 x 256) in a Windows icon file: one image, stored
as the PNG itself, as Windows has accepted since Vista.
Usage: png_to_ico.py icon.png out.ico"""
import struct
import sys


def main():
    png = open(sys.argv[1], "rb").read()
    if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
        sys.exit("png_to_ico: %s is not a PNG" % sys.argv[1])
    w, h = struct.unpack(">II", png[16:24])
    if not (1 <= w <= 256 and 1 <= h <= 256):
        sys.exit("png_to_ico: %s is %dx%d, larger than an icon" % (sys.argv[1], w, h))
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(png), 6 + 16)
    with open(sys.argv[2], "wb") as f:
        f.write(header + entry + png)


main()
