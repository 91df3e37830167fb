#!/usr/bin/env bash
# Checks that gen_catalog writes lines in the exact shape of the distribution files.
#   check_catalog.sh GEN_CATALOG [SHARED_DATA_DIR]
# With SHARED_DATA_DIR (holding hip_main_bright.dat.gz and tyc_main_head.dat) the separator
# positions are also compared with those of a real line; without it that part is skipped.
set -euo pipefail

gen=${1:?usage: check_catalog.sh GEN_CATALOG [SHARED_DATA_DIR]}
data=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Line length and the positions of every `|`, as measured on the real files.
hip_length=450
hip_bars="2 15 17 29 41 47 49 51 64 77 79 87 96 105 112 119 126 133 140 146 152 158 164 170 176 182
188 194 200 204 210 217 224 230 237 243 245 252 258 260 265 270 272 274 282 289 295 299 301 307 313
321 323 325 327 338 340 343 346 348 350 352 355 359 367 373 379 384 386 388 390 397 408 419 430 435
448"
tyc_length=350
tyc_bars="2 15 17 29 41 47 49 51 64 77 79 87 96 105 112 119 126 133 140 146 152 158 164 170 176 182
188 194 200 204 210 217 224 230 237 243 245 252 258 260 262 267 269 273 279 285 291 293 295 297 299
302 309 316 327 338 349"

# Positions of `|` in the first line of a file, as one space-separated list. Reads to the end, so
# a producer in front of it never meets a closed pipe.
bar_positions() {
  awk 'NR == 1 { sub(/\r$/, ""); s = ""
        for (i = 1; i <= length($0); i++) if (substr($0, i, 1) == "|") s = s (s == "" ? "" : " ") i
        print s }'
}

# Shape: length, separators, line ends, and the formats of the fields the viewer reads.
check_shape() {  # file kind(H|T) length bars line_end(crlf|lf)
  local file=$1 kind=$2 length=$3 bars=$4 ending=$5
  awk -v kind="$kind" -v want_len="$length" -v bars="$bars" -v ending="$ending" '
    function blank(s) { return s ~ /^ *$/ }
    function bad(what) { if (errors++ < 10) printf "line %d: %s\n", NR, what; }
    BEGIN { n = split(bars, b, /[ \n]+/); for (i = 1; i <= n; i++) want[b[i]] = 1
            d = "[0-9]"; d2 = d d; d3 = d2 d; d8 = d2 d2 d2 d2 }
    {
      if (ending == "crlf") { if (!sub(/\r$/, "")) bad("no CR before LF") }
      else if ($0 ~ /\r/) bad("CR in an LF file")
      if (length($0) != want_len) bad("length " length($0))
      for (i = 1; i <= length($0); i++) {
        is_bar = substr($0, i, 1) == "|"
        if (is_bar != (i in want)) { bad("separator wrong at " i); break }
      }
      if (substr($0, 1, 1) != kind) bad("column 1 is not " kind)
      ra = substr($0, 52, 12); dec = substr($0, 65, 12)
      v = substr($0, 42, 5); vt = substr($0, 231, 6); plx = substr($0, 80, 7)
      if (!blank(ra) && (ra !~ ("^" d3 "\\." d8 "$") || ra + 0 >= 360)) bad("RA " ra)
      if (!blank(dec) && (dec !~ ("^[+-]" d2 "\\." d8 "$") || dec + 0 > 90 || dec + 0 < -90))
        bad("Dec " dec)
      if (blank(ra) != blank(dec)) bad("only one of RA and Dec blank")
      if (!blank(v) && v !~ ("^ *-?" d "?" d "\\." d2 "$")) bad("V " v)
      if (!blank(vt) && vt !~ ("^ *-?" d "?" d "\\." d3 "$")) bad("VT " vt)
      if (kind == "H" && !blank(plx) && plx !~ ("^ *-?" d "*" d "\\." d2 "$")) bad("Plx " plx)
      if (kind == "T" && !blank(plx) && plx !~ ("^ *-?" d "*" d "\\." d " $")) bad("Plx " plx)
      # hh mm ss.ss and +dd mm ss.s say the same as the degrees (to their rounding).
      hms = substr($0, 18, 11); dms = substr($0, 30, 11)
      if (hms !~ ("^" d2 " " d2 " " d2 "\\." d2 "$")) bad("RA hms " hms)
      if (dms !~ ("^[+-]" d2 " " d2 " " d2 "\\." d "$")) bad("Dec dms " dms)
      if (!blank(ra)) {
        h = 15 * (substr(hms, 1, 2) + substr(hms, 4, 2) / 60 + substr(hms, 7, 5) / 3600)
        diff = h - ra; if (diff < 0) diff = -diff; if (diff > 180) diff = 360 - diff
        if (diff > 0.00005) bad("RA " ra " against " hms)
        g = substr(dms, 2, 2) + substr(dms, 5, 2) / 60 + substr(dms, 8, 4) / 3600
        if (substr(dms, 1, 1) == "-") g = -g
        diff = g - dec; if (diff < 0) diff = -diff
        if (diff > 0.00002) bad("Dec " dec " against " dms)
      }
    }
    END { if (NR == 0) bad("no lines"); exit errors > 0 }' "$file" || fail "$file: shape"
}

