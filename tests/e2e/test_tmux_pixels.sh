#!/usr/bin/env bash
# Pixels through tmux. The viewer runs in a pane of the test's own tmux server, whose one client
# runs on outer_terminal.py: a stand-in for the terminal outside tmux that answers the kitty or
# sixel query (or stays silent) and records every byte that reaches it. tmux is the real one, so
# its allow-passthrough option, its unwrapping of the passthrough and its handing the answers
# back to the pane are tested as they are; what a real kitty or sixel terminal then draws is not.
# - passthrough off: auto gives the cell presenter at once, and nothing reaches the outside;
# - passthrough on, kitty outside: the flat map's PNG reaches it byte for byte, placed at the
#   pane's cell there (the status line on top moves it one row down; the panel beside it moves it to
#   the left edge), deleted on leaving; a star's cell pointed at is named in the panel's cells;
# - passthrough on, sixel outside: the sixel picture reaching it is the frame pixel for pixel, and
#   a star's cell pointed at is named in the panel's cells;
# - passthrough on, the outside silent: the cell presenter after the query's short wait, and a
#   forced kitty says why it cannot start.
source "$(dirname "$0")/lib.sh"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
demo=${SIDERALUX_DEMO_DIR:-$(dirname "$E2E_BINARY")/demo}
[[ -f $demo/CATS/hip_main.dat ]] || { echo "e2e: no demo catalogue in $demo" >&2; exit 1; }
command -v python3 >/dev/null || { echo "e2e: python3 is not installed" >&2; exit 1; }

outer_pid=""
stop_outer() {
  [[ -n $outer_pid ]] || return 0
  kill "$outer_pid" 2>/dev/null || true
  wait "$outer_pid" 2>/dev/null || true
  outer_pid=""
}
trap 'stop_outer; e2e_cleanup' EXIT

start_viewer() {  # [NAME=VALUE]...
  local extra=() e
  for e in "$@"; do extra+=(--env "$e"); done
  e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= \
    "${extra[@]+"${extra[@]}"}" -- --drive "D=$demo"
}

# The outside terminal attached as the session's client: ANSWER (kitty, sixel, silent), LOG.
attach_outer() {
  python3 "$here/outer_terminal.py" --log "$2" --answer "$1" --size 80x26 --pixels 800x520 -- \
    tmux -L "$E2E_SOCKET" attach -t "$E2E_SESSION" &
  outer_pid=$!
  local waited=0
  until [[ -n $(_tmux list-clients -t "$E2E_SESSION" 2>/dev/null) ]]; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 50 ]] && e2e_fail "the outer terminal did not attach"
  done
  e2e_wait_for "Alt-X Konec"
}

open_map() {
  e2e_keys M-z
  e2e_wait_for "Zobrazit data 2-D"
  e2e_type 2
}

close_map() {
  e2e_type a
  e2e_wait_for "Alt-X Konec"
}

# Waits until FILE holds TEXT (grep -F on bytes).
wait_in_file() {
  local waited=0
  until grep -qaF -- "$2" "$1" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 50 ]] && e2e_fail "the outer terminal never got: $(printf '%q' "$2")"
  done
  return 0
}

# The cell the KIND (kitty, sixel) picture in LOG was placed at, once it has all come and is FRAME;
# fails with the reason after five seconds.
picture_cell() {
  local kind=$1 log=$2 waited=0 cell
  until cell=$(python3 "$here/outer_pictures.py" "$kind" "$log" "$frame" 2>&1); do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 50 ]] && e2e_fail "$kind picture: $cell"
  done
  echo "$cell"
}

kitty_picture=$'\e_Ga=t,'
kitty_query='a=q,t=d'

# The stars of the demo's default field as the tools read them, to tell which star a cell names.
stars=$E2E_DIR/stars.csv
"$E2E_BINARY" scan "$demo/CATS/hip_main.dat" --mag 10 -o "$stars" >/dev/null ||
  e2e_fail "the tools could not scan the demo catalogue"

# point_at_star PICTURE_COLS PICTURE_ROWS PANEL_COL: an SGR motion report for the cell of a star
# of the picture (at the pane's top left) names that star in the panel, text cells of the pane
# from PANEL_COL beside the picture.
point_at_star() {
  local col row hip line
  read -r col row hip < <(python3 "$here/pointed_star.py" "$stars" "$1" "$2" | sed -n 1p)
  [[ -n $hip ]] || e2e_fail "no star of the demo catalogue can be pointed at"
  _tmux send-keys -t "$E2E_SESSION" -l $'\e'"[<35;$((col + 1));$((row + 1))M"
  e2e_wait_for "HIP $hip"
  line=$(e2e_screen | grep -m1 "HIP $hip")
  [[ ${line:$3:4} == "HIP " ]] || e2e_fail "the panel is not beside the picture from column $3: '$line'"
}
kitty_query='a=q,t=d'

