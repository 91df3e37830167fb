#!/usr/bin/env bash
# What the tools print when their inputs are hostile or their output cannot be had: no byte of a
# file, a name or a cell reaches the terminal as a control, a huge bad value is cut, a file
# shorter than a star file's header is refused, standard output that cannot be written is an
# error, and a file size limit is an error of its own that leaves nothing behind.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${SIDERALUX_BINARY:-$here/../../build/sideralux}
gen=${SIDERALUX_GEN_CATALOG:-$here/../../build/tools/gen_catalog}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-hostile.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# run EXPECTED_STATUS ARGS...: the output in $tmp/out and $tmp/err.
run() {
  local want=$1 status=0
  shift
  "$bin" "$@" >"$tmp/out" 2>"$tmp/err" || status=$?
  [[ $status == "$want" ]] || fail "status $status (not $want) for: $* -- $(head -c 300 "$tmp/err")"
}
says() { grep -qF -- "$1" "$tmp/err" || fail "stderr lacks \"$1\": $(head -c 300 "$tmp/err")"; }
# No ESC, BEL, other C0 control or DEL in a file (line feeds end the lines).
no_controls() {
  ! LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$1" || fail "control bytes in $2: $(od -c "$1" | head -5)"
}

"$gen" --catalog hip --lines 20000 --crlf --out "$tmp/hip.dat"
"$bin" scan "$tmp/hip.dat" -o "$tmp/hip.slx"

# A cell that sets the window title and the colour; the message shows it as text.
printf 'ra,dec,parallax,phot_g_mean_mag\n1,2,3,\033]0;owned\007\033[31mred\n' >"$tmp/esc.csv"
run 1 scan "$tmp/esc.csv" -o "$tmp/x.csv"
no_controls "$tmp/err" "the message of a cell with escapes"
says '"\x1b]0;owned\x07\x1b[31mred" is no number'

# Long bad fields: the message stays short, a value is cut and its size told.
for size in 1000000 10485760; do
  { echo 'ra,dec,parallax,phot_g_mean_mag'; printf '1,2,3,'; head -c "$size" /dev/zero | tr '\0' 'x'; echo; } >"$tmp/big.csv"
  run 1 scan "$tmp/big.csv" -o "$tmp/x.csv"
  (( $(wc -c <"$tmp/err") < 400 )) || fail "a message of $(wc -c <"$tmp/err") bytes for a $size-byte field"
done
{ echo 'ra,dec,parallax,phot_g_mean_mag'; printf '1,2,3,'; head -c 1000000 /dev/zero | tr '\0' 'x'; echo; } >"$tmp/big.csv"
run 1 scan "$tmp/big.csv" -o "$tmp/x.csv"
says "\"$(printf 'x%.0s' {1..40})...\" (1000000 bytes) is no number"

# Names with escapes and bytes that are no UTF-8: in info's report and in the messages.
name=$(printf 'a\033[2Jb\001\377.slx')
cp "$tmp/hip.slx" "$tmp/$name"
run 0 info "$tmp/$name"
no_controls "$tmp/out" "info's report"
grep -qF 'a\x1b[2Jb\x01\xff.slx' "$tmp/out" || fail "info's file line: $(head -1 "$tmp/out")"
run 1 info "$tmp/missing-$name"
no_controls "$tmp/err" "the message about a missing file"
says 'missing-a\x1b[2Jb\x01\xff.slx: No such file or directory'
run 2 scan "$tmp/hip.dat" --mag $'\e[5m' -o "$tmp/x.csv"
no_controls "$tmp/err" "the message about an argument"
run 2 --drive $'Q\e[2J'  # the viewer's own command line
no_controls "$tmp/err" "the viewer's message about an argument"
says "'Q\x1b[2J'"

# Shorter than the 30-byte header: no star data file, nothing told about its values.
for size in 0 1 29; do
  head -c "$size" "$tmp/hip.slx" >"$tmp/short.slx"
  for tool in info export; do
    args=("$tool" "$tmp/short.slx")
    [[ $tool == export ]] && args+=(-o "$tmp/short.csv")
    run 1 "${args[@]}"
    says "short.slx: no star data file: $size bytes, fewer than its 30-byte header"
    [[ ! -s $tmp/out && ! -e $tmp/short.csv ]] || fail "$tool of a $size-byte file wrote something"
  done
done
head -c 30 "$tmp/hip.slx" >"$tmp/header.slx"
run 0 info "$tmp/header.slx"  # the header alone: a file of no stars

# Standard output that cannot be written: an error, not success.
if [[ -w /dev/full ]]; then
  for args in "--help" "--version" "scan --help" "info --help" "info $tmp/hip.slx"; do
    status=0
    # shellcheck disable=SC2086
    "$bin" $args >/dev/full 2>"$tmp/err" || status=$?
    [[ $status == 1 ]] || fail "status $status for $args > /dev/full"
    says "standard output: No space left on device"
  done
fi

# A file size limit: exit 1 with its own reason, not SIGXFSZ (153), and no file or temporary file
# left; an old file of that name is kept.
mkdir "$tmp/lim"
for out in x.csv x.vot x.fits x.slx; do
  for old in no yes; do
    [[ $old == yes ]] && echo old >"$tmp/lim/$out"
    status=0
    (ulimit -f 64; exec "$bin" export "$tmp/hip.slx" -o "$tmp/lim/$out") 2>"$tmp/err" || status=$?
    [[ $status == 1 ]] || fail "status $status for $out under ulimit -f"
    says "$out: file too large"
    if [[ $old == yes ]]; then
      [[ $(cat "$tmp/lim/$out") == old ]] || fail "the old $out was changed"
      rm "$tmp/lim/$out"
    fi
    left=$(ls -A "$tmp/lim")
    [[ -z $left ]] || fail "left behind under ulimit -f: $left"
  done
done
status=0
(ulimit -f 64; exec "$bin" scan "$tmp/hip.dat" -o "$tmp/lim/scan.fits") 2>"$tmp/err" || status=$?
[[ $status == 1 ]] || fail "status $status for scan under ulimit -f"
says "scan.fits: file too large"
echo "PASS"