# What the demo sky must offer: the default field of view (RA 0-360, Dec -90..90, limit 10)
# keeps a few thousand stars, some near stars give depth, and the blank cases occur.
check_demo_content() {  # file
  awk '
    function blank(s) { return s ~ /^ *$/ }
    { sub(/\r$/, "")
      ra = substr($0, 52, 12) + 0; dec = substr($0, 65, 12) + 0
      vt = substr($0, 231, 6); v = substr($0, 42, 5); plx = substr($0, 80, 6)
      m = blank(vt) ? v + 0 : vt + 0
      if (ra > 0 && ra < 360 && dec > -90 && dec < 90 && m < 10 && m != 0) kept++
      if (plx + 0 >= 30 && m < 6) near++
      if (plx + 0 < 0) negative++
      if (blank(vt) && !blank(v)) fallback++
      if (blank(plx)) no_plx++
      if (blank(substr($0, 52, 12))) no_ra++ }
    END { printf "  kept in the default field %d, near bright %d, negative parallax %d,", kept, near, negative
          printf " blank VT %d, blank parallax %d, blank RA %d\n", fallback, no_plx, no_ra
          exit !(kept >= 2000 && near >= 5 && negative >= 1 && fallback >= 1 && no_plx >= 1 && no_ra >= 1) }
  ' "$1" || fail "$1: demo content"
}

for kind in hip tyc; do
  if [[ $kind == hip ]]; then letter=H length=$hip_length bars=$hip_bars
  else letter=T length=$tyc_length bars=$tyc_bars; fi

  "$gen" --catalog "$kind" --demo --seed 3 --out "$work/$kind.dat"
  check_shape "$work/$kind.dat" "$letter" "$length" "$bars" crlf
  check_demo_content "$work/$kind.dat"

  # CR LF is the default; --lf writes the same lines without the CR; the seed decides the bytes.
  "$gen" --catalog "$kind" --demo --seed 3 --crlf > "$work/$kind.stdout"
  cmp -s "$work/$kind.dat" "$work/$kind.stdout" || fail "$kind: same seed, different bytes"
  "$gen" --catalog "$kind" --demo --seed 3 --lf --out "$work/$kind.lf"
  check_shape "$work/$kind.lf" "$letter" "$length" "$bars" lf
  tr -d '\r' < "$work/$kind.dat" | cmp -s - "$work/$kind.lf" || fail "$kind: --lf changes more than line ends"
  "$gen" --catalog "$kind" --demo --seed 4 | cmp -s - "$work/$kind.dat" && fail "$kind: seed ignored"
  lines=$("$gen" --catalog "$kind" --lines 123 | wc -l)
  [[ $lines -eq 123 ]] || fail "$kind: --lines 123 gave $lines lines"

  # The separators stand where a real line has them.
  if [[ -n $data && -d $data ]]; then
    if [[ $kind == hip ]]; then real=$(gzip -dc "$data/hip_main_bright.dat.gz" | bar_positions)
    else real=$(bar_positions < "$data/tyc_main_head.dat"); fi
    ours=$(bar_positions < "$work/$kind.dat")
    [[ $real == "$ours" ]] || fail "$kind: separators differ from the real file: $ours / $real"
    [[ $real == "${bars//$'\n'/ }" ]] || fail "$kind: the table in this script differs from the real file"
  else
    echo "  $kind: no real sample here; comparison with the real file skipped"
  fi
  echo "  $kind: checked"
done

if "$gen" --catalog hip --demo --full > /dev/null 2>&1; then fail "two sizes accepted"; fi
if "$gen" --catalog xyz --demo > /dev/null 2>&1; then fail "unknown catalogue accepted"; fi

if ((failures > 0)); then
  echo "check_catalog: $failures failure(s)" >&2
  exit 1
fi
echo "check_catalog: all checks passed"
