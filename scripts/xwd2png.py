#!/usr/bin/env python3
"""Turns an X window dump (xwd, TrueColor ZPixmap, as Xvfb writes it) into a PNG.

Usage: xwd2png.py DUMP.xwd OUT.png [X Y W H]   (an optional crop in dump pixels)
The end-to-end check saves its screenshots this way, with nothing but Python.
"""
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, fmt, _depth, width, height, _xoff, byte_order, _unit, _bit_order, _pad,
     bpp, bytes_per_line, _visual, rmask, gmask, bmask, _bits_rgb, _cmap, ncolors) = fields[:20]
    if version != 7 or fmt != 2 or bpp not in (24, 32):
        raise SystemExit(f"{path}: not a 24/32-bit ZPixmap window dump (version {version}, format {fmt}, {bpp} bpp)")
    start = header_size + ncolors * 12
    order = "little" if byte_order == 0 else "big"
    step = bpp // 8

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(rmask), shift(gmask), shift(bmask)
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line: start + y * bytes_per_line + width * step]
        out = bytearray(width * 3)
        for x in range(width):
            p = int.from_bytes(line[x * step: x * step + step], order)
            out[x * 3] = (p & rmask) >> rs
            out[x * 3 + 1] = (p & gmask) >> gs
            out[x * 3 + 2] = (p & bmask) >> bs
        rows.append(bytes(out))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    if len(sys.argv) not in (3, 7):
        raise SystemExit(__doc__)
    width, height, rows = read_xwd(sys.argv[1])
    if len(sys.argv) == 7:
        x, y, w, h = (int(v) for v in sys.argv[3:7])
        x, y = max(0, x), max(0, y)
        w, h = min(w, width - x), min(h, height - y)
        rows = [r[x * 3:(x + w) * 3] for r in rows[y:y + h]]
        width, height = w, h
    write_png(sys.argv[2], width, height, rows)


if __name__ == "__main__":
    main()
