#!/usr/bin/env python3
"""Draws the program's icon: a globe with a download arrow on a blue tile.

Writes dist/icons/hicolor/scalable/apps/tarvik.svg and the PNG sizes of the hicolor theme
(dist/icons/hicolor/NxN/apps/tarvik.png). The PNGs are drawn here from the same shapes, with
4 x 4 samples per pixel, so no SVG renderer is needed.

Usage: scripts/draw-app-icon.py   (run again after changing a shape)
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ICONS = os.path.join(HERE, "..", "dist", "icons", "hicolor")
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

TOP = (0x3A, 0x7B, 0xC8)     # the tile's gradient
BOTTOM = (0x1D, 0x4F, 0x8F)
GLOBE = (0xE8, 0xF1, 0xFB)
LINES = (0x2A, 0x62, 0xA8)
ARROW = (0x3C, 0xB0, 0x4A)
ARROW_EDGE = (0x1B, 0x5E, 0x24)

# Shapes in a unit square.
TILE = (0.06, 0.06, 0.94, 0.94, 0.18)          # x0, y0, x1, y1, corner radius
CX, CY, R = 0.44, 0.42, 0.27                    # the globe
LINE = 0.028                                    # width of the globe's lines
MERIDIAN_RX = 0.12
PARALLELS = (CY - 0.135, CY, CY + 0.135)
SHAFT = (0.625, 0.44, 0.775, 0.67)              # the arrow's shaft: x0, y0, x1, y1
HEAD = ((0.515, 0.655), (0.885, 0.655), (0.70, 0.88))
EDGE = 0.03                                     # the arrow's dark edge


def in_tile(x, y):
    x0, y0, x1, y1, r = TILE
    qx = max(x0 + r - x, 0.0, x - (x1 - r))
    qy = max(y0 + r - y, 0.0, y - (y1 - r))
    return x0 <= x <= x1 and y0 <= y <= y1 and qx * qx + qy * qy <= r * r


def in_triangle(x, y, tri, grow=0.0):
    # Inside all three edges (counter-clockwise or clockwise alike), grown by `grow`.
    sign = None
    for i in range(3):
        (ax, ay), (bx, by) = tri[i], tri[(i + 1) % 3]
        ex, ey = bx - ax, by - ay
        length = math.hypot(ex, ey)
        side = (ex * (y - ay) - ey * (x - ax)) / length
        if sign is None:
            cx, cy = sum(p[0] for p in tri) / 3, sum(p[1] for p in tri) / 3
            sign = 1 if (ex * (cy - ay) - ey * (cx - ax)) > 0 else -1
        if side * sign < -grow:
            return False
    return True


def in_arrow(x, y, grow=0.0):
    x0, y0, x1, y1 = SHAFT
    if x0 - grow <= x <= x1 + grow and y0 - grow <= y <= y1:
        return True
    return in_triangle(x, y, HEAD, grow)


def colour_at(x, y):
    """The colour of one sample, or None outside the tile."""
    if not in_tile(x, y):
        return None
    t = (y - TILE[1]) / (TILE[3] - TILE[1])
    colour = tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM))
    d = math.hypot(x - CX, y - CY)
    if d <= R + LINE / 2:
        colour = GLOBE
        on_line = abs(d - R) <= LINE / 2 or abs(x - CX) <= LINE / 2
        m = math.hypot((x - CX) / MERIDIAN_RX, (y - CY) / R)
        on_line = on_line or abs(m - 1) * MERIDIAN_RX <= LINE / 2
        on_line = on_line or any(abs(y - p) <= LINE / 2 for p in PARALLELS)
        if on_line:
            colour = LINES
    if in_arrow(x, y, EDGE):
        colour = ARROW_EDGE
        if in_arrow(x, y):
            colour = ARROW
    return colour


def png(size):
    n = 4
    rows = bytearray()
    for py in range(size):
        rows.append(0)  # no filter
        for px in range(size):
            r = g = b = a = 0
            for sy in range(n):
                for sx in range(n):
                    c = colour_at((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            rows += bytes((r // a, g // a, b // a, 255 * a // (n * n))) if a else bytes(4)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def svg():
    x0, y0, x1, y1, r = TILE
    s = 256
    f = lambda v: f"{v * s:.1f}"
    parallels = "".join(
        f'<line x1="{f(CX - R)}" y1="{f(p)}" x2="{f(CX + R)}" y2="{f(p)}"/>' for p in PARALLELS)
    sx0, sy0, sx1, sy1 = SHAFT

    def arrow(grow):
        head = [(HEAD[0][0] - grow * 1.6, HEAD[0][1] - grow), (HEAD[1][0] + grow * 1.6, HEAD[1][1] - grow),
                (HEAD[2][0], HEAD[2][1] + grow * 1.6)]
        points = [(sx0 - grow, sy0 - grow), (sx1 + grow, sy0 - grow), (sx1 + grow, head[1][1]), head[1],
                  head[2], head[0], (sx0 - grow, head[0][1])]
        return " ".join(f"{f(a)},{f(b)}" for a, b in points)

    hexc = lambda c: "#%02x%02x%02x" % c
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="{s}" height="{s}" viewBox="0 0 {s} {s}">
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{hexc(TOP)}"/>
      <stop offset="1" stop-color="{hexc(BOTTOM)}"/>
    </linearGradient>
    <clipPath id="globe"><circle cx="{f(CX)}" cy="{f(CY)}" r="{f(R)}"/></clipPath>
  </defs>
  <rect x="{f(x0)}" y="{f(y0)}" width="{f(x1 - x0)}" height="{f(y1 - y0)}" rx="{f(r)}" fill="url(#tile)"/>
  <circle cx="{f(CX)}" cy="{f(CY)}" r="{f(R)}" fill="{hexc(GLOBE)}"/>
  <g stroke="{hexc(LINES)}" stroke-width="{f(LINE)}" fill="none">
    <g clip-path="url(#globe)">
      {parallels}
      <line x1="{f(CX)}" y1="{f(CY - R)}" x2="{f(CX)}" y2="{f(CY + R)}"/>
      <ellipse cx="{f(CX)}" cy="{f(CY)}" rx="{f(MERIDIAN_RX)}" ry="{f(R)}"/>
    </g>
    <circle cx="{f(CX)}" cy="{f(CY)}" r="{f(R)}"/>
  </g>
  <polygon points="{arrow(EDGE)}" fill="{hexc(ARROW_EDGE)}"/>
  <polygon points="{arrow(0)}" fill="{hexc(ARROW)}"/>
</svg>
'''


def main():
    folder = os.path.join(ICONS, "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "tarvik.svg"), "w") as out:
        out.write(svg())
    for size in SIZES:
        folder = os.path.join(ICONS, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "tarvik.png"), "wb") as out:
            out.write(png(size))


main()