# --- the frame to compare with: the flat map by the offscreen presenter --------------------------
frames=$E2E_DIR/frames
start_viewer SIDERALUX_GRAPHICS=offscreen "SIDERALUX_FRAMES=$frames"
e2e_wait_for "Alt-X Konec"
e2e_scan_demo
open_map
e2e_wait_count "$frames" "frame-*.png" 1
close_map
frame=$frames/frame-0001.png
_tmux kill-session -t "$E2E_SESSION"

# --- passthrough off: the cells at once, nothing outside ----------------------------------------
start_viewer
_tmux set -g allow-passthrough off
_tmux set -g status-position top
log=$E2E_DIR/outer-kitty.log
attach_outer kitty "$log"
e2e_scan_demo
open_map
# The query's own wait is half a second: a view that waited on the outside would still come,
# so the proof is that nothing was sent out and the cells came.
e2e_wait_for "Pro pokracovani stiskni libovolnou klavesu..." 5
e2e_screen | LC_ALL=C.UTF-8 grep -qP '[\x{1FB00}-\x{1FB3B}]' || e2e_fail "no sextants on the map"
grep -qaF -- "$kitty_query" "$log" && e2e_fail "the query reached the outside with passthrough off"
grep -qaF -- "$kitty_picture" "$log" && e2e_fail "a picture reached the outside with passthrough off"
close_map

# --- passthrough on, kitty outside: the PNG reaches it as it is, at the pane's place -------------
_tmux set -g allow-passthrough on
open_map
wait_in_file "$log" "$kitty_picture"
e2e_wait_gone "Alt-X Konec"
e2e_expect_not "Pro pokracovani"  # tmux keeps only a cleared pane; the picture is outside
cell=$(picture_cell kitty "$log")
# The 64x24-cell picture at the 80-column pane's left edge, the scale and the panel beside it, the
# pane under the status line.
[[ $cell == "2;1" ]] || e2e_fail "the kitty picture was placed at $cell, not 2;1"
point_at_star 64 24 68
count_deletes() { grep -aoF $'\e_Ga=d,d=I,i=1,q=2' "$log" | wc -l; }
deletes=$(count_deletes)
close_map
waited=0
until [[ $(count_deletes) -gt $deletes ]]; do
  sleep 0.1
  waited=$((waited + 1))
  [[ $waited -ge 50 ]] && e2e_fail "the kitty picture was not deleted on leaving the view"
done
e2e_keys M-x
e2e_expect_exit 0 "Alt-X"
e2e_expect_terminal_restored
stop_outer
_tmux kill-session -t "$E2E_SESSION"  # the last session: the server and its options go with it

# --- passthrough on, sixel outside: the frame pixel for pixel ------------------------------------
start_viewer
_tmux set -g allow-passthrough on
log=$E2E_DIR/outer-sixel.log
attach_outer sixel "$log"
e2e_scan_demo
open_map
wait_in_file "$log" $'\eP'
e2e_wait_gone "Alt-X Konec"
cell=$(picture_cell sixel "$log")
[[ $cell == "1;1" ]] || e2e_fail "the sixel picture was placed at $cell, not 1;1"
grep -qaF $'\ePtmux;' "$log" && e2e_fail "a passthrough reached the outside still wrapped"
# tmux tells the pane cells of 16x32 pixels, its default, as the pane is never resized after the
# outside attached (at its size from the start): the frame's own size covers 40x15 of them.
point_at_star 40 15 44
close_map
stop_outer
_tmux kill-session -t "$E2E_SESSION"

# --- passthrough on, the outside silent: the cells after the short wait, kitty refused -----------
start_viewer
_tmux set -g allow-passthrough on
log=$E2E_DIR/outer-silent.log
attach_outer silent "$log"
e2e_scan_demo
open_map
e2e_wait_for "Pro pokracovani stiskni libovolnou klavesu..." 5
grep -qaF -- "$kitty_query" "$log" || e2e_fail "the query did not reach the outside"
grep -qaF -- "$kitty_picture" "$log" && e2e_fail "a picture went to a terminal that did not answer"
close_map
e2e_keys M-x
e2e_expect_exit 0 "Alt-X"
stop_outer
_tmux kill-session -t "$E2E_SESSION"

start_viewer SIDERALUX_GRAPHICS=kitty
_tmux set -g allow-passthrough on
attach_outer silent "$log"
e2e_scan_demo
open_map
e2e_wait_for "allow-passthrough" 5
e2e_keys Enter
e2e_wait_for "Alt-X Konec"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X"
echo "e2e tmux pixels: ok"
