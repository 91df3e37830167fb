#!/usr/bin/env bash
# The sky views end to end on the blocks presenter (sextants): the demo HIPPARCOS catalogue read with the
# default field, the flat map in white, the anaglyph in red and green, "+" changing the depth and
# "-" bringing the first picture back, Esc returning to a desktop repainted exactly as it was; a
# termination signal while a view is open still ends the program with the terminal restored; and
# with no graphics to be had, an error box and the desktop back with the data still loaded.
source "$(dirname "$0")/lib.sh"

demo=${SIDERALUX_DEMO_DIR:-$(dirname "$E2E_BINARY")/demo}
[[ -f $demo/CATS/hip_main.dat ]] || { echo "e2e: no demo catalogue in $demo" >&2; exit 1; }

# The screen with its colours (24-bit ones come back as 38;2;R;G;B and 48;2;R;G;B).
screen_colours() { _tmux capture-pane -p -e -t "$E2E_SESSION"; }

red='2;170;0;0m'
green='2;0;170;0m'
white='2;255;255;255m'

# stable_screen: the screen with its colours once it has stopped changing (a frame may reach the
# terminal in several writes).
stable_screen() {
  local shot next tries=0
  shot=$(screen_colours)
  while true; do
    sleep 0.15
    next=$(screen_colours)
    [[ $next == "$shot" ]] && break
    shot=$next
    tries=$((tries + 1))
    [[ $tries -ge 50 ]] && e2e_fail "the screen does not settle"
  done
  printf '%s\n' "$shot"
}

# wait_picture: waits until the screen is a picture (no desktop, no status line, the view's
# text written) and prints it.
wait_picture() {
  local waited=0 shot
  while true; do
    shot=$(screen_colours)
    if ! grep -qF "Alt-X Konec" <<<"$shot" && grep -qE "Esc = konec|Pro pokracovani" <<<"$shot"; then
      stable_screen
      return
    fi
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 100 ]] && e2e_fail "no picture came"
  done
}

# wait_changed BEFORE: waits until the screen differs from BEFORE, then prints it.
wait_changed() {
  local before=$1 waited=0
  while [[ $(screen_colours) == "$before" ]]; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 100 ]] && e2e_fail "the screen did not change"
  done
  stable_screen
}

