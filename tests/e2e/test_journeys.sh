#!/usr/bin/env bash
# A user's journeys end to end, with the views on the offscreen presenter so that every frame
# lands as a PNG file:
#  1. the typical use: HIPPARCOS from the demo drive, a field typed in, the 3-D view with "+" and
#     "-", a save, and "Konec" from the first menu answered Yes (a second save, then the clear);
#  2. after a restart: the saved file loaded and shown in 2-D, "Konec" answered No;
#  3. clearing and reading again, then "Konec" answered Cancel: the program goes on with the data
#     and the catalogue closed.
source "$(dirname "$0")/lib.sh"

demo=${SIDERALUX_DEMO_DIR:-$(dirname "$E2E_BINARY")/demo}
[[ -f $demo/CATS/hip_main.dat ]] || { echo "e2e: no demo catalogue in $demo" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-e2e-journeys.XXXXXX")
trap 'e2e_cleanup; rm -rf "$work"' EXIT
mkdir "$work/data" "$work/frames3d" "$work/frames2d"
cd "$work/data"  # the program saves into its current directory

# The screen shows the desktop again (after a view or a closed box).
wait_desktop() { e2e_wait_for "Alt-X Konec" 10; e2e_wait_for "Zobraz" 10; }

# Opens HIPPARCOS on the proposed drive D.
open_hipparcos() {
  e2e_keys M-k
  e2e_wait_for "Otevřít katalog"
  e2e_type o
  e2e_wait_for "Volba katalogu"
  e2e_expect "(•) HIPPARCOS"
  e2e_expect "Zdrojový disk   D"
  e2e_keys Enter
  e2e_wait_gone "Volba katalogu"
  e2e_expect_not "Soubor nelze"
}

# Data > save, under the name given.
save_as() {
  e2e_keys M-d
  e2e_wait_for "Ulož data z paměti na disk"
  e2e_type u
  e2e_wait_for "Uložit data z paměti do souboru"
  e2e_type "$1"
  e2e_keys Enter
  e2e_wait_gone "Uložit data z paměti do souboru"
}

# "Konec" from the first menu: the offer to save comes up.
choose_konec() {
  e2e_keys M-Space
  e2e_wait_for "O programu"
  e2e_type k
  e2e_wait_for "Chcete uložit data z paměti?"
  e2e_expect "Confirm"
}

# The field typed below, as the file's header must hold it: 0, 180, -45, 45 and 8 in Float48.
# -45 has the sign bit in its last byte.
header_hex="000000000000""880000000034""8600000000b4""860000000034""840000000000"

# --- 1. the typical use -----------------------------------------------------------------------------
e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= \
  --env SIDERALUX_GRAPHICS=offscreen --env SIDERALUX_FRAMES="$work/frames3d" -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"
open_hipparcos
e2e_read_catalog 0 180 -45 45 8
stars=$(e2e_found_count)
[[ $stars =~ ^[0-9]+$ && $stars -gt 0 ]] || e2e_fail "no count after the scan: '$stars'"
e2e_keys Enter
e2e_wait_gone "Data byla načtena"

e2e_keys M-z
e2e_wait_for "Zobrazit data 3-D"
e2e_type 3
e2e_wait_count "$work/frames3d" "frame-*.png" 1
e2e_keys +
e2e_wait_count "$work/frames3d" "frame-*.png" 2
e2e_keys -
e2e_wait_count "$work/frames3d" "frame-*.png" 3
e2e_keys Escape
wait_desktop
[[ $(e2e_count "$work/frames3d" "frame-*.png") -eq 3 ]] || e2e_fail "more than three frames"
f=("$work/frames3d"/frame-*.png)
file "${f[0]}" | grep -q "PNG image data, 640 x 480" || e2e_fail "frame: $(file "${f[0]}")"
! cmp -s "${f[0]}" "${f[1]}" || e2e_fail "\"+\" did not change the picture"
cmp -s "${f[0]}" "${f[2]}" || e2e_fail "\"+\" then \"-\" did not give the first picture back"
# Beside each frame the view's panel: where it looks, the stars drawn, the depth of that frame.
for n in 1 2 3; do
  panel=$work/frames3d/frame-000$n.txt
  grep -qx "Zorné pole" "$panel" || e2e_fail "no field in $panel: $(cat "$panel")"
  [[ $(sed -n '/^hvězd$/{n;p;}' "$panel") == "$stars" ]] || e2e_fail "stars drawn in $panel: $(cat "$panel")"
done
grep -qx "×1.500" "$work/frames3d/frame-0002.txt" || e2e_fail "depth after \"+\": $(cat "$work/frames3d/frame-0002.txt")"
grep -qx "×1.000" "$work/frames3d/frame-0003.txt" || e2e_fail "depth after \"-\": $(cat "$work/frames3d/frame-0003.txt")"

save_as SKY.SLX
e2e_wait_size "$work/data/SKY.SLX" $((30 + 280 * stars))
[[ $(head -c 30 "$work/data/SKY.SLX" | od -An -tx1 | tr -d ' \n') == "$header_hex" ]] ||
  e2e_fail "header of SKY.SLX: $(head -c 30 "$work/data/SKY.SLX" | od -An -tx1)"

choose_konec
e2e_type y  # Yes: save first
e2e_wait_for "Uložit data z paměti do souboru"
e2e_expect "Jméno souboru  *.SLX"  # proposed again, nothing remembered
e2e_type EXIT.SLX
e2e_keys Enter
e2e_wait_for "Chcete opravdu vymazat data z"
e2e_type y
e2e_expect_exit 0 "Konec"
e2e_expect_terminal_restored
cmp -s "$work/data/SKY.SLX" "$work/data/EXIT.SLX" || e2e_fail "EXIT.SLX differs from SKY.SLX"

# --- 2. after a restart: load the file, the 2-D view, Konec answered No ---------------------------
e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= \
  --env SIDERALUX_GRAPHICS=offscreen --env SIDERALUX_FRAMES="$work/frames2d" -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"
e2e_keys M-d
e2e_wait_for "Načíst data z disku do paměti"
e2e_type n
e2e_wait_for "Otevři soubor"
e2e_expect "SKY.SLX"
e2e_expect "EXIT.SLX"
e2e_type SKY.SLX
e2e_keys Enter
e2e_wait_for "Data byla načtena, nalezeno"
[[ $(e2e_found_count) == "$stars" ]] || e2e_fail "loaded $(e2e_found_count) stars, saved $stars"
e2e_keys Enter
e2e_wait_gone "Data byla načtena"

e2e_keys M-z
e2e_wait_for "Zobrazit data 2-D"
e2e_type 2
e2e_wait_count "$work/frames2d" "frame-*.png" 1
e2e_keys Space  # any key ends the map
wait_desktop
[[ $(e2e_count "$work/frames2d" "frame-*.png") -eq 1 ]] || e2e_fail "the map drew more than once"
f2=("$work/frames2d"/frame-*.png)
! cmp -s "${f2[0]}" "${f[0]}" || e2e_fail "the map looks like the anaglyph"

# Left leaves the map with its scan code pending: the next map takes it as its key and closes at
# once (ReadKey gives the pending scan code without waiting), but its picture is shown (saved)
# all the same.
for frames in 2 3; do
  e2e_keys M-z
  e2e_wait_for "Zobrazit data 2-D"
  e2e_type 2
  e2e_wait_count "$work/frames2d" "frame-*.png" "$frames"
  [[ $frames -eq 2 ]] && e2e_keys Left
  wait_desktop
done
sleep 0.3
[[ $(e2e_count "$work/frames2d" "frame-*.png") -eq 3 ]] || e2e_fail "not one frame per map"
f2=("$work/frames2d"/frame-*.png)
cmp -s "${f2[0]}" "${f2[2]}" || e2e_fail "the map closed by the pending key shows another picture"

before=$(ls -l --time-style=+%s.%N "$work/data")
choose_konec
e2e_type n  # No: nothing saved, the clear is asked
e2e_wait_for "Chcete opravdu vymazat data z"
e2e_type n  # and the program ends whatever the answer
e2e_expect_exit 0 "Konec answered No"
e2e_expect_terminal_restored
[[ $(ls -l --time-style=+%s.%N "$work/data") == "$before" ]] || e2e_fail "No wrote something"

# --- 3. clearing and reading again; Konec answered Cancel -----------------------------------------
e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"
open_hipparcos
e2e_read_catalog
first=$(e2e_found_count)
e2e_keys Enter
e2e_wait_gone "Data byla načtena"
[[ $first -gt $stars ]] || e2e_fail "the whole sky ($first) has no more stars than a part ($stars)"

e2e_keys M-d
e2e_wait_for "Vymazat data z paměti"
e2e_type v
e2e_wait_for "Chcete opravdu vymazat data z"
e2e_type y
e2e_wait_gone "Chcete opravdu"
e2e_read_catalog  # the read is offered again, and starts from the first line
[[ $(e2e_found_count) == "$first" ]] || e2e_fail "second read found $(e2e_found_count), first $first"
e2e_keys Enter
e2e_wait_gone "Data byla načtena"

choose_konec
e2e_keys Escape  # Cancel: the program goes on
e2e_wait_gone "Chcete uložit data z paměti?"
sleep 0.3
e2e_expect "Alt-X Konec"
[[ ! -s $E2E_DIR/status ]] || e2e_fail "the program ended after Cancel"
# The data are still loaded: they can be saved.
save_as KEPT.SLX
e2e_wait_size "$work/data/KEPT.SLX" $((30 + 280 * first))
# The catalogue was closed: once the data are cleared, opening one is offered again.
e2e_keys M-d
e2e_wait_for "Vymazat data z paměti"
e2e_type v
e2e_wait_for "Chcete opravdu vymazat data z"
e2e_type y
e2e_wait_gone "Chcete opravdu"
e2e_keys M-k
e2e_wait_for "Otevřít katalog"
e2e_type o
e2e_wait_for "Volba katalogu"
e2e_keys Escape
e2e_wait_gone "Volba katalogu"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X"
e2e_expect_terminal_restored

echo "e2e journeys: ok ($stars stars in the field, $first in the whole sky)"
