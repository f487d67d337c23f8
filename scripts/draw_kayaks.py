#!/usr/bin/env python3
"""Draws the race scene's kayaks as PNG files into
share/downloads/media/freeMedia/Images/kayakRace.

One file per lane, "Kayak_NN.png": eight frames in one row, each a kayak
seen from above heading right (the course runs left to right) with its
paddler, the paddle sweeping through one stroke on each side over the eight
frames and the wake drifting back. Frames are twice as wide as high, the
shape of the kayaks in the scene; the hull's colour tells the lanes apart.

Only the standard library: shapes are signed distances, their edges
antialiased by the distance itself. Run it again after changing the
drawing; the files are kept in the repository so a build needs no Python.
"""
import math
import os
import struct
import sys
import zlib

FRAMES = 8
W, H = 160, 80
LANES = 15

# Hull colours by lane: strong and apart from each other and from the
# water's cyan.
HULLS = ["#E6007E", "#FFB000", "#2E7D32", "#D32F2F", "#6A1B9A", "#F57C00", "#1565C0", "#C0CA33",
         "#5D4037", "#AD1457", "#283593", "#00897B", "#FF7043", "#455A64", "#8E24AA"]


def rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def shade(colour, factor):
    return tuple(max(0, min(255, round(c * factor))) for c in colour)


def cover(distance):
    """Share of a pixel inside a shape whose edge is distance away."""
    return max(0.0, min(1.0, 0.5 - distance))


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def ellipse(x, y, cx, cy, rx, ry):
    # Close enough to a distance for shapes this small.
    k = math.hypot((x - cx) / rx, (y - cy) / ry)
    return (k - 1) * min(rx, ry)


def segment(x, y, ax, ay, bx, by, r):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - t * dx, py - t * dy) - r


def hull(x, y):
    # Two circles' common part: a long pointed hull along the frame.
    half, beam = 74.0, 13.0
    r = (half * half + beam * beam) / (2 * beam)
    return max(circle(x, y, W / 2, H / 2 + r - beam, r), circle(x, y, W / 2, H / 2 - r + beam, r))


def paddle_angle(frame):
    # The shaft swings about the paddler's shoulders: one blade pulls back
    # on one side, then the other on the other side.
    return math.radians(90 + 32 * math.sin(2 * math.pi * frame / FRAMES))


def layers(x, y, frame):
    """(coverage, colour role) from the bottom up for one pixel of a frame."""
    out = []
    # Wake: two lines behind the stern, dashed, the dashes drifting back.
    for side in (-1, 1):
        ax, ay, bx, by = 2.0, H / 2 + side * 15, 26.0, H / 2 + side * 3
        d = segment(x, y, ax, ay, bx, by, 1.2)
        dash = (x + frame * 3) % 12 < 7
        if dash:
            out.append((cover(d) * 0.8, "foam"))
    inside = hull(x, y)
    out.append((cover(inside), "hull"))
    # A darker rim, 2 px wide, just inside the edge.
    out.append((max(0.0, cover(inside) - cover(inside + 2.0)), "rim"))
    out.append((cover(segment(x, y, 22, H / 2, 62, H / 2, 1.0)), "stripe"))
    out.append((cover(segment(x, y, 98, H / 2, 140, H / 2, 1.0)), "stripe"))
    out.append((cover(ellipse(x, y, 80, H / 2, 17, 8.5)), "cockpit"))
    out.append((cover(ellipse(x, y, 78, H / 2, 7.5, 10.5)), "body"))
    # The paddle: shaft and two blades; the blade in the water shows paler.
    a = paddle_angle(frame)
    cx, cy, half = 80.0, H / 2, 36.0
    ux, uy = math.cos(a), math.sin(a)
    out.append((cover(segment(x, y, cx - ux * half, cy - uy * half, cx + ux * half, cy + uy * half, 1.4)), "shaft"))
    pull = math.sin(2 * math.pi * frame / FRAMES)
    for sign in (-1, 1):
        tip_x, tip_y = cx + sign * ux * half, cy + sign * uy * half
        base_x, base_y = cx + sign * ux * (half - 11), cy + sign * uy * (half - 11)
        wet = (pull > 0.2 and sign < 0) or (pull < -0.2 and sign > 0)
        out.append((cover(segment(x, y, base_x, base_y, tip_x, tip_y, 3.6)) * (0.65 if wet else 1.0), "blade"))
        if wet:
            out.append((cover(circle(x, y, tip_x - 5, tip_y, 2.2)) * 0.9, "foam"))
    out.append((cover(circle(x, y, 83, H / 2, 5.5)), "helmet"))
    return out


def blend(under, over, alpha):
    """Source-over of a straight-alpha colour on an RGBA pixel."""
    r, g, b, a = under
    out_a = alpha + a * (1 - alpha)
    if out_a <= 0:
        return (0, 0, 0, 0.0)
    mix = [(over[i] * alpha + c * a * (1 - alpha)) / out_a for i, c in enumerate((r, g, b))]
    return (*mix, out_a)


def draw(lane):
    hull_colour = rgb(HULLS[(lane - 1) % len(HULLS)])
    colours = {"foam": (255, 255, 255), "hull": hull_colour, "rim": shade(hull_colour, 0.55),
               "stripe": shade(hull_colour, 1.35) if sum(hull_colour) < 450 else shade(hull_colour, 0.75),
               "cockpit": (40, 40, 44), "body": (250, 250, 250) if lane % 2 else (30, 30, 30),
               "shaft": (35, 35, 35), "blade": (250, 214, 0) if hull_colour != rgb("#FFB000") else (30, 30, 30),
               "helmet": shade(hull_colour, 0.8)}
    rows = []
    for y in range(H):
        row = bytearray([0])  # no filter
        for frame in range(FRAMES):
            for x in range(W):
                pixel = (0, 0, 0, 0.0)
                for alpha, role in layers(x + 0.5, y + 0.5, frame):
                    if alpha > 0:
                        pixel = blend(pixel, colours[role], alpha)
                r, g, b, a = pixel
                row += bytes((round(r), round(g), round(b), round(a * 255)))
        rows.append(bytes(row))
    return png(W * FRAMES, H, b"".join(rows))


def png(width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = os.path.join(root, "share", "downloads", "media", "freeMedia", "Images", "kayakRace")
    os.makedirs(target, exist_ok=True)
    lanes = [int(a) for a in sys.argv[1:]] or range(1, LANES + 1)
    for lane in lanes:
        path = os.path.join(target, "Kayak_%02d.png" % lane)
        with open(path, "wb") as out:
            out.write(draw(lane))
        print(path)


if __name__ == "__main__":
    main()
