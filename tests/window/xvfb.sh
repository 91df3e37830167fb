#!/usr/bin/env bash
# A virtual X server for the window tests, on a display number that is free (the server picks it).
#   source xvfb.sh; xvfb_start      DISPLAY is set, XVFB_PID is the server; xvfb_stop ends it
#   xvfb.sh COMMAND [ARGS...]       runs COMMAND with DISPLAY set, the server ended afterwards
# Exits with 77 (skipped) when Xvfb is not installed.
XVFB_PID=""

xvfb_start() {
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed (Debian xvfb): skipped" >&2; exit 77; }
  local dir waited=0
  dir=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-xvfb.XXXXXX")
  # 1600x1200 leaves room for the window at twice the frame's size.
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$dir/display" \
    2>"$dir/log" </dev/null &
  XVFB_PID=$!
  until [[ -s $dir/display ]]; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null || [[ $waited -ge 100 ]]; then
      echo "Xvfb did not start:" >&2
      cat "$dir/log" >&2
      rm -rf "$dir"
      exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  DISPLAY=":$(head -1 "$dir/display")"
  export DISPLAY
  rm -rf "$dir"
}

xvfb_stop() {
  [[ -n $XVFB_PID ]] || return 0
  kill "$XVFB_PID" 2>/dev/null || true
  kill -CONT "$XVFB_PID" 2>/dev/null || true  # a stopped server ends only once it runs again
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -uo pipefail
  xvfb_start
  trap xvfb_stop EXIT
  "$@"
  exit $?
fi
