#!/usr/bin/env bash
# Without SDL2 the viewer starts and every other presenter runs: the binary does not need libSDL2
# to load, and with the library made unreadable (a private mount namespace covers it with an
# empty file) the flat map shows on the cell presenter, the offscreen presenter saves its
# frame, and asking for a window gives an error box that says SDL2 could not be loaded.
set -euo pipefail
here=$(dirname "$0")
binary=${SIDERALUX_BINARY:-$(cd "$here/../.." && pwd)/build/sideralux}

if readelf -d "$binary" | grep -q 'NEEDED.*SDL'; then
  echo "FAIL: $binary is linked with SDL2" >&2
  exit 1
fi

sdl=$(/sbin/ldconfig -p 2>/dev/null | awk '/libSDL2-2\.0\.so\.0 / {print $NF; exit}' || true)
if [[ -n $sdl && -z ${E2E_SDL_HIDDEN:-} ]]; then
  # Hide the installed library from this test alone; needs root and mount namespaces.
  if [[ $(id -u) -ne 0 ]] || ! unshare -m true 2>/dev/null; then
    echo "e2e without SDL: skipped: hiding the installed libSDL2 needs root and unshare -m"
    exit 77
  fi
  empty=$(mktemp)
  trap 'rm -f "$empty"' EXIT
  status=0
  # shellcheck disable=SC2016  # the inner shell expands its own arguments
  E2E_SDL_HIDDEN=1 unshare -m bash -c 'mount --bind "$1" "$(readlink -f "$2")" && exec bash "$3"' \
    _ "$empty" "$sdl" "$0" || status=$?
  exit $status
fi

source "$here/lib.sh"

demo=${SIDERALUX_DEMO_DIR:-$(dirname "$E2E_BINARY")/demo}
[[ -f $demo/CATS/hip_main.dat ]] || { echo "e2e: no demo catalogue in $demo" >&2; exit 1; }

start_with_data() {  # GRAPHICS [--env NAME=VALUE]...
  local graphics=$1
  shift
  e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= \
    --env "SIDERALUX_GRAPHICS=$graphics" "$@" -- --drive "D=$demo"
  e2e_wait_for "Alt-X Konec"
  e2e_scan_demo
}

flat_map() {
  e2e_keys M-z
  e2e_wait_for "Zobrazit data 2-D"
  e2e_type 2
}

# --- the cell presenter -------------------------------------------------------------------------
start_with_data blocks
flat_map
e2e_wait_gone "Alt-X Konec"
e2e_wait_for "Pro pokracovani"  # the map's prompt, shown as text by the cell presenter
e2e_type a
e2e_wait_for "Alt-X Konec"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X"
e2e_expect_terminal_restored

# --- the offscreen presenter ---------------------------------------------------------------------
_tmux kill-session -t "$E2E_SESSION"
frames=$E2E_DIR/frames
mkdir -p "$frames"
start_with_data offscreen --env "SIDERALUX_FRAMES=$frames"
flat_map
e2e_wait_count "$frames" '*.png' 1
e2e_type a
e2e_wait_for "Alt-X Konec"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X"

# --- a window asked for: the reason in an error box, the desktop back ----------------------------
_tmux kill-session -t "$E2E_SESSION"
start_with_data window --env DISPLAY=:99
flat_map
e2e_wait_for "Chyba grafiky"
e2e_expect "SDL2 nelze"
e2e_keys Enter
e2e_wait_gone "Chyba grafiky"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X"
e2e_expect_terminal_restored

echo "e2e without SDL: ok"
