#!/usr/bin/env bash
# The terminal around the program, end to end:
#  - resized during use: the desktop follows, an open dialog stays on it, a view comes back to
#    the new size;
#  - smaller than 80x25 from the start: dialogs and boxes are moved onto the screen, and the
#    program still works;
#  - a locale without UTF-8: every cell on the screen is ASCII, through dialogs, lists and boxes;
#  - SIGHUP and SIGTERM in a dialog and in both views (one drawn in the terminal itself): the
#    status 128 + signal, the terminal modes as before, the main screen back;
#  - file names holding escape sequences never act on the terminal (title, colours).
source "$(dirname "$0")/lib.sh"

demo=${SIDERALUX_DEMO_DIR:-$(dirname "$E2E_BINARY")/demo}
[[ -f $demo/CATS/hip_main.dat ]] || { echo "e2e: no demo catalogue in $demo" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-e2e-terminal.XXXXXX")
trap 'e2e_cleanup; rm -rf "$work"' EXIT
mkdir "$work/data" "$work/frames"
cd "$work/data"

utf8=(--env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES=)
tmux_info() { tmux -L "$E2E_SOCKET" display -p -t "$E2E_SESSION" "$1"; }
# The number of cells (characters) of row N.
row_width() { e2e_row "$1" | LC_ALL=C.UTF-8 wc -m | awk '{print $1 - 1}'; }
# Waits until the status line stands on row N: the program has taken the new size.
wait_status_row() {
  local waited=0
  until [[ $(e2e_row "$1") == " Alt-X Konec"* ]]; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 100 ]] && e2e_fail "no status line on row $1"
  done
  return 0
}

expect_restored_after() {  # WHAT STATUS [--resized]
  e2e_expect_exit "$2" "$1"
  e2e_expect_terminal_restored "${3:-}"
}

# --- resized during use --------------------------------------------------------------------------
e2e_start "${utf8[@]}" --env SIDERALUX_GRAPHICS=offscreen --env SIDERALUX_FRAMES="$work/frames" \
  -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"
e2e_keys M-k
e2e_wait_for "Otevřít katalog"
e2e_type o
e2e_wait_for "Volba katalogu"
e2e_resize 100 30
wait_status_row 29
[[ $(row_width 28) == 100 ]] || e2e_fail "desktop row 28 is $(row_width 28) wide"
e2e_expect "╔═[■]═══════════ Volba katalogu ═══════════════╗"
e2e_resize 60 20
wait_status_row 19
# The dialog no longer fitted where it stood: moved back onto the desktop, whole.
e2e_expect "╔═[■]═══════════ Volba katalogu ═══════════════╗"
e2e_expect "╚══════════════════════════════════════════════╝"
e2e_keys Enter  # and it still works
e2e_wait_gone "Volba katalogu"
e2e_keys M-k
e2e_wait_for "Číst data z katalogu"
e2e_type d
e2e_wait_for "Parametry zorného pole"
e2e_keys Enter
e2e_wait_for "Data byla načtena, nalezeno" 30
e2e_expect "╔═[■]════════ Information ═════════════╗"
e2e_keys Enter
e2e_wait_gone "Data byla načtena"
# Resized while the 3-D view has the screen: the text interface comes back at the new size.
e2e_keys M-z
e2e_wait_for "Zobrazit data 3-D"
e2e_type 3
e2e_wait_count "$work/frames" "frame-*.png" 1
e2e_resize 90 28
sleep 0.3
e2e_keys Escape
wait_status_row 27
[[ $(row_width 26) == 90 ]] || e2e_fail "desktop row 26 is $(row_width 26) wide after the view"
e2e_keys M-x
expect_restored_after Alt-X 0 --resized

# --- smaller than 80x25 from the start -----------------------------------------------------------
e2e_start --size 60x20 "${utf8[@]}" -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"
[[ $(e2e_row 0) == "  ≡  Data  Katalog  Zobraz"* ]] || e2e_fail "menu bar: $(e2e_row 0)"
[[ $(e2e_row 19) == " Alt-X Konec"* ]] || e2e_fail "status line: $(e2e_row 19)"
# Each dialog stands where it fits, both corners of its frame on the screen.
expect_whole() {  # TITLE
  local top
  top=$(e2e_screen | grep -F -- "$1")
  [[ $top == *"╔"*"╗"* ]] || e2e_fail "$1 does not fit: $top"
  e2e_screen | grep -q "╚.*╝" || e2e_fail "$1: no bottom frame on the screen"
}
e2e_keys M-k
e2e_wait_for "Otevřít katalog"
e2e_type o
e2e_wait_for "Volba katalogu"
expect_whole "Volba katalogu"
e2e_keys Enter
e2e_wait_gone "Volba katalogu"
e2e_keys M-k
e2e_wait_for "Číst data z katalogu"
e2e_type d
e2e_wait_for "Parametry zorného pole"
expect_whole "Parametry zorného pole"
e2e_expect "Limitní magnituda  10"
e2e_keys Enter
e2e_wait_for "Data byla načtena, nalezeno" 30
expect_whole "Information"
e2e_keys Enter
e2e_wait_gone "Data byla načtena"
e2e_keys M-d
e2e_wait_for "Ulož data z paměti na disk"
e2e_type u
e2e_wait_for "Uložit data z paměti do souboru"
expect_whole "Uložit data z paměti do souboru"
e2e_keys Escape
e2e_wait_gone "Uložit data z paměti do souboru"
# A terminal far too small for anything: the program carries on and ends normally.
e2e_resize 24 6
sleep 0.3
e2e_keys M-d
sleep 0.3
e2e_keys Escape Escape
e2e_resize 30 10
e2e_wait_for "Alt-X Konec"
e2e_keys M-x
expect_restored_after Alt-X 0 --resized

