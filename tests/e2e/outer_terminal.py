#!/usr/bin/env python3
"""The terminal outside tmux, as far as the pixel queries go: runs a command (a tmux client) on a
pseudo-terminal of a given size, records every byte the command writes, and answers the queries a
kitty or sixel terminal answers. It draws nothing: what it proves is what reached it.

  outer_terminal.py --log FILE --answer kitty|sixel|plain|silent [--size COLSxROWS] [--pixels WxH] -- CMD...
"""
import argparse
import fcntl
import os
import pty
import re
import select
import struct
import sys
import termios

parser = argparse.ArgumentParser()
parser.add_argument("--log", required=True)
parser.add_argument("--answer", choices=["kitty", "sixel", "plain", "silent"], required=True)
parser.add_argument("--size", default="80x26")
parser.add_argument("--pixels", default="800x520")
parser.add_argument("command", nargs=argparse.REMAINDER)
args = parser.parse_args()
command = args.command[1:] if args.command[:1] == ["--"] else args.command
cols, rows = (int(v) for v in args.size.split("x"))
width, height = (int(v) for v in args.pixels.split("x"))

# What a terminal of each kind says: the primary device attributes (4 is sixel), the secondary
# ones and its name (tmux asks both when a client attaches), and kitty's answer to a=q. A silent
# one answers tmux alone, like a terminal whose replies to the program are lost on the way.
ATTRIBUTES = {"kitty": b"\x1b[?62;22c", "sixel": b"\x1b[?62;4;22c", "plain": b"\x1b[?62;22c"}
QUERIES = re.compile(rb"\x1b_G([^\x1b]*)\x1b\\|\x1b\[0?c|\x1b\[>0?c|\x1b\[>0?q")

pid, fd = pty.fork()
if pid == 0:
    # The size before the command starts: set afterwards, it raced with the command's first look
    # at it, and a tmux client that saw none first resized the window twice, its pane's cells
    # then 10x20 pixels instead of tmux's 16x32.
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, width, height))
    os.environ["TERM"] = "xterm-256color"
    os.execvp(command[0], command)

seen = b""
done = 0
with open(args.log, "wb") as log:
    while True:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if not ready:
            if os.waitpid(pid, os.WNOHANG)[0] == pid:
                break
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        log.write(data)
        log.flush()
        seen += data
        for match in QUERIES.finditer(seen, done):
            done = match.end()
            query = match.group(0)
            if query.startswith(b"\x1b_G"):
                if b"a=q" in match.group(1) and args.answer == "kitty":
                    os.write(fd, b"\x1b_Gi=31;OK\x1b\\")
            elif query.startswith(b"\x1b[>") and query.endswith(b"c"):
                os.write(fd, b"\x1b[>1;4000;29c")
            elif query.startswith(b"\x1b[>"):
                os.write(fd, b"\x1bP>|outer-terminal 1.0\x1b\\")
            elif args.answer != "silent":
                os.write(fd, ATTRIBUTES[args.answer])
        # Only what follows the last answered query, and of that only the tail, can still hold
        # a query cut short.
        cut = max(done, len(seen) - 4096)
        seen, done = seen[cut:], 0
