#!/usr/bin/python3
"""Compares a rendered vector figure with the PNG of the same picture.

compare.py PNG RENDERED DRAWLOG [LEFT]

Only the plot area (x >= LEFT, 250 by default) counts, outside the text
boxes the draw log names (each widened by the largest box the window's face
can make of its text). Ink is every pixel of the PNG that is not white.
Prints "ink N differ D" and fails (status 1) when more than 0.5 % of the ink
pixels differ or a differing pixel has no pixel of the right colour within
1 px in the other picture."""
import re
import struct
import sys
import zlib

import numpy


def read_png(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    pos, idat, width = 8, b'', 0
    while pos < len(data):
        (length,) = struct.unpack('>I', data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and interlace == 0 and colour in (2, 6), (path, depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    out = numpy.zeros((height, stride), dtype=numpy.int32)
    prev = numpy.zeros(stride, dtype=numpy.int32)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = numpy.frombuffer(raw, dtype=numpy.uint8, count=stride, offset=y * (stride + 1) + 1).astype(numpy.int32)
        if f == 0:
            cur = line
        elif f == 2:
            cur = (line + prev) & 255
        else:
            cur = numpy.zeros(stride, dtype=numpy.int32)
            for x in range(stride):
                a = cur[x - channels] if x >= channels else 0
                b = prev[x]
                c = prev[x - channels] if x >= channels else 0
                if f == 1:
                    p = a
                elif f == 3:
                    p = (a + b) // 2
                else:
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    p = a if pa <= pb and pa <= pc else b if pb <= pc else c
                cur[x] = (line[x] + p) & 255
        out[y] = cur
        prev = cur
    px = out.reshape(height, width, channels)[:, :, :3]
    return (px[:, :, 0] << 16) | (px[:, :, 1] << 8) | px[:, :, 2]


def main():
    png, other, log = read_png(sys.argv[1]), read_png(sys.argv[2]), sys.argv[3]
    left = int(sys.argv[4]) if len(sys.argv) > 4 else 250
    assert png.shape == other.shape, (png.shape, other.shape)
    mask = numpy.zeros(png.shape, dtype=bool)
    mask[:, left:] = True
    for line in open(log, encoding='utf-8', errors='replace'):
        m = re.match(r'text (-?\d+) (-?\d+) \S+ \S+ (pt|px)(-?\d+) "(.*)"$', line.rstrip('\n'))
        if not m:
            continue
        x, y, size = int(m.group(1)), int(m.group(2)), int(m.group(4))
        px = round(size * 96 / 72) if m.group(3) == 'pt' else abs(size)
        w, h = int(0.75 * px * len(m.group(5))) + 3, int(1.3 * px) + 3
        mask[max(0, y - 2):max(0, y + h), max(0, x - 2):max(0, x + w)] = False
    ink = mask & (png != 0xFFFFFF)
    differ = mask & (png != other)
    n_ink, n_differ = int(ink.sum()), int(differ.sum())
    far = 0
    for y, x in zip(*numpy.nonzero(differ)):
        near_png = png[max(0, y - 1):y + 2, max(0, x - 1):x + 2]
        near_other = other[max(0, y - 1):y + 2, max(0, x - 1):x + 2]
        if not ((near_other == png[y, x]).any() and (near_png == other[y, x]).any()):
            far += 1
    print(f'ink {n_ink} differ {n_differ} ({100 * n_differ / max(1, n_ink):.3f} %) more than 1 px off {far}')
    return 0 if n_ink > 0 and n_differ <= 0.005 * n_ink and far == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
