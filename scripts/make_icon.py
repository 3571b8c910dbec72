#!/usr/bin/env python3
"""Draws the program icon and writes assets/tirvo.ico.

Nine square images (16 to 256 pixels), 32 bits per pixel; the 256-pixel image
is PNG-compressed, the others are stored as bitmaps, as Windows expects.
Run once when the picture changes; the .ico is committed.
"""
import struct
import sys
import zlib

SIZES = [16, 24, 32, 48, 64, 96, 128, 192, 256]
SUPERSAMPLE = 4


def coverage(size, inside):
    """Anti-aliased coverage grid for a shape given in unit coordinates."""
    n = size * SUPERSAMPLE
    grid = []
    for y in range(size):
        row = []
        for x in range(size):
            hits = 0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    u = (x * SUPERSAMPLE + sx + 0.5) / n
                    v = (y * SUPERSAMPLE + sy + 0.5) / n
                    hits += inside(u, v)
            row.append(hits / (SUPERSAMPLE * SUPERSAMPLE))
        grid.append(row)
    return grid


def rounded_square(u, v, margin=0.04, radius=0.2):
    lo, hi = margin + radius, 1 - margin - radius
    cu, cv = min(max(u, lo), hi), min(max(v, lo), hi)
    return (u - cu) ** 2 + (v - cv) ** 2 <= radius ** 2 and margin <= u <= 1 - margin and margin <= v <= 1 - margin


def letter_t(u, v):
    bar = 0.24 <= u <= 0.76 and 0.24 <= v <= 0.38
    stem = 0.43 <= u <= 0.57 and 0.24 <= v <= 0.78
    return bar or stem


def corner_dot(u, v):
    return (u - 0.72) ** 2 + (v - 0.70) ** 2 <= 0.09 ** 2


def render(size):
    bg = coverage(size, rounded_square)
    fg = coverage(size, letter_t)
    dot = coverage(size, corner_dot)
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            t = (x + y) / (2 * size)
            r, g, b = 30 + 40 * t, 110 + 60 * t, 210 + 30 * t
            for cov, colour in ((fg[y][x], (255, 255, 255)), (dot[y][x], (255, 160, 40))):
                r = r * (1 - cov) + colour[0] * cov
                g = g * (1 - cov) + colour[1] * cov
                b = b * (1 - cov) + colour[2] * cov
            row.append((round(r), round(g), round(b), round(255 * bg[y][x])))
        pixels.append(row)
    return pixels


def png(size, pixels):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def dib(size, pixels):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(pixels) for p in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)  # alpha carries transparency; the AND mask is all zero
    return header + colour + mask


def main(out):
    images = []
    for size in SIZES:
        pixels = render(size)
        images.append(png(size, pixels) if size == 256 else dib(size, pixels))
    offset = 6 + 16 * len(SIZES)
    directory = b""
    for size, data in zip(SIZES, images):
        dim = 0 if size == 256 else size
        directory += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(SIZES)) + directory + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "assets/tirvo.ico")
