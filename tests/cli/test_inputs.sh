#!/usr/bin/env bash
# Inputs told by their content: the same stars from a table in every usual form (CSV, TSV, ECSV,
# FITS, VOTable in TABLEDATA, BINARY and BINARY2, each plain and gzip-compressed, whatever the
# name), and every wrong input refused by every tool with status 1, a message naming the file,
# and nothing written.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${SIDERALUX_BINARY:-$here/../../build/sideralux}
gen=${SIDERALUX_GEN_CATALOG:-$here/../../build/tools/gen_catalog}
py=/usr/bin/python3  # Debian's, where python3-astropy is installed
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-inputs.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
"$py" -c 'import astropy' 2>/dev/null || fail "python3-astropy is not installed"

"$gen" --catalog hip --lines 20000 --lf --out "$tmp/hip.dat"
"$bin" scan "$tmp/hip.dat" --mag 9 -o "$tmp/stars.csv"
"$bin" scan "$tmp/hip.dat" --mag 9 -o "$tmp/stars.slx"
"$bin" scan "$tmp/hip.dat" --mag 9 -o "$tmp/stars.vot"
"$bin" scan "$tmp/hip.dat" --mag 9 -o "$tmp/stars.fits"
cols=(--columns "RA,Dec,Parallax,Magnitude")
# The reference: the CSV table read back, a field cut out of it.
field=(--ra 300:40 --dec -60:60 --mag 8)
"$bin" scan "$tmp/stars.csv" "${cols[@]}" "${field[@]}" -o "$tmp/want.csv"
[[ $(wc -l <"$tmp/want.csv") -gt 100 ]] || fail "too few stars in the field"

# The same table in the other forms, by astropy.
"$py" - "$tmp" <<'PY'
import sys, gzip, shutil
from astropy.table import Table
from astropy.io.votable import from_table, writeto
d = sys.argv[1]
t = Table.read(d + "/stars.vot")
for form in ("tabledata", "binary", "binary2"):
    writeto(from_table(t), f"{d}/stars-{form}.vot", tabledata_format=form)
t.write(d + "/stars.ecsv", overwrite=True)
t.write(d + "/stars-comma.ecsv", overwrite=True, delimiter=",")
t.write(d + "/stars.tsv", format="ascii.tab", overwrite=True)
for name in ("stars-binary2.vot", "stars.ecsv", "stars.fits", "stars.csv", "stars.tsv",
             "stars.vot"):
    with open(f"{d}/{name}", "rb") as a, gzip.open(f"{d}/{name}.gz", "wb") as b:
        shutil.copyfileobj(a, b)
PY
# Names that say nothing: the content decides.
cp "$tmp/stars-binary.vot" "$tmp/binary-votable.dat"
cp "$tmp/stars.ecsv.gz" "$tmp/ecsv-gz.table"
cp "$tmp/stars.fits.gz" "$tmp/fits-gz"
for input in stars.vot stars-tabledata.vot stars-binary.vot stars-binary2.vot stars.ecsv \
  stars-comma.ecsv stars.tsv stars.fits stars-binary2.vot.gz stars.ecsv.gz stars.fits.gz \
  stars.csv.gz stars.tsv.gz stars.vot.gz binary-votable.dat ecsv-gz.table fits-gz; do
  "$bin" scan "$tmp/$input" "${cols[@]}" "${field[@]}" -o "$tmp/got.csv" || fail "scan $input"
  cmp -s "$tmp/want.csv" "$tmp/got.csv" || fail "$input gives other stars"
done

# Wrong inputs: refused by each tool, status 1, the file named, nothing written.
printf '' >"$tmp/empty.slx"
printf 'just some words\n' >"$tmp/words.txt"
head -c 5000 /dev/urandom >"$tmp/noise.bin"
printf 'ra,dec,plx,g\n10,20,1,5\n' >"$tmp/other-columns.csv"
printf '# %%ECSV 1.0\n# ---\nRA Dec\n1 2\n' >"$tmp/two-columns.ecsv"
head -c 3000 "$tmp/stars.fits" >"$tmp/cut.fits"
cp "$tmp/stars.fits" "$tmp/fits.slx"
cp "$tmp/stars.vot" "$tmp/vot.slx"
sed 's/<TABLEDATA>/<TABLEDATA><TR>/' "$tmp/stars.vot" >"$tmp/bad-xml.vot"
for input in stars.fits stars.vot stars.csv stars.ecsv.gz hip.dat fits.slx vot.slx words.txt \
  noise.bin; do
  for tool in info export; do
    output=()
    [[ $tool == export ]] && output=(-o "$tmp/out.csv")
    rm -f "$tmp/out.csv"
    status=0
    err=$("$bin" "$tool" "$tmp/$input" "${output[@]}" 2>&1 >"$tmp/stdout") || status=$?
    [[ $status == 1 ]] || fail "$tool $input: status $status"
    [[ $err == *"$tmp/$input: "*"star data file"* ]] || fail "$tool $input said: $err"
    [[ ! -e $tmp/out.csv && ! -s $tmp/stdout ]] || fail "$tool $input wrote something"
  done
done
for input in empty.slx words.txt noise.bin other-columns.csv two-columns.ecsv cut.fits \
  bad-xml.vot; do
  for tool in scan render; do
    target=$tmp/out.csv
    [[ $tool == render ]] && target=$tmp/out.png
    rm -f "$target"
    status=0
    extra=()
    [[ $input == empty.slx ]] || extra=("${cols[@]}")
    err=$("$bin" "$tool" "$tmp/$input" "${extra[@]}" -o "$target" 2>&1) || status=$?
    [[ $status == 1 ]] || fail "$tool $input: status $status ($err)"
    [[ $err == *"$tmp/$input: "* ]] || fail "$tool $input said: $err"
    [[ ! -e $target ]] || fail "$tool $input wrote $target"
    ls "$tmp"/.*.tmp* >/dev/null 2>&1 && fail "$tool $input left a temporary file"
  done
done
err=$("$bin" scan "$tmp/other-columns.csv" -o "$tmp/out.csv" 2>&1) || true
[[ $err == *'no column "ra"'* || $err == *"no column"* ]] || fail "other-columns: $err"
err=$("$bin" scan "$tmp/two-columns.ecsv" "${cols[@]}" -o "$tmp/out.csv" 2>&1) || true
[[ $err == *'no column "Parallax" in the ECSV header line'* ]] || fail "two-columns: $err"
echo "PASS"
