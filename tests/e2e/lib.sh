#!/usr/bin/env bash
# Helpers for end-to-end journeys: the built binary runs in a detached tmux session of its own
# tmux server (80x25), keys go in with send-keys, the screen comes back with capture-pane.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_start [--env NAME=VALUE]... [-- ARGS...]   start the program (one session at a time)
#   e2e_wait_for TEXT [SECONDS]                     wait until TEXT is on the screen
#   e2e_wait_gone TEXT [SECONDS]                    wait until TEXT is no longer on the screen
#   e2e_keys KEY...                                 tmux send-keys (Escape, Enter, M-x, F10 ...)
#   e2e_type TEXT                                   literal text
#   e2e_click X Y                                   left click at column X, row Y (0-based, SGR)
#   e2e_screen                                      print the screen
#   e2e_row N                                       print row N (0-based)
#   e2e_expect TEXT / e2e_expect_not TEXT           check the screen now
#   e2e_wait_exit [SECONDS]                         wait for the program to end; prints status
#   e2e_signal SIGNAL                               send a signal to the program (by its pid)
#   e2e_expect_terminal_restored                    terminal modes as before, main screen back
#   e2e_fail MESSAGE                                fail, showing the screen
#
# SIDERALUX_BINARY names the program (ctest sets it). Each session writes into E2E_DIR: the exit
# status ("status"), the program's pid ("pid"), `stty -a` before and after ("stty.before",
# "stty.after").
set -euo pipefail

E2E_BINARY=${SIDERALUX_BINARY:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/sideralux}
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-e2e.XXXXXX")
E2E_SOCKET="sideralux-e2e-$$"
E2E_SESSION=""
E2E_COUNT=0

command -v tmux >/dev/null || { echo "e2e: tmux is not installed" >&2; exit 1; }
[[ -x $E2E_BINARY ]] || { echo "e2e: no program at $E2E_BINARY" >&2; exit 1; }

_tmux() { tmux -L "$E2E_SOCKET" "$@"; }

e2e_cleanup() {
  _tmux kill-server 2>/dev/null || true
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  e2e_screen >&2 || true
  echo "--------------" >&2
  exit 1
}

e2e_start() {
  local envs=() args=()
  while [[ $# -gt 0 ]]; do
    case $1 in
      --env) envs+=("$2"); shift 2 ;;
      --) shift; args=("$@"); break ;;
      *) args+=("$1"); shift ;;
    esac
  done
  E2E_COUNT=$((E2E_COUNT + 1))
  E2E_SESSION="s$E2E_COUNT"
  rm -f "$E2E_DIR/status" "$E2E_DIR/pid" "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"
  local quoted="" a
  for a in "${args[@]+"${args[@]}"}"; do quoted+=" $(printf '%q' "$a")"; done
  local envq="" e
  for e in "${envs[@]+"${envs[@]}"}"; do envq+=" $(printf '%q' "$e")"; done
  # The wrapper records the terminal modes around the run and the exit status, then stays so the
  # pane can be read after the program has gone.
  # The inner shell writes its pid and then becomes the program, so the pid is the program's.
  local run="echo \$\$ > '$E2E_DIR/pid'; exec env$envq $(printf '%q' "$E2E_BINARY")$quoted"
  local script="ulimit -c 0; stty -a > '$E2E_DIR/stty.before'; bash -c $(printf '%q' "$run");"
  script+=" echo \$? > '$E2E_DIR/status'; stty -a > '$E2E_DIR/stty.after'; echo E2E-SHELL-BACK;"
  script+=" sleep 3600"
  _tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 "bash -c $(printf '%q' "$script")"
}

e2e_screen() { _tmux capture-pane -p -t "$E2E_SESSION"; }
e2e_row() { e2e_screen | sed -n "$(($1 + 1))p"; }
e2e_keys() { _tmux send-keys -t "$E2E_SESSION" "$@"; }
e2e_type() { _tmux send-keys -t "$E2E_SESSION" -l "$1"; }
e2e_click() {  # SGR mouse press and release
  local x=$(($1 + 1)) y=$(($2 + 1))
  _tmux send-keys -t "$E2E_SESSION" -l $'\e'"[<0;${x};${y}M"$'\e'"[<0;${x};${y}m"
}

e2e_wait_for() {
  local text=$1 limit=${2:-10} waited=0
  until e2e_screen | grep -qF -- "$text"; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge $((limit * 10)) ]] && e2e_fail "timed out waiting for: $text"
  done
  return 0
}

e2e_wait_gone() {
  local text=$1 limit=${2:-10} waited=0
  while e2e_screen | grep -qF -- "$text"; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge $((limit * 10)) ]] && e2e_fail "timed out waiting for this to go: $text"
  done
  return 0
}

e2e_expect() { e2e_screen | grep -qF -- "$1" || e2e_fail "not on screen: $1"; }
e2e_expect_not() { ! e2e_screen | grep -qF -- "$1" || e2e_fail "unexpectedly on screen: $1"; }

e2e_wait_exit() {
  local limit=${1:-10} waited=0
  until [[ -s $E2E_DIR/status ]]; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge $((limit * 10)) ]] && e2e_fail "the program did not end"
  done
  cat "$E2E_DIR/status"
}

e2e_signal() {
  local waited=0
  until [[ -s $E2E_DIR/pid ]]; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 50 ]] && e2e_fail "no pid recorded"
  done
  kill -s "$1" "$(cat "$E2E_DIR/pid")"
}

e2e_expect_terminal_restored() {
  e2e_wait_for E2E-SHELL-BACK 5
  diff "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" >&2 ||
    e2e_fail "terminal modes differ after the program ended"
  # The program ran on the alternate screen; the shell's screen must be back.
  e2e_expect_not "Konec"
  e2e_expect_not "░░░"
}
