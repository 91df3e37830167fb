"""Reads the tables the tools wrote with astropy and compares them, value for value, with each
other, with STILTS' CSV copies of them and, when a star data file is given, with its 6-byte reals
decoded here on their own.

    check_tables.py [--slx STARS.SLX] [--ids] [--field RAMIN,RAMAX,DECMIN,DECMAX,LIMITMAG]
                    TABLE...

Every TABLE (.csv, .ecsv, .fits, .vot) must hold the same rows. Exits 1 with the first difference."""
import argparse
import math
import struct
import sys
import warnings

from astropy.io.votable import parse
from astropy.table import Table

COLUMNS = ["RA", "Dec", "Parallax", "Magnitude"]
UNITS = {"RA": "deg", "Dec": "deg", "Parallax": "mas", "Magnitude": "mag"}
UCDS = {"RA": "pos.eq.ra;meta.main", "Dec": "pos.eq.dec;meta.main", "Parallax": "pos.parallax",
        "Magnitude": "phot.mag;em.opt.V"}


def fail(message):
    print("check_tables: " + message, file=sys.stderr)
    sys.exit(1)


def float48(b):
    if b[0] == 0:
        return 0.0
    fraction = int.from_bytes(b[1:6], "little")
    negative = fraction >> 39 & 1
    fraction &= (1 << 39) - 1
    value = math.ldexp(1 + math.ldexp(fraction, -39), b[0] - 129)
    return -value if negative else value


def read_slx(path):
    data = open(path, "rb").read()
    header = [float48(data[i:i + 6]) for i in range(0, 30, 6)]
    rows = []
    for at in range(30, len(data), 280):
        block = data[at:at + 280].ljust(280, b"\0")
        rows.append([float48(block[i:i + 6]) for i in range(0, 24, 6)])
    return header, rows


def bits(x):
    return struct.pack("<d", x)


def rows_of(table):
    return [[float(table[c][i]) for c in COLUMNS] for i in range(len(table))]


def read(path):
    if path.endswith(".vot") or path.endswith(".xml"):
        with warnings.catch_warnings():
            warnings.simplefilter("error")  # astropy's own VOTable checks count as failures
            votable = parse(path, verify="exception")
        table = votable.get_first_table()
        for field in table.fields:
            if field.name in UCDS and (field.ucd != UCDS[field.name] or
                                       str(field.unit) != UNITS[field.name]):
                fail(f"{path}: {field.name} has ucd {field.ucd}, unit {field.unit}")
        params = {p.name: float(p.value) for p in table.params}
        return table.to_table(), params
    if path.endswith(".fits") or path.endswith(".fit"):
        table = Table.read(path, hdu=1)
        for c in COLUMNS:
            if str(table[c].unit) != UNITS[c]:
                fail(f"{path}: {c} has unit {table[c].unit}")
        keys = {"RAMin": "RAMIN", "RAMax": "RAMAX", "DecMin": "DECMIN", "DecMax": "DECMAX",
                "LimitMag": "LIMITMAG"}
        return table, {name: float(table.meta[key]) for name, key in keys.items()}
    if path.endswith(".ecsv"):
        table = Table.read(path, format="ascii.ecsv")
        for c in COLUMNS:
            got = (str(table[c].unit), table[c].meta.get("ucd"), str(table[c].dtype))
            if got != (UNITS[c], UCDS[c], "float64"):
                fail(f"{path}: {c} has unit, ucd, dtype {got}")
        keys = ("RAMin", "RAMax", "DecMin", "DecMax", "LimitMag")
        return table, {k: float(table.meta[k]) for k in keys}
    # CSV: every column a double (astropy guesses; "0" would make an integer column otherwise).
    table = Table.read(path, format="ascii.csv",
                       converters={c: [__import__("astropy.io.ascii", fromlist=["convert_numpy"])
                                       .convert_numpy(float)] for c in COLUMNS})
    return table, None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--slx")
    ap.add_argument("--ids", action="store_true", help="the tables carry a HIP or TYC column")
    ap.add_argument("tables", nargs="+")
    args = ap.parse_args()

    reference = None
    reference_field = None
    if args.slx:
        reference_field, reference = read_slx(args.slx)
    reference_ids = None
    for path in args.tables:
        table, field = read(path)
        rows = rows_of(table)
        if reference is None:
            reference = rows
        if len(rows) != len(reference):
            fail(f"{path}: {len(rows)} rows, expected {len(reference)}")
        for i, (got, want) in enumerate(zip(rows, reference)):
            for c, g, w in zip(COLUMNS, got, want):
                if bits(g) != bits(w):
                    fail(f"{path}: row {i + 1} {c} is {g!r}, expected {w!r}")
        if field is not None:
            if reference_field is None:
                reference_field = [field[k] for k in ("RAMin", "RAMax", "DecMin", "DecMax",
                                                      "LimitMag")]
            got = [field[k] for k in ("RAMin", "RAMax", "DecMin", "DecMax", "LimitMag")]
            if [bits(x) for x in got] != [bits(x) for x in reference_field]:
                fail(f"{path}: field of view {got}, expected {reference_field}")
        id_columns = [c for c in table.colnames if c in ("HIP", "TYC", "ID")]
        if args.ids != bool(id_columns):
            fail(f"{path}: identifier columns {id_columns}")
        if id_columns:
            ids = [str(x) for x in table[id_columns[0]]]
            if reference_ids is None:
                reference_ids = ids
            if ids != reference_ids:
                fail(f"{path}: identifiers differ from the first table's")
    print(f"check_tables: {len(args.tables)} tables, {len(reference)} rows each, equal")


main()
