#!/usr/bin/env bash
# The star under the pointer, end to end on the cell presenter inside tmux: SGR mouse reports for
# a star's cell name that star in the panel beside the picture (its HIP number from the real
# excerpt where ../shared has it, else from the demo catalogue), at 80x25 and at 160x50; the
# pointer reports are on only while a view is open and are off again after the program ends, after
# a fatal signal (SIGQUIT) and after a termination request (SIGTERM) in a view. Which star a cell
# names is worked out here from the tools' own table of the same field, by the rule of the views:
# the disc under the cell's centre drawn last, else the nearest disc edge within half a cell.
source "$(dirname "$0")/lib.sh"

demo=${SIDERALUX_DEMO_DIR:-$(dirname "$E2E_BINARY")/demo}
shared=$(cd "$(dirname "$E2E_BINARY")/../.." && pwd)/shared/data
command -v python3 >/dev/null || { echo "e2e: python3 is not installed" >&2; exit 1; }

drive=$E2E_DIR/drive
mkdir -p "$drive/CATS"
if [[ -f $shared/hip_main_bright.dat.gz ]]; then
  ln -s "$shared/hip_main_bright.dat.gz" "$drive/CATS/hip_main.dat.gz"  # read in place
  catalog=$drive/CATS/hip_main.dat.gz
else
  [[ -f $demo/CATS/hip_main.dat ]] || { echo "e2e: no demo catalogue in $demo" >&2; exit 1; }
  ln -s "$demo/CATS/hip_main.dat" "$drive/CATS/hip_main.dat"
  catalog=$drive/CATS/hip_main.dat
fi
# The default field of the dialog, as the tools select it.
"$E2E_BINARY" scan "$catalog" --mag 10 -o "$E2E_DIR/stars.csv" >/dev/null ||
  e2e_fail "the tools could not scan $catalog"

# pointed PICTURE_COLS PICTURE_ROWS: "COL ROW HIP" for the stars that a cell of a picture of that
# many cells (at the top left) names; the first line is the one to use.
pointed() { python3 "$(dirname "$0")/pointed_star.py" "$E2E_DIR/stars.csv" "$@"; }

mouse_flag() { _tmux display -p -t "$E2E_SESSION" '#{mouse_any_flag}'; }

# journey SIZE PICTURE_COLS PICTURE_ROWS PANEL_COL: the map, a star pointed at, its panel.
journey() {
  local size=$1 pcols=$2 prows=$3 panel_col=$4 col row hip line
  e2e_start --size "$size" --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= \
    --env SIDERALUX_GRAPHICS=blocks -- --drive "D=$drive"
  e2e_wait_for "Alt-X Konec"
  e2e_scan_demo
  e2e_keys M-z
  e2e_wait_for "Zobrazit data 2-D"
  e2e_type 2
  e2e_wait_for "Zorné pole"
  e2e_wait_gone "Alt-X Konec"
  [[ $(mouse_flag) == 1 ]] || e2e_fail "no pointer reports asked for in the view"
  read -r col row hip < <(pointed "$pcols" "$prows" | sed -n 1p)
  [[ -n $hip ]] || e2e_fail "no star of the catalogue can be pointed at"
  _tmux send-keys -t "$E2E_SESSION" -l $'\e'"[<35;$((col + 1));$((row + 1))M"
  e2e_wait_for "HIP $hip"
  line=$(e2e_screen | grep -m1 "HIP $hip")
  [[ ${line:panel_col:4} == "HIP " ]] ||
    e2e_fail "the panel is not beside the picture from column $panel_col: '$line'"
  e2e_expect "Pro pokracovani"  # the picture and its prompt stay
  # The scale: right ascension labels in the row under the picture, declination beside it.
  [[ $(e2e_row "$prows") == *"'180"* ]] || e2e_fail "no RA scale under the picture: $(e2e_row "$prows")"
  e2e_screen | grep -qE '[+]30( |$)' || e2e_fail "no declination scale beside the picture"
  # Beside the picture nothing is named: the field of view again.
  _tmux send-keys -t "$E2E_SESSION" -l $'\e'"[<35;$((panel_col + 2));2M"
  e2e_wait_for "Zorné pole"
  e2e_expect_not "HIP $hip"
  # The pointer is no key: the map is still open; a key closes it.
  e2e_expect "Pro pokracovani"
  e2e_type a
  e2e_wait_for "Alt-X Konec"
  e2e_keys M-x
  e2e_expect_exit 0 "Alt-X"
  e2e_expect_terminal_restored
  [[ $(mouse_flag) == 0 ]] || e2e_fail "pointer reports left on after the program ended"
  _tmux kill-session -t "$E2E_SESSION"
}

# 80x25: 64x24 cells of 4:3 at the top left, the scale's row under them and its four columns
# beside them, the panel from column 68. 160x50: 131x49, the panel from column 135.
journey 80x25 64 24 68
journey 160x50 131 49 135

# --- a signal in a view: the reports are switched off on the way out --------------------------
# SIGQUIT ends the program from the restore path at once; SIGTERM is a request, the view leaves and
# the program ends after every destructor ran.
for sig in QUIT:131 TERM:143; do
  e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= \
    --env SIDERALUX_GRAPHICS=blocks -- --drive "D=$drive"
  e2e_wait_for "Alt-X Konec"
  e2e_scan_demo
  e2e_keys M-z
  e2e_wait_for "Zobrazit data 3-D"
  e2e_type 3
  e2e_wait_for "hloubka"
  [[ $(mouse_flag) == 1 ]] || e2e_fail "no pointer reports asked for in the anaglyph"
  e2e_signal "${sig%:*}"
  status=$(e2e_wait_exit 5)
  [[ $status == "${sig#*:}" ]] || e2e_fail "exit status $status after SIG${sig%:*} in the view"
  e2e_wait_for E2E-SHELL-BACK 5
  [[ $(mouse_flag) == 0 ]] || e2e_fail "pointer reports left on after SIG${sig%:*}"
  [[ $(_tmux display -p -t "$E2E_SESSION" '#{alternate_on}') == 0 ]] ||
    e2e_fail "the alternate screen is still on after SIG${sig%:*}"
  _tmux kill-session -t "$E2E_SESSION"
done

echo "e2e pointer: ok"
