#!/usr/bin/env python3
"""Turns an X window dump (xwd's file of a 24-bit screen) into a PNG, and tells how much of a
rectangle of it is not black: screen_grab.py DUMP PNG [X Y W H]... prints one share per rectangle."""
import struct
import sys
import zlib


def read_dump(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel not in (24, 32):
        sys.exit(f"screen grab: {bits_per_pixel} bits a pixel, only 24 or 32 are read")
    step = bits_per_pixel // 8
    start = header_size + 12 * ncolors
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + step * width]
        # Least significant byte first: blue, green, red (and one unused); else the other way round.
        order = (2, 1, 0) if byte_order == 0 else (step - 3, step - 2, step - 1)
        rows.append(bytes(line[i + k] for i in range(0, len(line), step) for k in order))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + r for r in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def lit_share(width, height, rows, x, y, w, h):
    x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + w, width), min(y + h, height)
    if x1 <= x0 or y1 <= y0:
        return 0.0
    # Every other pixel along each side is enough to tell a drawn area from a black one.
    seen = [rows[r][3 * c:3 * c + 3] != b"\0\0\0" for r in range(y0, y1, 2) for c in range(x0, x1, 2)]
    return sum(seen) / len(seen)


def main():
    width, height, rows = read_dump(sys.argv[1])
    write_png(sys.argv[2], width, height, rows)
    boxes = [int(v) for v in sys.argv[3:]]
    print(" ".join(f"{lit_share(width, height, rows, *boxes[i:i + 4]):.3f}" for i in range(0, len(boxes) - 3, 4)))


main()
