#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The viewer's window presenter on a virtual X server, end to end: the program runs in tmux with
# SIDERALUX_GRAPHICS=window, the 3-D and 2-D views open an X window, a screenshot taken through the
# X server (xwd) shows exactly the frame that the offscreen presenter saves for the same keys, each
# pixel as a whole block, keys typed into the window (xdotool) change the depth and close the view,
# and the desktop comes back in the terminal. Meanwhile the terminal shows one line that says where
# the view is; keys typed there act on the window's view just the same, and none of them is left
# for the desktop (an Alt-X there ends the map, not the program); a stop and continue draws the
# line again, and SIGTERM ends the program from a window view with the terminal restored. A window
# destroyed by another client ends its view as a key does; an X server that stops answering does
# not keep a hang-up from ending the program; the X server ending during a view ends it with an
# error box, and the program runs on with its data.
#   test_window_viewer.sh XWD_COMPARE
set -euo pipefail
compare=$1
here=$(dirname "$0")
for tool in xdotool xwd; do
  command -v "$tool" >/dev/null ||
    { echo "$tool is not installed (Debian xdotool, x11-apps): skipped" >&2; exit 77; }
done
# shellcheck source=xvfb.sh
source "$here/xvfb.sh"
# shellcheck source=../e2e/lib.sh
source "$here/../e2e/lib.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-window.XXXXXX")
trap 'e2e_cleanup; xvfb_stop; rm -rf "$work"' EXIT
xvfb_start

start() {  # start [--job-control] GRAPHICS [NAME=VALUE...]: the demo catalogues, stars read
  local jobs=() envs=() e
  if [[ $1 == --job-control ]]; then
    jobs=(--job-control)
    shift
  fi
  local graphics=$1
  shift
  for e in "$@"; do envs+=(--env "$e"); done
  e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= \
    --env "SIDERALUX_GRAPHICS=$graphics" "${jobs[@]}" "${envs[@]}" -- --demo
  e2e_wait_for "Alt-X Konec"
  e2e_scan_demo
}

view() {  # view 2|3: opens the view from the Zobraz menu
  e2e_keys M-z
  e2e_wait_for "Zobrazit data 3-D"
  e2e_type "$1"
}

# --- the reference: the offscreen presenter's frames for the same keys --------------------------------
frames=$work/frames
mkdir -p "$frames"
start offscreen "SIDERALUX_FRAMES=$frames"
view 3
e2e_wait_count "$frames" 'frame-*.png' 1
e2e_type +
e2e_wait_count "$frames" 'frame-*.png' 2
e2e_keys Escape
e2e_wait_for "Alt-X Konec"
view 2
e2e_wait_count "$frames" 'frame-*.png' 3
e2e_type a
e2e_wait_for "Alt-X Konec"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X after the offscreen views"
mapfile -t reference < <(ls "$frames"/frame-*.png)
[[ ${#reference[@]} -eq 3 ]] || e2e_fail "expected 3 offscreen frames, got: ${reference[*]}"

# --- the window -------------------------------------------------------------------------------------
window_of_program() { xdotool search --onlyvisible --pid "$(cat "$E2E_DIR/pid")" 2>/dev/null | head -1; }

wait_window() {  # prints the id of the program's visible window
  local id="" waited=0
  until id=$(window_of_program) && [[ -n $id ]]; do
    if e2e_screen | grep -qF "bez SDL2"; then
      echo "built without SDL2: skipped" >&2
      exit 77
    fi
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 100 ]] && e2e_fail "no window appeared on $DISPLAY"
  done
  echo "$id"
}

wait_window_gone() {
  local waited=0
  while [[ -n $(window_of_program) ]]; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 100 ]] && e2e_fail "the window did not close"
  done
  return 0
}

expect_shows() {  # expect_shows WINDOW FRAME.png: the screenshot equals the frame (within 10 s)
  local id=$1 frame=$2 waited=0 result=""
  while true; do
    if xwd -id "$id" -silent >"$work/shot.xwd" 2>"$work/xwd.err" &&
      result=$("$compare" "$work/shot.xwd" "$frame" 2>&1); then
      echo "$(basename "$frame"): $result"
      return 0
    fi
    sleep 0.2
    waited=$((waited + 1))
    if [[ $waited -ge 50 ]]; then
      e2e_fail "the window does not show $(basename "$frame"): $result $(cat "$work/xwd.err")"
    fi
  done
}

# A key that closes the view is sent as a press alone: the window is gone before a release could
# reach it.
close_with() { xdotool keydown --window "$1" "$2"; }

# The line the terminal shows while a view is in its window.
notice="Zobrazení je v samostatném okně"
expect_notice() {  # the line alone: the desktop is not under it
  e2e_wait_for "$notice"
  e2e_expect "Esc v okně nebo zde jej zavře"
  e2e_expect_not "Alt-X Konec"
}

window_title() { xdotool getwindowname "$1" 2>/dev/null; }
wait_title() {  # wait_title WINDOW TEXT: the window's title holds TEXT (within 5 s)
  local waited=0
  until [[ $(window_title "$1") == *"$2"* ]]; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 50 ]] && e2e_fail "the window's title is '$(window_title "$1")', not with '$2'"
  done
  return 0
}

