#!/usr/bin/env python3
"""Draws the Default skin's small button images (24-bit BMP, 24 x 24) into data/Skins/Default.

Usage: scripts/draw-skin-images.py   (run again after changing a drawing)
"""
import os
import struct

SIZE = 24
HERE = os.path.dirname(os.path.abspath(__file__))
SKIN = os.path.join(HERE, "..", "data", "Skins", "Default")
BACK = (0x33, 0x66, 0x99)  # the skin's window colour, so the images sit on the panels


def write_bmp(path, pixel):
    row_bytes = (SIZE * 3 + 3) // 4 * 4
    data = bytearray()
    for y in range(SIZE - 1, -1, -1):  # bottom row first
        row = bytearray()
        for x in range(SIZE):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        data += row + bytes(row_bytes - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def run(x, y):
    # A green triangle pointing right, with a dark edge.
    inside = 5 <= x and abs(y - 11.5) <= (19 - x) * 0.5 + 0.5
    edge = 4 <= x and abs(y - 11.5) <= (20 - x) * 0.5 + 1.0
    if inside:
        return (0x20, 0xC0, 0x30)
    if edge:
        return (0x10, 0x40, 0x10)
    return BACK


def stop(x, y):
    # A red square with a dark edge.
    if 6 <= x <= 17 and 6 <= y <= 17:
        return (0xD0, 0x20, 0x20)
    if 5 <= x <= 18 and 5 <= y <= 18:
        return (0x50, 0x10, 0x10)
    return BACK


write_bmp(os.path.join(SKIN, "run.bmp"), run)
write_bmp(os.path.join(SKIN, "stop.bmp"), stop)
