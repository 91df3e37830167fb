#!/usr/bin/env bash
# The tables the tools write, read by the field's own programs: fitsverify finds no error and no
# warning in any FITS file, `stilts votlint` accepts every VOTable, and astropy and `stilts tpipe`
# read FITS, VOTable, ECSV and CSV back with the same rows and values (check_tables.py compares
# them bit for bit, and with the 6-byte reals of the star data file they were exported from); the
# tools' own ECSV reader takes back the stars the CSV reader takes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${SIDERALUX_BINARY:-$here/../../build/sideralux}
gen=${SIDERALUX_GEN_CATALOG:-$here/../../build/tools/gen_catalog}
shared=${SIDERALUX_SHARED_DATA:-$here/../../../shared/data}
py=/usr/bin/python3  # Debian's, where python3-astropy is installed
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-cli.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in fitsverify stilts; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (./setup.sh installs it)"
done
"$py" -c 'import astropy' 2>/dev/null || fail "python3-astropy is not installed"

# verify_fits FILE: fitsverify's summary must say no warning and no error.
verify_fits() {
  local report
  report=$(fitsverify "$1" 2>&1) || true
  grep -q "Verification found 0 warning(s) and 0 error(s)" <<<"$report" ||
    { echo "$report" >&2; fail "fitsverify: $1"; }
}

# lint_votable FILE: votlint says nothing about a valid document.
lint_votable() {
  local report
  report=$(stilts votlint "$1" 2>&1) || { echo "$report" >&2; fail "votlint failed: $1"; }
  [[ -z $report ]] || { echo "$report" >&2; fail "votlint: $1"; }
}

# tpipe_copy FILE FORMAT: STILTS' CSV copy of the table, beside it.
tpipe_copy() {
  stilts tpipe in="$1" ifmt="$2" ofmt=csv out="$1.stilts.csv" || fail "tpipe could not read $1"
}

# all_formats STEM SUBCOMMAND INPUT [OPTIONS...]: writes every format, checks each with its
# reader, prints the files written.
all_formats() {
  local stem=$1 command=$2 input=$3
  shift 3
  local ext
  for ext in slx csv ecsv fits fit vot xml; do
    "$bin" "$command" "$input" "$@" -o "$stem.$ext" || fail "$command $input -o $stem.$ext"
  done
  "$bin" "$command" "$input" "$@" -o - >"$stem.stdout.csv" || fail "$command $input -o -"
  cmp -s "$stem.csv" "$stem.stdout.csv" || fail "-o - differs from the .csv file"
  verify_fits "$stem.fits"
  verify_fits "$stem.fit"
  lint_votable "$stem.vot"
  lint_votable "$stem.xml"
  tpipe_copy "$stem.fits" fits
  tpipe_copy "$stem.vot" votable
  tpipe_copy "$stem.csv" csv
  tpipe_copy "$stem.ecsv" ecsv
  local back=(--columns "RA,Dec,Parallax,Magnitude" --mag 20)
  "$bin" scan "$stem.ecsv" "${back[@]}" -o "$stem.ecsv.slx" || fail "scan $stem.ecsv"
  "$bin" scan "$stem.csv" "${back[@]}" -o "$stem.csv.slx" || fail "scan $stem.csv"
  cmp -s "$stem.ecsv.slx" "$stem.csv.slx" || fail "$stem.ecsv reads back other stars than the CSV"
}

tables() {  # STEM: the tables of all_formats, for check_tables.py
  echo "$1.csv" "$1.ecsv" "$1.fits" "$1.fit" "$1.vot" "$1.xml" "$1.fits.stilts.csv" \
    "$1.vot.stilts.csv" "$1.csv.stilts.csv" "$1.ecsv.stilts.csv"
}

# --- catalogues: the viewer's scan, with HIP and TYC identifiers -----------------------------------
"$gen" --catalog hip --lines 30000 --crlf --out "$tmp/hip.dat"
"$gen" --catalog tyc --lines 30000 --lf --out "$tmp/tyc.dat"
gzip -c "$tmp/tyc.dat" >"$tmp/tyc.dat.gz"
for cat in hip tyc; do
  all_formats "$tmp/$cat" scan "$tmp/$cat.dat"
  # shellcheck disable=SC2046
  "$py" "$here/check_tables.py" --ids $(tables "$tmp/$cat") || fail "$cat tables differ"
  # The tables from the star data file equal its 6-byte reals to the last bit.
  all_formats "$tmp/$cat-export" export "$tmp/$cat.slx"
  cmp -s "$tmp/$cat.slx" "$tmp/$cat-export.slx" || fail "export to .slx changed the file"
  # shellcheck disable=SC2046
  "$py" "$here/check_tables.py" --slx "$tmp/$cat.slx" $(tables "$tmp/$cat-export") ||
    fail "$cat export differs from the star data file"
