#!/usr/bin/env bash
# Helpers for end-to-end journeys: the built binary runs in a detached tmux session of its own
# tmux server (80x25), keys go in with send-keys, the screen comes back with capture-pane.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_start [--size WxH] [--env NAME=VALUE]... [--job-control] [--fsize BLOCKS]
#             [--ulimit-v KB] [-- ARGS...]
#                                                   start the program (one session at a time;
#                                                   80x25 unless --size says otherwise;
#                                                   --job-control: run it as a shell with job
#                                                   control runs a foreground job, see e2e_fg;
#                                                   --fsize: under ulimit -f BLOCKS;
#                                                   --ulimit-v: under ulimit -v KB)
#   e2e_wait_for TEXT [SECONDS]                     wait until TEXT is on the screen
#   e2e_wait_gone TEXT [SECONDS]                    wait until TEXT is no longer on the screen
#   e2e_keys KEY...                                 tmux send-keys (Escape, Enter, M-x, F10 ...)
#   e2e_type TEXT                                   literal text
#   e2e_click X Y                                   left click at column X, row Y (0-based, SGR)
#   e2e_screen                                      print the screen
#   e2e_row N                                       print row N (0-based)
#   e2e_expect TEXT / e2e_expect_not TEXT           check the screen now
#   e2e_wait_exit [SECONDS]                         wait for the program to end; prints status
#   e2e_expect_exit STATUS WHAT                     wait for the end; fail unless it is STATUS
#   e2e_signal SIGNAL                               send a signal to the program (by its pid)
#   e2e_wait_stopped                                wait until the job has stopped (--job-control)
#   e2e_fg                                          what `fg` does for the stopped job: the
#                                                   terminal given to it again, then SIGCONT
#   e2e_expect_terminal_restored [--resized]        terminal modes as before, main screen back
#                                                   (--resized: after the window was resized)
#   e2e_resize COLUMNS ROWS                         resize the terminal (the program gets SIGWINCH)
#   e2e_count DIR GLOB                              how many files in DIR match GLOB
#   e2e_wait_count DIR GLOB N [SECONDS]             wait until at least N files in DIR match GLOB
#   e2e_wait_size FILE BYTES [SECONDS]              wait until FILE exists with BYTES bytes
#   e2e_fail MESSAGE                                fail, showing the screen
#   e2e_open_catalog                                "Otevřít katalog" with the dialog's proposal
#   e2e_read_catalog [VALUE]...                     "Číst data z katalogu", the values typed into
#                                                   the field's lines first; the count box stays
#   e2e_scan_demo                                   both, then the count box closed
#   e2e_found_count                                 the star count of the box on the screen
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
  # A UTF-8 locale unless the test sets its own (a later --env wins): the journeys read Czech
  # texts and frames, whatever locale the caller has (a fresh machine may have none).
  local envs=(LANG=C.UTF-8 LC_ALL=) args=() size=80x25 jobs="" fsize="" vsize=""
  while [[ $# -gt 0 ]]; do
    case $1 in
      --size) size=$2; shift 2 ;;
      --ulimit-v) vsize=$2; shift 2 ;;  # the program's address-space limit, ulimit -v KB
      --job-control) jobs=1; shift ;;
      --env) envs+=("$2"); shift 2 ;;
      --fsize) fsize=$2; shift 2 ;;  # the program's file size limit, ulimit -f blocks
      --) shift; args=("$@"); break ;;
      *) args+=("$1"); shift ;;
    esac
  done
  E2E_COUNT=$((E2E_COUNT + 1))
  E2E_SESSION="s$E2E_COUNT"
  rm -f "$E2E_DIR/status" "$E2E_DIR/pid" "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" \
    "$E2E_DIR/stopped" "$E2E_DIR/fg"
  local quoted="" a
  for a in "${args[@]+"${args[@]}"}"; do quoted+=" $(printf '%q' "$a")"; done
  local envq="" e
  for e in "${envs[@]+"${envs[@]}"}"; do envq+=" $(printf '%q' "$e")"; done
  # The wrapper records the terminal modes around the run and the exit status, then stays so the
  # pane can be read after the program has gone.
  # The inner shell writes its pid and then becomes the program, so the pid is the program's.
  local run script
  run="echo \$\$ > '$E2E_DIR/pid'; exec env$envq $(printf '%q' "$E2E_BINARY")$quoted"
  [[ -n $fsize ]] && run="ulimit -f $fsize; $run"
  [[ -n $vsize ]] && run="ulimit -v $vsize; $run"
  script="ulimit -c 0; stty -a > '$E2E_DIR/stty.before'; bash -c $(printf '%q' "$run");"
  if [[ -n $jobs ]]; then
    # A job of its own process group in the foreground, as an interactive shell runs it: a stop
    # hands the terminal back to this shell, which waits for e2e_fg to continue the job.
    script="set -m; $script st=\$?; while [[ -n \$(jobs -s) ]]; do touch '$E2E_DIR/stopped';"
    script+=" until [[ -e '$E2E_DIR/fg' ]]; do sleep 0.05; done; rm -f '$E2E_DIR/fg' '$E2E_DIR/stopped';"
    script+=" fg >/dev/null; st=\$?; done; (exit \$st);"
  fi
  script+=" echo \$? > '$E2E_DIR/status'; stty -a > '$E2E_DIR/stty.after'; echo E2E-SHELL-BACK;"
  script+=" sleep 3600"
  _tmux new-session -d -s "$E2E_SESSION" -x "${size%x*}" -y "${size#*x}" \
    "bash -c $(printf '%q' "$script")"
}