# cell_fg ROW COL: the foreground colour (R;G;B, empty for the default) in force at cell COL of
# screen row ROW (0-based), read from the screen with its colours.
cell_fg() {
  local LC_ALL=C.UTF-8
  local line fg="" i=0 col=0 seq
  line=$(screen_colours | sed -n "$(($1 + 1))p")
  while ((i < ${#line})); do
    if [[ ${line:i:1} == $'\e' ]]; then
      seq=${line:i+2}
      seq=${seq%%m*}
      local -a p
      IFS=';' read -r -a p <<<"$seq"
      local k=0
      while ((k < ${#p[@]})); do
        case ${p[k]:-0} in
          0 | 39) fg="" ;;
          38) fg="${p[k + 2]};${p[k + 3]};${p[k + 4]}"; k=$((k + 4)) ;;
          48) k=$((k + 4)) ;;
        esac
        k=$((k + 1))
      done
      i=$((i + ${#seq} + 3))
      continue
    fi
    if ((col == $2)); then
      echo "$fg"
      return
    fi
    col=$((col + 1))
    i=$((i + 1))
  done
}

# expect_text ROW COL TEXT RGB: TEXT on the screen as characters from cell (ROW, COL) on, every
# character of it (blanks included) in colour RGB.
expect_text() {
  local row=$1 col=$2 text=$3 rgb=$4 line k
  line=$(e2e_row "$row")
  [[ ${line:col:${#text}} == "$text" ]] ||
    e2e_fail "row $row from column $col is '${line:col:${#text}}', not '$text'"
  for ((k = 0; k < ${#text}; k++)); do
    [[ $(cell_fg "$row" $((col + k))) == "$rgb" ]] ||
      e2e_fail "cell $row,$((col + k)) of '$text' is not in $rgb but $(cell_fg "$row" $((col + k)))"
  done
}

start_with_data() {  # [GRAPHICS] [NAME=VALUE]...
  local graphics=${1:-blocks} extra=() e
  shift || true
  for e in "$@"; do extra+=(--env "$e"); done
  e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= \
    --env "SIDERALUX_GRAPHICS=$graphics" "${extra[@]+"${extra[@]}"}" -- --drive "D=$demo"
  e2e_wait_for "Alt-X Konec"
  e2e_scan_demo
}

start_with_data
desktop=$(stable_screen)

# --- the flat map: white stars, a red prompt; any key returns ---------------------------------------
e2e_keys M-z
e2e_wait_for "Zobrazit data 2-D"
e2e_type 2
map=$(wait_picture)
grep -qF -- "$white" <<<"$map" || e2e_fail "no white stars on the map"
grep -qF -- "$red" <<<"$map" || e2e_fail "no red prompt on the map"
grep -qF -- "$green" <<<"$map" && e2e_fail "green on the flat map"
# The prompt as text, red, in the picture's first cell (80x25: 67 columns from column 0, the panel
# beside them).
expect_text 0 0 "Pro pokracovani stiskni libovolnou klavesu..." "170;0;0"
LC_ALL=C.UTF-8 grep -qP '[\x{1FB00}-\x{1FB3B}]' <<<"$map" || e2e_fail "no sextants on the map"
e2e_type a
e2e_wait_for "Alt-X Konec"
[[ $(stable_screen) == "$desktop" ]] || e2e_fail "the desktop differs after the map"

# --- the anaglyph: red and green images, "+" and "-", Esc ------------------------------------------
e2e_keys M-z
e2e_wait_for "Zobrazit data 3-D"
e2e_type 3
first=$(wait_picture)
grep -qF -- "$red" <<<"$first" || e2e_fail "no red images"
grep -qF -- "$green" <<<"$first" || e2e_fail "no green images"
grep -qF -- "$white" <<<"$first" || e2e_fail "no white caption"
expect_text 0 0 "Esc = konec        +,- = upravit prostorovy vjem" "255;255;255"

e2e_type +
deeper=$(wait_changed "$first")
grep -qF -- "$green" <<<"$deeper" || e2e_fail "no green images after +"
expect_text 0 0 "Esc = konec        +,- = upravit prostorovy vjem" "255;255;255"

e2e_type -
back=$(wait_changed "$deeper")
[[ $back == "$first" ]] || e2e_fail "+ then - did not give the first picture back"

e2e_keys Escape
e2e_wait_for "Alt-X Konec"
[[ $(stable_screen) == "$desktop" ]] || e2e_fail "the desktop differs after the anaglyph"

# The menus answer again and the data are still there: both views are offered.
e2e_keys M-z
e2e_wait_for "Zobrazit data 3-D"
e2e_keys Escape
e2e_wait_gone "Zobrazit data 3-D"

e2e_keys M-x
e2e_expect_exit 0 "Alt-X"
e2e_expect_terminal_restored

# --- red-cyan glasses and half blocks: the green image in cyan, drawn with "▀" ------------------------
_tmux kill-session -t "$E2E_SESSION"
start_with_data blocks SIDERALUX_GLASSES=red-cyan SIDERALUX_BLOCKS=half
e2e_keys M-z
e2e_wait_for "Zobrazit data 3-D"
e2e_type 3
cyan_view=$(wait_picture)
grep -qF -- '2;0;170;170m' <<<"$cyan_view" || e2e_fail "no cyan images with red-cyan glasses"
grep -qF -- "$green" <<<"$cyan_view" && e2e_fail "green images with red-cyan glasses"
grep -qF -- "$red" <<<"$cyan_view" || e2e_fail "no red images with red-cyan glasses"
grep -qF "▀" <<<"$cyan_view" || e2e_fail "no half blocks with SIDERALUX_BLOCKS=half"
expect_text 0 0 "Esc = konec        +,- = upravit prostorovy vjem" "255;255;255"
e2e_keys Escape
e2e_wait_for "Alt-X Konec"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X"

# --- a larger terminal: the picture grows, keeping its shape; the caption at its first cell --------
_tmux kill-session -t "$E2E_SESSION"
e2e_start --size 160x40 --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= \
  --env SIDERALUX_GRAPHICS=blocks -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"
e2e_scan_demo
e2e_keys M-z
e2e_wait_for "Zobrazit data 3-D"
e2e_type 3
wait_picture >/dev/null
# 40 rows give 80 half rows, 107 columns of 4:3, from column 0 with the panel beside them.
expect_text 0 0 "Esc = konec        +,- = upravit prostorovy vjem" "255;255;255"
e2e_keys Escape
e2e_wait_for "Alt-X Konec"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X"

# --- the caption alone at 160x50, and after growing from 80x25 during the view: where a cell is
# narrower than a letter, nothing of the picture's own 8x8 caption shows after its characters ---
caption="Esc = konec        +,- = upravit prostorovy vjem"
expect_caption_alone() {  # the cells of row 0 after the caption, as far as its pixels reach
  local rest
  expect_text 0 0 "$caption" "255;255;255"
  rest=$(e2e_row 0 | cut -c$((${#caption} + 1))-100)
  [[ $rest =~ ^\ *$ ]] || e2e_fail "the caption runs on as '$rest'"
}
_tmux kill-session -t "$E2E_SESSION"
e2e_start --size 160x50 --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= \
  --env SIDERALUX_GRAPHICS=blocks -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"
e2e_scan_demo
e2e_keys M-z
e2e_wait_for "Zobrazit data 3-D"
e2e_type 3
wait_picture >/dev/null
expect_caption_alone
e2e_keys Escape
e2e_wait_for "Alt-X Konec"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X"
_tmux kill-session -t "$E2E_SESSION"
start_with_data
e2e_keys M-z
e2e_wait_for "Zobrazit data 3-D"
e2e_type 3
small=$(wait_picture)
e2e_resize 160 50
wait_changed "$small" >/dev/null
expect_caption_alone
e2e_keys Escape
e2e_wait_for "Alt-X Konec"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X"

# --- a termination signal while the anaglyph waits for a key ----------------------------------------
_tmux kill-session -t "$E2E_SESSION"
start_with_data
e2e_keys M-z
e2e_wait_for "Zobrazit data 3-D"
e2e_type 3
wait_picture >/dev/null
e2e_signal TERM
status=$(e2e_wait_exit 5)
[[ $status == 143 ]] || e2e_fail "exit status $status after SIGTERM in the view"
e2e_expect_terminal_restored

# --- no graphics to be had: an error box, and the desktop back with the data -----------------------
_tmux kill-session -t "$E2E_SESSION"
start_with_data none
desktop=$(stable_screen)
e2e_keys M-z
e2e_wait_for "Zobrazit data 3-D"
e2e_type 3
e2e_wait_for "Chyba grafiky"
e2e_expect "Error"
e2e_expect "SIDERALUX_GRAPHICS=none"
e2e_keys Enter
e2e_wait_gone "Chyba grafiky"
[[ $(stable_screen) == "$desktop" ]] || e2e_fail "the desktop differs after the error box"
e2e_keys M-z
e2e_wait_for "Zobrazit data 2-D"
e2e_type 2  # still offered: the data are loaded
e2e_wait_for "Chyba grafiky"
e2e_keys Enter
e2e_wait_gone "Chyba grafiky"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X"
e2e_expect_terminal_restored

echo "e2e display: ok"