done
"$bin" scan "$tmp/tyc.dat.gz" -o "$tmp/tyc-gz.csv"
cmp -s "$tmp/tyc.csv" "$tmp/tyc-gz.csv" || fail "the gzip catalogue gives other stars"
grep -q '^RA,Dec,Parallax,Magnitude,MagBand,TYC$' "$tmp/tyc.csv" || fail "no TYC column"
grep -q '^RA,Dec,Parallax,Magnitude,MagBand,HIP$' "$tmp/hip.csv" || fail "no HIP column"

# --- the real excerpt: Orion ---------------------------------------------------------------------
if [[ -f $shared/hip_main_bright.dat.gz ]]; then
  all_formats "$tmp/orion" scan "$shared/hip_main_bright.dat.gz" --ra 75:95 --dec -12:25 --mag 6
  # shellcheck disable=SC2046
  "$py" "$here/check_tables.py" --ids $(tables "$tmp/orion") || fail "Orion tables differ"
  grep -q ',27989$' "$tmp/orion.csv" || fail "Betelgeuse (HIP 27989) is not in Orion"
  # The catalogue's own values, against the catalogue's text read here by its positions; the
  # RA and Dec of the tables equal the text too, and the star data file keeps the viewer's
  # parallax (positions 80-85).
  "$bin" scan "$shared/hip_main_bright.dat.gz" --ra 70:95 --dec -12:24 --mag 6 --columns all \
    -o "$tmp/orion-all.fits" || fail "scan --columns all"
  verify_fits "$tmp/orion-all.fits"
  "$bin" scan "$shared/hip_main_bright.dat.gz" --ra 70:95 --dec -12:24 --mag 6 --columns all \
    -o "$tmp/orion-all.vot" || fail "scan --columns all"
  lint_votable "$tmp/orion-all.vot"
  "$bin" scan "$shared/hip_main_bright.dat.gz" --ra 70:95 --dec -12:24 --mag 6 --columns all \
    -o "$tmp/orion-all.csv" || fail "scan --columns all"
  "$bin" scan "$shared/hip_main_bright.dat.gz" --ra 70:95 --dec -12:24 --mag 6 --columns all \
    -o "$tmp/orion-all.ecsv" || fail "scan --columns all"
  tpipe_copy "$tmp/orion-all.vot" votable
  tpipe_copy "$tmp/orion-all.ecsv" ecsv
  "$bin" scan "$shared/hip_main_bright.dat.gz" --ra 70:95 --dec -12:24 --mag 6 \
    -o "$tmp/orion-all.slx" || fail "scan -o .slx"
  "$py" - "$shared/hip_main_bright.dat.gz" "$tmp/orion-all.slx" "$tmp/orion-all.fits" \
    "$tmp/orion-all.vot" "$tmp/orion-all.csv" "$tmp/orion-all.ecsv" "$tmp/orion-all.vot.stilts.csv" \
    "$tmp/orion-all.ecsv.stilts.csv" <<'PY' ||
import gzip, math, sys, warnings
from astropy.table import Table
from astropy.io.votable import parse
catalogue, slx, tables = sys.argv[1], sys.argv[2], sys.argv[3:]
lines = {}
for line in gzip.open(catalogue, "rt"):
    lines[int(line[8:14])] = line.rstrip("\n")
def number(line, first, last):
    text = line[first - 1:last].strip()
    return float(text) if text else None
fields = {"Parallax": (80, 86), "Vmag": (42, 46), "BTmag": (218, 223), "B_V": (246, 251),
          "e_Plx": (120, 125), "pmRA": (88, 95), "pmDE": (97, 104), "RA": (52, 63),
          "Dec": (65, 76)}
def fail(message):
    print("catalogue values: " + message, file=sys.stderr)
    sys.exit(1)
def value(x):
    if hasattr(x, "mask") and x.mask:
        return None
    x = float(x)
    return None if math.isnan(x) else x
rows = None
spectral = 0
for path in tables:
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        t = Table.read(path, format="ascii.csv" if path.endswith(".csv") else None)
    if rows is None:
        rows = len(t)
    if len(t) != rows or rows < 150:
        fail(f"{path}: {len(t)} rows")
    for r in t:
        line = lines[int(r["HIP"])]
        for name, (first, last) in fields.items():
            if value(r[name]) != number(line, first, last):
                fail(f"{path}: HIP {r['HIP']} {name} {r[name]!r}, the catalogue {line[first-1:last]!r}")
        # The spectral type as text, blanks around it trimmed; a blank one is null.
        sp = r["SpType"]
        sp = "" if getattr(sp, "mask", False) or sp is None else str(sp).strip()
        if sp != line[435:447].strip():
            fail(f"{path}: HIP {r['HIP']} SpType {sp!r}, the catalogue {line[435:447]!r}")
        spectral += bool(sp)
        vt = number(line, 231, 236)
        band = "VT" if vt is not None else "V"
        if str(r["MagBand"]) != band or value(r["Magnitude"]) != (vt if vt is not None else number(line, 42, 46)):
            fail(f"{path}: HIP {r['HIP']} magnitude {r['Magnitude']} {r['MagBand']}")
if spectral < rows * len(tables) // 2:
    fail(f"only {spectral} spectral types")
