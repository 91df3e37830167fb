#!/usr/bin/env bash
# Signals from another shell, end to end:
#  - every signal whose default ends the process (QUIT, USR1, USR2, ALRM, PIPE) on the desktop,
#    in a dialog and in the 3-D view drawn in the terminal: the usual status 128 + signal, and a
#    clean shell (main screen, mouse off, cursor shown, autowrap on, the modes as before);
#  - SIGTSTP hands back a clean shell, SIGCONT takes the terminal again and repaints what was on
#    it: the desktop, or the 3-D view (not the desktop under it);
#  - a terminal type that cannot put the cursor anywhere (dumb) is refused like an unknown one.
source "$(dirname "$0")/lib.sh"

demo=${SIDERALUX_DEMO_DIR:-$(dirname "$E2E_BINARY")/demo}
[[ -f $demo/CATS/hip_main.dat ]] || { echo "e2e: no demo catalogue in $demo" >&2; exit 1; }
utf8=(--env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES=)

flag() { tmux -L "$E2E_SOCKET" display -p -t "$E2E_SESSION" "#{$1}"; }
# The shell's state while the program is stopped or gone: main screen, mouse reports off, cursor
# shown, autowrap on, and the terminal modes the shell had before the program.
expect_clean_shell() {  # WHAT
  local waited=0
  until [[ $(flag alternate_on) == 0 ]]; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 50 ]] && e2e_fail "$1: the alternate screen is still on"
  done
  [[ $(flag mouse_any_flag) == 0 ]] || e2e_fail "$1: mouse reporting is still on"
  [[ $(flag cursor_flag) == 1 ]] || e2e_fail "$1: the cursor is hidden"
  [[ $(flag wrap_flag) == 1 ]] || e2e_fail "$1: autowrap is off"
  diff "$E2E_DIR/stty.before" <(stty -a -F "$(flag pane_tty)") >&2 ||
    e2e_fail "$1: terminal modes differ from the shell's"
  e2e_expect_not "Konec"
  e2e_expect_not "▀"
}
signal_number() { kill -l "$1"; }
# The view in half blocks: "▀▀▀" then marks the picture.
start_desktop() {  # [--job-control]
  e2e_start "${utf8[@]}" --env SIDERALUX_GRAPHICS=blocks --env SIDERALUX_BLOCKS=half "$@" \
    -- --drive "D=$demo"
  e2e_wait_for "Alt-X Konec"
}
enter_3d_view() {
  e2e_scan_demo
  e2e_keys M-z
  e2e_wait_for "Zobrazit data 3-D"
  e2e_type 3
  e2e_wait_gone "Alt-X Konec"
  e2e_wait_for "▀▀▀"  # the half blocks of the picture
}

# --- signals that end the program ----------------------------------------------------------------
for sig in QUIT USR1 USR2 ALRM PIPE; do
  start_desktop
  e2e_signal "$sig"
  e2e_expect_exit $((128 + $(signal_number "$sig"))) "SIG$sig on the desktop"
  e2e_wait_for E2E-SHELL-BACK 5
  expect_clean_shell "SIG$sig on the desktop"
done

start_desktop
e2e_keys M-k
e2e_wait_for "Otevřít katalog"
e2e_type o
e2e_wait_for "Volba katalogu"
e2e_signal USR1
e2e_expect_exit 138 "SIGUSR1 in a dialog"
e2e_wait_for E2E-SHELL-BACK 5
expect_clean_shell "SIGUSR1 in a dialog"

start_desktop
enter_3d_view
e2e_signal QUIT
e2e_expect_exit 131 "SIGQUIT in the 3-D view"
e2e_wait_for E2E-SHELL-BACK 5
expect_clean_shell "SIGQUIT in the 3-D view"

# --- stop and continue ---------------------------------------------------------------------------
# A stop signal stops only a process group with a shell that can continue it, so the program
# runs as a job of a shell with job control, and `fg` continues it.
start_desktop --job-control
e2e_signal TSTP
e2e_wait_stopped
expect_clean_shell "stopped on the desktop"
e2e_fg
e2e_wait_for "Alt-X Konec"
[[ $(flag alternate_on) == 1 && $(flag mouse_any_flag) == 1 ]] ||
  e2e_fail "the desktop did not take the terminal again"
e2e_keys M-k  # and it still answers
e2e_wait_for "Otevřít katalog"
e2e_keys Escape
e2e_wait_gone "Otevřít katalog"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X after a stop"
e2e_expect_terminal_restored

start_desktop --job-control
enter_3d_view
e2e_signal TSTP
e2e_wait_stopped
expect_clean_shell "stopped in the 3-D view"
e2e_fg
e2e_wait_for "▀▀▀"  # the view is drawn again ...
e2e_expect_not "Alt-X Konec"  # ... and not the desktop under it
[[ $(flag alternate_on) == 1 ]] || e2e_fail "the view did not take the terminal again"
e2e_type +  # the next picture takes the view's place, as before the stop
sleep 0.5
e2e_expect "▀▀▀"
e2e_expect_not "Alt-X Konec"
e2e_keys Escape
e2e_wait_for "Alt-X Konec"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X after a stop in the 3-D view"
e2e_expect_terminal_restored

# --- terminal types that cannot be used ----------------------------------------------------------
for term in dumb no-such-terminal; do
  e2e_start "${utf8[@]}" --env TERM="$term" -- --drive "D=$demo"
  e2e_expect_exit 1 "TERM=$term"
  e2e_wait_for E2E-SHELL-BACK 5
  e2e_expect "sideralux: cannot use the terminal type '$term'"
  e2e_expect_terminal_restored
done

echo "e2e signals: ok"
