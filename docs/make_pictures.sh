#!/usr/bin/env bash
# The README's pictures of the 3-D view: the demo HIPPARCOS catalogue, field rektascenze 30-120,
# deklinace -30-30, limitní magnituda 9, after one "+", on an 80x25 tmux terminal.
#   anaglyph.png           the pixel view (the offscreen presenter's frame)
#   anaglyph-red-cyan.png  the same through SIDERALUX_GLASSES=red-cyan
#   blocks.png             the blocks view (sextants) as the terminal shows it, from capture-pane
#
#   docs/make_pictures.sh [BUILD]     BUILD defaults to build/ (needs sideralux, cell_pictures)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target sideralux cell_pictures >/dev/null
export SIDERALUX_BINARY=$build/sideralux
source "$root/tests/e2e/lib.sh"
frames=$E2E_DIR/frames

view() {  # GRAPHICS [NAME=VALUE]...: the 3-D view after one "+", left open
  local graphics=$1 extra=() e
  shift
  for e in "$@"; do extra+=(--env "$e"); done
  e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= \
    --env "SIDERALUX_GRAPHICS=$graphics" --env "SIDERALUX_FRAMES=$frames" \
    "${extra[@]+"${extra[@]}"}" -- --drive "D=$build/demo"
  e2e_wait_for "Alt-X Konec"
  e2e_open_catalog
  e2e_read_catalog 30 120 -30 30 9
  e2e_keys Enter
  e2e_wait_gone "Data byla načtena"
  e2e_keys M-z
  e2e_wait_for "Zobrazit data 3-D"
  e2e_type 3
  e2e_wait_gone "Alt-X Konec"
  sleep 0.5
  e2e_type +
  sleep 1
}

finish() {
  e2e_keys Escape
  e2e_wait_for "Alt-X Konec"
  e2e_keys M-x
  e2e_expect_exit 0 "Alt-X"
  _tmux kill-session -t "$E2E_SESSION"
}

for glasses in red-green red-cyan; do
  rm -rf "$frames"
  view offscreen "SIDERALUX_GLASSES=$glasses"
  e2e_wait_count "$frames" "frame-*.png" 2
  finish
  name=anaglyph.png
  [[ $glasses == red-cyan ]] && name=anaglyph-red-cyan.png
  cp "$frames/frame-0002.png" "$root/docs/$name"
done

view blocks
_tmux capture-pane -p -e -t "$E2E_SESSION" | "$build/src/gfx/cell_pictures" capture sextants \
  "$root/docs/blocks.png"
finish
echo "docs: anaglyph.png anaglyph-red-cyan.png blocks.png"
