#!/usr/bin/env python3
"""Reads back what reached the terminal outside tmux (the log of outer_terminal.py) and compares
it with a PNG frame of the same view.

  outer_pictures.py kitty LOG FRAME.png   the last kitty picture: its PNG must be FRAME's bytes,
                                          its chunks whole; prints the cell (row;column, 1-based)
                                          it was put at
  outer_pictures.py sixel LOG FRAME.png   the last sixel picture: pixel for pixel FRAME's, each
                                          colour within one percent; prints its placement cell
Exits 1 with the reason when they differ.
"""
import base64
import re
import struct
import sys
import zlib


def fail(why):
    print(why, file=sys.stderr)
    sys.exit(1)


def read_png(data):
    """A 4-bit palette PNG without filters (what the viewer writes) as rows of RGB tuples."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("not a PNG")
    at, idat, palette = 8, b"", []
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind, body = data[at + 4 : at + 8], data[at + 8 : at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if (depth, colour) != (4, 3):
                fail(f"PNG of depth {depth}, colour type {colour}")
        elif kind == b"PLTE":
            palette = [tuple(body[i : i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = (width + 1) // 2 + 1
    rows = []
    for y in range(height):
        line = raw[y * stride : (y + 1) * stride]
        if line[0] != 0:
            fail("a filtered PNG row")
        rows.append([palette[(line[1 + x // 2] >> (4 if x % 2 == 0 else 0)) & 15] for x in range(width)])
    return rows


def cursor_before(log, at):
    moves = re.findall(rb"\x1b\[(\d+);(\d+)H", log[max(0, at - 200) : at])
    return "%s;%s" % (moves[-1][0].decode(), moves[-1][1].decode()) if moves else "none"


def kitty(log, frame):
    starts = [m.start() for m in re.finditer(rb"\x1b_Ga=t,", log)]
    if not starts:
        fail("no kitty picture reached the terminal")
    payload, end = b"", None
    for m in re.finditer(rb"\x1b_G([^;\x1b]*);([^\x1b]*)\x1b\\", log[starts[-1] :]):
        payload += m.group(2)
        if m.group(1).endswith(b"m=0"):
            end = starts[-1] + m.end()
            break
        if not m.group(1).endswith(b"m=1"):
            fail("a kitty chunk cut short: " + repr(m.group(1)))
    if end is None:
        fail("the last kitty picture has no final chunk")
    if base64.b64decode(payload) != frame:
        fail("the kitty picture is not the frame")
    put = log.find(b"\x1b_Ga=p,i=1", end)
    if put < 0:
        fail("the kitty picture was transmitted but not shown")
    print(cursor_before(log, put))


def sixel(log, frame):
    starts = [m.start() for m in re.finditer(rb"\x1bP[0-9;]*q", log)]
    if not starts:
        fail("no sixel picture reached the terminal")
    start = starts[-1]
    end = log.find(b"\x1b\\", start)
    if end < 0:
        fail("the last sixel picture has no end")
    body = log[log.find(b"q", start) + 1 : end].decode("ascii")
    palette, pixels, colour, x, top = {}, {}, 0, 0, 0
    i = 0
    number = re.compile(r"\d+")
    while i < len(body):
        c = body[i]
        if c == '"':
            m = re.match(r'"[\d;]*', body[i:])
            i += m.end()
        elif c == "#":
            m = re.match(r"#(\d+)(;2;(\d+);(\d+);(\d+))?", body[i:])
            colour = int(m.group(1))
            if m.group(2):
                palette[colour] = tuple(int(m.group(k)) for k in (3, 4, 5))
            i += m.end()
        elif c == "!" or "?" <= c <= "~":
            count = 1
            if c == "!":
                m = number.match(body, i + 1)
                count, i = int(m.group(0)), m.end()
            bits = ord(body[i]) - 63
            for _ in range(count):
                for b in range(6):
                    if bits & (1 << b):
                        pixels[(x, top + b)] = colour
                x += 1
            i += 1
        elif c == "$":
            x, i = 0, i + 1
        elif c == "-":
            x, top, i = 0, top + 6, i + 1
        else:
            fail(f"unexpected {c!r} in the sixel picture")
    rows = read_png(frame)
    for y, row in enumerate(rows):
        for x, rgb in enumerate(row):
            if (x, y) not in pixels:
                fail(f"sixel pixel {x},{y} not drawn")
            got = palette[pixels[(x, y)]]
            want = tuple(round(v * 100 / 255) for v in rgb)
            if any(abs(g - w) > 1 for g, w in zip(got, want)):
                fail(f"sixel pixel {x},{y} is {got}%, the frame's {want}%")
    print(cursor_before(log, start))


mode, log_path, frame_path = sys.argv[1:4]
with open(log_path, "rb") as f:
    log = f.read()
with open(frame_path, "rb") as f:
    frame = f.read()
{"kitty": kitty, "sixel": sixel}[mode](log, frame)
