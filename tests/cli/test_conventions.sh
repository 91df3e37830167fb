#!/usr/bin/env bash
# The conventions of a command-line tool: --help for each tool, exit status 0 / 1 / 2, errors on
# standard error naming the file and the reason, a refused output name or format said before any
# work, nothing half-written left behind (also when a termination signal comes in the middle of a
# write), no progress output when standard error is no terminal, and the viewer's own command line
# as it was.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${SIDERALUX_BINARY:-$here/../../build/sideralux}
gen=${SIDERALUX_GEN_CATALOG:-$here/../../build/tools/gen_catalog}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-cli.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# run EXPECTED_STATUS ARGS...: runs the program, leaves its output in $out and $err.
run() {
  local want=$1 status=0
  shift
  "$bin" "$@" >"$tmp/out" 2>"$tmp/err" || status=$?
  out=$(cat "$tmp/out")
  err=$(cat "$tmp/err")
  [[ $status == "$want" ]] || fail "status $status (not $want) for: $* -- $err"
}
says() { grep -qF -- "$1" <<<"$err" || fail "stderr lacks \"$1\": $err"; }

"$gen" --catalog hip --lines 20000 --crlf --out "$tmp/hip.dat"
mkdir "$tmp/out.d"

for tool in scan render export info; do
  run 0 "$tool" --help
  [[ $out == "Usage: sideralux $tool"* && -z $err ]] || fail "$tool --help: $out"
  run 2 "$tool"
  says "sideralux $tool: no input given"
  says "Try 'sideralux $tool --help'."
  [[ -z $out ]] || fail "$tool wrote to stdout on an error"
done

# Refusals of the output come before the input is even looked at.
run 2 scan /nonexistent.dat -o "$tmp/out.d/x.txt"
says "x.txt: unknown output format"
run 2 render /nonexistent.dat -o "$tmp/out.d/x.csv"
says "render writes a PNG picture"
run 1 scan /nonexistent.dat -o "$tmp/missing/x.csv"
says "$tmp/missing/x.csv: directory $tmp/missing: No such file or directory"
run 1 scan /nonexistent.dat -o "$tmp/out.d/*.csv"
says "may not hold '*' or '?'"
run 2 scan /nonexistent.dat --ra 10:10 -o "$tmp/out.d/x.csv"
says "the field of view is refused: it must hold 0 <= RAMax <= 360 and RAMax > RAMin"
run 2 scan /nonexistent.dat --mag 25 -o "$tmp/out.d/x.csv"
says "-2 <= LimitMag <= 20"
run 2 render "$tmp/a.slx" --mag 6 -o "$tmp/out.d/a.png"
says "a star data file keeps its own field of view"

# The input's failure names it and its reason; nothing is created, an old file survives.
run 1 scan "$tmp/none.dat" -o "$tmp/out.d/x.csv"
[[ $err == "sideralux scan: $tmp/none.dat: No such file or directory" ]] || fail "message: $err"
run 1 scan "$tmp" -o "$tmp/out.d/x.csv"
says "$tmp: Is a directory"
echo old >"$tmp/out.d/keep.fits"
run 1 scan "$tmp/none.dat" -o "$tmp/out.d/keep.fits"
[[ $(cat "$tmp/out.d/keep.fits") == old ]] || fail "the old file was touched"
[[ $(ls -A "$tmp/out.d") == keep.fits ]] || fail "left behind: $(ls -A "$tmp/out.d")"
chmod 444 "$tmp/out.d/keep.fits"
if [[ ! -w $tmp/out.d/keep.fits ]]; then  # root may write anything
  run 1 scan "$tmp/hip.dat" -o "$tmp/out.d/keep.fits"
  says "keep.fits: Permission denied"
fi
chmod 644 "$tmp/out.d/keep.fits"

# Done: status 0, no word on a non-terminal stderr (no progress bar), the CSV on stdout.
run 0 scan "$tmp/hip.dat" -o "$tmp/out.d/hip.csv"
[[ -z $out && -z $err ]] || fail "output besides the file: $out $err"
run 0 scan "$tmp/hip.dat" -o -
[[ -z $err && $out == "RA,Dec,Parallax,Magnitude,MagBand,HIP"* ]] || fail "-o - gave: ${out:0:80}"
[[ "$out" == "$(cat "$tmp/out.d/hip.csv")" ]] || fail "-o - differs from the file"
run 1 info "$tmp/out.d/hip.csv"  # a table is no star data file, whatever bytes it holds
says "hip.csv: not a star data file: it reads as a CSV or TSV table"

# A termination signal in the middle of a write: afterwards the target is either absent or
# complete, and no temporary file is left.
"$bin" scan "$tmp/hip.dat" -o "$tmp/hip.slx"
"$bin" export "$tmp/hip.slx" -o "$tmp/full.vot"
for i in 1 2 3 4 5 6 7 8; do
  mkdir -p "$tmp/cut"
  "$bin" export "$tmp/hip.slx" -o "$tmp/cut/x.vot" &
  pid=$!
  sleep "0.0$i"
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
  [[ ! -e $tmp/cut/x.vot ]] || cmp -s "$tmp/full.vot" "$tmp/cut/x.vot" ||
    fail "a half-written file after SIGTERM"
  left=$(find "$tmp/cut" -mindepth 1 -maxdepth 1 ! -name x.vot -printf '%f\n')
  [[ -z $left ]] || fail "left behind after SIGTERM: $left"
  rm -rf "$tmp/cut"
done

# The viewer's command line is its own.
run 0 --help
[[ $out == "Usage: sideralux [--demo] [--drive"* ]] || fail "the viewer's --help changed"
run 2 --bogus
says "unknown option '--bogus'"
echo "PASS"