start window "DISPLAY=$DISPLAY"
# The 3-D view: keys in the window and in the terminal alike.
view 3
id=$(wait_window)
expect_shows "$id" "${reference[0]}"
expect_notice
# The panel in the title: the field of view while the pointer is elsewhere, then a star under it;
# the picture stays.
xdotool mousemove 0 0
wait_title "$id" "Zorné pole"
# Rows of the field's band at either scale of the window (1 or 2).
for y in 400 700; do
  for x in $(seq 60 23 600); do
    xdotool mousemove --window "$id" "$x" "$y"
    sleep 0.1
    [[ $(window_title "$id") == *"HIP "* ]] && break 2
  done
done
wait_title "$id" "HIP "
expect_shows "$id" "${reference[0]}"
xdotool key --window "$id" plus
expect_shows "$id" "${reference[1]}"
e2e_type -  # typed in the terminal: back to the first depth
expect_shows "$id" "${reference[0]}"
e2e_type +
expect_shows "$id" "${reference[1]}"
close_with "$id" Escape
wait_window_gone
e2e_wait_for "Alt-X Konec"
e2e_expect_not "$notice"
view 3
id=$(wait_window)
expect_shows "$id" "${reference[0]}"
expect_notice
e2e_keys Escape  # in the terminal
wait_window_gone
e2e_wait_for "Alt-X Konec"
# The 2-D map: any key in the window ends it; so does an Alt-X typed in the terminal, which then
# is the map's and not the desktop's.
view 2
id=$(wait_window)
expect_shows "$id" "${reference[2]}"
close_with "$id" a
wait_window_gone
e2e_wait_for "Alt-X Konec"
view 2
id=$(wait_window)
expect_shows "$id" "${reference[2]}"
expect_notice
e2e_keys M-x
wait_window_gone
e2e_wait_for "Alt-X Konec"
sleep 0.5  # time for a replayed Alt-X to end the program
[[ ! -s $E2E_DIR/status ]] || e2e_fail "the program ended after an Alt-X typed during the map"
e2e_keys M-k  # the desktop still answers
e2e_wait_for "Otevřít katalog"
e2e_keys Escape
e2e_wait_gone "Otevřít katalog"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X after the window views"
e2e_expect_terminal_restored

# --- a stop and continue, and a termination request, during a window view ----------------------
start --job-control window "DISPLAY=$DISPLAY"
view 3
id=$(wait_window)
expect_shows "$id" "${reference[0]}"
expect_notice
e2e_signal TSTP
e2e_wait_stopped
e2e_wait_gone "$notice"  # the shell has the terminal
e2e_fg
expect_notice  # drawn again
e2e_type +  # and the terminal's keys still reach the view
expect_shows "$id" "${reference[1]}"
e2e_keys Escape
wait_window_gone
e2e_wait_for "Alt-X Konec"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X after a stop in a window view"
e2e_expect_terminal_restored

start window "DISPLAY=$DISPLAY"
view 2
id=$(wait_window)
expect_notice
e2e_signal TERM
e2e_expect_exit 143 "SIGTERM during a window view"
e2e_expect_terminal_restored

# --- the window closed by another client, and the X server ending, during a view ----------------
expect_no_x_error() {
  e2e_expect_not "X Error"
  e2e_expect_not "XIO"
  [[ ! -s $E2E_DIR/status ]] || e2e_fail "the program ended: $(cat "$E2E_DIR/status")"
}

start window "DISPLAY=$DISPLAY"
for v in 3 2; do  # destroyed from outside: as Esc in the 3-D view, as a key in the map
  view "$v"
  id=$(wait_window)
  expect_notice
  xdotool windowclose "$id"
  wait_window_gone
  e2e_wait_for "Alt-X Konec"
  sleep 0.5  # time for a late X error to end the program
  expect_no_x_error
  e2e_expect_not "Chyba grafiky"
done
view 3  # the stars are still there, in a new window
id=$(wait_window)
expect_shows "$id" "${reference[0]}"
close_with "$id" Escape
wait_window_gone
e2e_wait_for "Alt-X Konec"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X after windows closed from outside"
e2e_expect_terminal_restored

# An X server that stops answering (stopped here; a remote one out of reach) holds SDL's calls for
# ever: a hang-up still ends the program, the terminal restored.
start window "DISPLAY=$DISPLAY"
view 3
id=$(wait_window)
expect_notice
kill -STOP "$XVFB_PID"
e2e_signal HUP
status=$(e2e_wait_exit 30)
kill -CONT "$XVFB_PID"
[[ $status == 129 ]] || e2e_fail "exit status $status after SIGHUP with the X server stopped"
e2e_expect_terminal_restored

start window "DISPLAY=$DISPLAY"
view 3
id=$(wait_window)
expect_notice
xvfb_stop
e2e_wait_for "Chyba grafiky"
e2e_expect "spojení s displejem $DISPLAY"
expect_no_x_error
e2e_keys Enter
e2e_wait_for "Alt-X Konec"
e2e_expect_not "Chyba grafiky"
view 2  # the data are kept: the view is offered, and says why no window can open now
e2e_wait_for "Chyba grafiky"
e2e_expect "displej se dříve ztratil"
e2e_keys Enter
e2e_wait_gone "Chyba grafiky"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X after the display was lost"
e2e_expect_terminal_restored
echo "window viewer: ok"