e2e_screen() { _tmux capture-pane -p -t "$E2E_SESSION"; }
e2e_row() { e2e_screen | sed -n "$(($1 + 1))p"; }
e2e_keys() { _tmux send-keys -t "$E2E_SESSION" "$@"; }
e2e_type() { _tmux send-keys -t "$E2E_SESSION" -l -- "$1"; }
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

e2e_expect_exit() {
  local status
  status=$(e2e_wait_exit)
  [[ $status == "$1" ]] || e2e_fail "exit status $status after $2"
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

e2e_wait_stopped() {
  local waited=0
  until [[ -e $E2E_DIR/stopped ]]; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 50 ]] && e2e_fail "the program did not stop"
  done
  return 0
}

e2e_fg() { touch "$E2E_DIR/fg"; }

e2e_expect_terminal_restored() {
  e2e_wait_for E2E-SHELL-BACK 5
  [[ $(_tmux display -p -t "$E2E_SESSION" '#{alternate_on}') == 0 ]] ||
    e2e_fail "the alternate screen is still on after the program ended"
  if [[ ${1:-} == --resized ]]; then
    # The size is the terminal's, not a mode; and tmux itself carries the alternate screen's
    # cells over into the main one when the window grew meanwhile, so the text proves nothing.
    diff <(sed 's/rows [0-9]*; columns [0-9]*;//' "$E2E_DIR/stty.before") \
      <(sed 's/rows [0-9]*; columns [0-9]*;//' "$E2E_DIR/stty.after") >&2 ||
      e2e_fail "terminal modes differ after the program ended"
    return 0
  fi
  diff "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" >&2 ||
    e2e_fail "terminal modes differ after the program ended"
  # The program ran on the alternate screen; the shell's screen must be back.
  e2e_expect_not "Konec"
  e2e_expect_not "░░░"
}

e2e_resize() { _tmux resize-window -t "$E2E_SESSION" -x "$1" -y "$2"; }

e2e_count() {
  local n=0 f
  for f in "$1"/$2; do [[ -e $f ]] && n=$((n + 1)); done
  echo "$n"
}

e2e_wait_count() {
  local dir=$1 glob=$2 want=$3 limit=${4:-10} waited=0
  until [[ $(e2e_count "$dir" "$glob") -ge $want ]]; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge $((limit * 10)) ]] &&
      e2e_fail "timed out waiting for $want files $glob in $dir (have $(e2e_count "$dir" "$glob"))"
  done
  return 0
}

e2e_wait_size() {
  local file=$1 want=$2 limit=${3:-10} waited=0
  until [[ -f $file && $(stat -c %s "$file") -eq $want ]]; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge $((limit * 10)) ]] &&
      e2e_fail "timed out waiting for $file of $want bytes ($(stat -c %s "$file" 2>&1))"
  done
  return 0
}

# Opens the proposed catalogue (HIPPARCOS) on the proposed drive.
e2e_open_catalog() {
  e2e_keys M-k
  e2e_wait_for "Otevřít katalog"
  e2e_type o
  e2e_wait_for "Volba katalogu"
  e2e_keys Enter
  e2e_wait_gone "Volba katalogu"
  e2e_expect_not "Soubor nelze"
}

# Reads the open catalogue; the values replace the texts of the field's lines in Tab order (the
# focused line's text is selected, so typing replaces it). Waits for the count box.
e2e_read_catalog() {
  e2e_keys M-k
  e2e_wait_for "Číst data z katalogu"
  e2e_type d
  e2e_wait_for "Parametry zorného pole"
  local value
  for value in "$@"; do
    e2e_type "$value"
    e2e_keys Tab
  done
  e2e_keys Enter
  e2e_wait_for "Data byla načtena, nalezeno" 30
}

e2e_scan_demo() {
  e2e_open_catalog
  e2e_read_catalog
  e2e_keys Enter
  e2e_wait_gone "Data byla načtena"
}

# The number in "... nalezeno N ..." of the count box on the screen.
e2e_found_count() { e2e_screen | grep -o 'nalezeno [0-9]*' | head -1 | cut -d' ' -f2; }