# --- no UTF-8 in the locale: ASCII on every cell ---------------------------------------------------
expect_ascii() {
  if e2e_screen | LC_ALL=C grep -q '[^ -~]'; then
    e2e_fail "non-ASCII on the screen ($1): $(e2e_screen | LC_ALL=C grep -m1 '[^ -~]')"
  fi
}
touch "hvězdy.slx" $'esc\e[31m.slx'
e2e_start --env LANG=C --env LC_ALL=C --env SIDERALUX_DRIVES= --env SIDERALUX_GRAPHICS=blocks \
  -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"
expect_ascii "desktop"
e2e_keys M-k
e2e_wait_for "Otevrit katalog"
expect_ascii "menu"
e2e_type o
e2e_wait_for "Volba katalogu"
e2e_expect "(*) HIPPARCOS"
e2e_expect "Zvolte katalog, ktery chcete pouzivat"
e2e_expect "~~~~~~~~~~~"  # the buttons' shadow
expect_ascii "catalogue dialog"
e2e_keys Tab
e2e_type Q
e2e_keys Enter
e2e_wait_for "Soubor nelze otevrit:"
e2e_expect "+=[#]=========== Error ================+"
expect_ascii "error box"
e2e_keys Enter
e2e_wait_gone "Soubor nelze"
[[ -z $(e2e_row 12 | tr -d ' ') ]] || e2e_fail "the desktop shade is not blank: '$(e2e_row 12)'"
e2e_keys M-d
e2e_wait_for "Nacist data z disku do pameti"
e2e_type n
e2e_wait_for "Otevri soubor"
e2e_expect "hvezdy.slx"
e2e_expect "esc?[31m.slx"
expect_ascii "file dialog"
e2e_keys Escape
e2e_wait_gone "Otevri soubor"
scan_ascii() {
  e2e_keys M-k
  e2e_type o
  e2e_wait_for "Volba katalogu"
  e2e_keys Enter
  e2e_wait_gone "Volba katalogu"
  e2e_keys M-k
  e2e_type d
  e2e_wait_for "Parametry zorneho pole"
  expect_ascii "field-of-view dialog"
  e2e_keys Enter
  e2e_wait_for "Data byla nactena, nalezeno" 30
  expect_ascii "information box"
  e2e_keys Enter
  e2e_wait_gone "Data byla nactena"
}
scan_ascii
# The view drawn in the terminal keeps to ASCII too: coloured spaces instead of half blocks.
e2e_keys M-z
e2e_type 3
e2e_wait_gone "Alt-X Konec"
sleep 0.5
expect_ascii "3-D view"
tmux -L "$E2E_SOCKET" capture-pane -p -e -t "$E2E_SESSION" | grep -q '48;2;' ||
  e2e_fail "no coloured cells in the 3-D view"
e2e_keys Escape
e2e_wait_for "Alt-X Konec"
e2e_keys M-d
e2e_type u
e2e_wait_for "Ulozit data z pameti do souboru"
expect_ascii "save dialog"
e2e_keys Escape
e2e_wait_gone "Ulozit data"
e2e_keys M-x
expect_restored_after Alt-X 0
rm -f "hvězdy.slx" $'esc\e[31m.slx'

# --- signals -----------------------------------------------------------------------------------------
# SIGHUP while the save dialog is open: nothing is written.
e2e_start "${utf8[@]}" -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"
e2e_scan_demo
e2e_keys M-d
e2e_type u
e2e_wait_for "Uložit data z paměti do souboru"
e2e_type HUP.SLX
e2e_signal HUP
expect_restored_after SIGHUP 129
[[ -z $(ls -A "$work/data") ]] || e2e_fail "something was written: $(ls -A "$work/data")"

# In the views: the offscreen map waiting for its key, the anaglyph drawn in the terminal itself.
for run in "HUP 129 offscreen 2" "TERM 143 blocks 3"; do
  read -r sig code presenter view <<<"$run"
  rm -f "$work/frames"/*
  e2e_start "${utf8[@]}" --env SIDERALUX_GRAPHICS="$presenter" --env SIDERALUX_FRAMES="$work/frames" \
    -- --drive "D=$demo"
  e2e_wait_for "Alt-X Konec"
  e2e_scan_demo
  e2e_keys M-z
  e2e_wait_for "Zobrazit data $view-D"
  e2e_type "$view"
  if [[ $presenter == offscreen ]]; then
    e2e_wait_count "$work/frames" "frame-*.png" 1
  else
    e2e_wait_gone "Alt-X Konec"
    e2e_wait_for "Esc = konec"  # the picture drawn, its caption written as text
  fi
  sleep 0.3
  e2e_signal "$sig"
  expect_restored_after "SIG$sig in the $view-D view" "$code"
done

# --- escape sequences in file names do not reach the terminal ------------------------------------
touch $'\e]2;PWNED\a.slx' $'clear\e[2J\e[H.slx'
e2e_start "${utf8[@]}" -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"
title=$(tmux_info '#{pane_title}')
e2e_keys M-d
e2e_wait_for "Načíst data z disku do paměti"
e2e_type n
e2e_wait_for "Otevři soubor"
e2e_expect "�]2;PWNED�.slx"
e2e_expect "clear�[2J�[H.slx"
e2e_keys Tab Down Down  # each name into the name line as well
sleep 0.3
e2e_expect "Otevři soubor"
[[ $(tmux_info '#{pane_title}') == "$title" ]] || e2e_fail "a file name set the title"
e2e_keys Escape
e2e_wait_gone "Otevři soubor"
e2e_keys M-x
expect_restored_after Alt-X 0

echo "e2e terminal: ok"