fits = Table.read(tables[0])
if fits.meta.get("RADESYS") != "ICRS" or fits.meta.get("MJD-AVG") != 48348.5625:
    fail("FITS header lacks the frame or the epoch")
systems = parse(tables[1]).resources[0].coordinate_systems
if [(c.system, c.equinox, c.epoch) for c in systems] != [("ICRS", None, "J1991.25")]:
    fail(f"COOSYS {systems}")
ecsv = Table.read(tables[3], format="ascii.ecsv")
if (ecsv.meta.get("frame"), ecsv.meta.get("epoch")) != ("ICRS", "J1991.25"):
    fail(f"ECSV meta {dict(ecsv.meta)}")
# The star data file: the viewer's parallax, positions 80-85.
data = open(slx, "rb").read()
def float48(b):
    if b[0] == 0:
        return 0.0
    f = int.from_bytes(b[1:6], "little")
    v = math.ldexp(1 + math.ldexp(f & ((1 << 39) - 1), -39), b[0] - 129)
    return -v if f >> 39 & 1 else v
differ = 0
for i, r in enumerate(fits):
    block = data[30 + 280 * i:30 + 280 * i + 24]
    viewer = float48(block[12:18])
    want = number(lines[int(r["HIP"])], 80, 85) or 0.0
    if abs(viewer - want) > 1e-9:
        fail(f"star file: HIP {r['HIP']} parallax {viewer}, the viewer's reading {want}")
    differ += value(r["Parallax"]) != want
if differ < 100:
    fail(f"only {differ} parallaxes differ from the viewer's reading")
print(f"catalogue values: {rows} rows of {len(tables)} tables equal the catalogue's text")
PY
    fail "the tables do not carry the catalogue's values"
else
  echo "skipping the real excerpt: no $shared/hip_main_bright.dat.gz"
fi

# --- a star data file with reserved bytes and a short last block ---------------------------------
"$py" - "$tmp/odd.slx" <<'PY'
import random, struct, sys
random.seed(5)
out = bytearray(b"\x88" + bytes(5))   # RAMin 128: any header will do
out += bytes(24)
for i in range(500):
    block = bytearray(random.randrange(256) for _ in range(24))
    block += bytes(256) if i % 3 else bytes(random.randrange(256) for _ in range(256))
    out += block
out += bytes(random.randrange(1, 256) for _ in range(100))  # a short final block
open(sys.argv[1], "wb").write(out)
PY
all_formats "$tmp/odd-export" export "$tmp/odd.slx"
# shellcheck disable=SC2046
"$py" "$here/check_tables.py" --slx "$tmp/odd.slx" $(tables "$tmp/odd-export") ||
  fail "odd export differs"
info=$("$bin" info "$tmp/odd.slx")
grep -q '^stars: *501$' <<<"$info" || fail "info star count: $info"
# Every third block, and the short one (its bytes past the four reals are reserved ones).
grep -q '^reserved bytes: *168 stars' <<<"$info" || fail "info reserved: $info"
grep -q '^last block: *short, 100 of 280 bytes$' <<<"$info" || fail "info last block: $info"

# --- tables in: a Gaia-style CSV and a FITS table back to star data files --------------------------
"$py" - "$tmp/gaia.csv" <<'PY'
import random, sys
random.seed(9)
with open(sys.argv[1], "w") as f:
    f.write("source_id,ra,dec,parallax,parallax_error,phot_g_mean_mag\n")
    for i in range(5000):
        plx = "" if i % 17 == 0 else repr(random.uniform(-1, 50))
        f.write(f"{i},{random.uniform(0, 360)!r},{random.uniform(-90, 90)!r},{plx},0.1,"
                f"{random.uniform(3, 12)!r}\n")
PY
"$bin" scan "$tmp/gaia.csv" --mag 11 -o "$tmp/gaia.csv.slx"
"$bin" scan "$tmp/gaia.csv" --mag 11 -o "$tmp/gaia.fits"
verify_fits "$tmp/gaia.fits"
"$bin" scan "$tmp/gaia.fits" --columns RA,Dec,Parallax,Magnitude --mag 11 -o "$tmp/gaia.fits.slx"
cmp -s "$tmp/gaia.csv.slx" "$tmp/gaia.fits.slx" || fail "CSV and FITS tables give other stars"
"$py" - "$tmp/gaia.csv" "$tmp/gaia.fits" <<'PY' || fail "the CSV table's rows were not kept as given"
import sys
from astropy.table import Table
src = [l.split(",") for l in open(sys.argv[1]).read().splitlines()[1:]]
kept = [(float(r[1]), float(r[2]), float(r[3] or 0), float(r[5])) for r in src
        if 0 < float(r[1]) < 360 and -90 < float(r[2]) < 90 and float(r[5]) < 11]
t = Table.read(sys.argv[2], hdu=1)
got = list(zip(t["RA"], t["Dec"], t["Parallax"], t["Magnitude"]))
sys.exit(0 if [tuple(map(float, g)) for g in got] == kept and len(kept) > 1000 else 1)
PY
echo "PASS"
