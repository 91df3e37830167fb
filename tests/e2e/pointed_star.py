#!/usr/bin/env python3
"""Which star a cell of the views' picture names, by the views' rule: the disc under the cell's
centre drawn last, else the nearest disc edge within half a cell (at least 3 pixels). The stars
are the tools' CSV table of the whole-sky field at limiting magnitude 10 (`sideralux scan --mag
10 -o FILE.csv`), drawn as the flat map draws them on its 640x480 frame.

  pointed_star.py STARS.csv PICTURE_COLS PICTURE_ROWS

prints "COL ROW HIP" (0-based cells of a picture of that many cells) for the brightest stars that
their own cell names, the brightest first.
"""
import csv
import math
import sys

path, cols, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])


def rnd(v):  # halves away from zero
    return math.floor(v + 0.5) if v >= 0 else -math.floor(-v + 0.5)


scale = min(640 / 360, 480 / 180)
discs = []
with open(path, newline="") as table:
    for row in csv.DictReader(table):
        ra, dec, mag = float(row["RA"]), float(row["Dec"]), float(row["Magnitude"])
        discs.append((rnd((360 - ra) * scale), 479 - rnd((dec + 90) * scale), rnd(11 - mag),
                      row["HIP"], mag))
half = max(-(-640 // (2 * cols)), -(-480 // (2 * rows)), 3)


def answer(px, py):
    best, inside, edge = None, False, 1e9
    for x, y, r, hip, _ in discs:
        d2 = (px - x) ** 2 + (py - y) ** 2
        if d2 <= r * r + r:
            best, inside = hip, True
        elif not inside and math.sqrt(d2) - r <= half and math.sqrt(d2) - r <= edge:
            best, edge = hip, math.sqrt(d2) - r
    return best


for x, y, r, hip, _ in sorted(discs, key=lambda d: d[4])[:40]:
    col, row = x * cols // 640, y * rows // 480
    if not (0 <= col < cols and 0 <= row < rows):
        continue
    px, py = (2 * col + 1) * 640 // (2 * cols), (2 * row + 1) * 480 // (2 * rows)
    if answer(px, py) == hip:
        print(col, row, hip)
