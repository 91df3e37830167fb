#!/usr/bin/env bash
# The tools against the viewer itself: the viewer (in tmux, on the offscreen presenter) scans the
# demo catalogue with a field typed into its dialog, saves the stars, shows the flat map and the
# anaglyph with "+" twice; `sideralux scan` of the same field writes the very bytes of that save,
# and `sideralux render` the very PNG files of those frames, from the catalogue and from the file.
source "$(dirname "$0")/../e2e/lib.sh"

demo=${SIDERALUX_DEMO_DIR:-$(dirname "$E2E_BINARY")/demo}
[[ -f $demo/CATS/hip_main.dat ]] || { echo "cli: no demo catalogue in $demo" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-cli-frames.XXXXXX")
trap 'e2e_cleanup; rm -rf "$work"' EXIT
cd "$work"
frames=$work/frames

wait_file() {  # FILE
  local waited=0
  until [[ -f $1 ]]; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 100 ]] && e2e_fail "no file $1"
  done
  sleep 0.2  # the frame is renamed into place complete; give the view time to wait for its key
}

e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= \
  --env SIDERALUX_GRAPHICS=offscreen --env "SIDERALUX_FRAMES=$frames" -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"
e2e_open_catalog
e2e_read_catalog 40 140 -30 60 8.5
e2e_keys Enter
e2e_wait_gone "Data byla načtena"

e2e_keys M-d
e2e_wait_for "Ulož data z paměti na disk"
e2e_type u
e2e_wait_for "Uložit data z paměti do souboru"
e2e_type VIEWER.SLX
e2e_keys Enter
e2e_wait_gone "Uložit data z paměti do souboru"
wait_file "$work/VIEWER.SLX"

e2e_keys M-z
e2e_wait_for "Zobrazit data 2-D"
e2e_type 2
wait_file "$frames/frame-0001.png"
e2e_type a
e2e_wait_for "Alt-X Konec"
e2e_keys M-z
e2e_wait_for "Zobrazit data 3-D"
e2e_type 3
wait_file "$frames/frame-0002.png"
e2e_type +
wait_file "$frames/frame-0003.png"
e2e_type +
wait_file "$frames/frame-0004.png"
e2e_keys Escape
e2e_wait_for "Alt-X Konec"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X"

field=(--ra 40:140 --dec -30:60 --mag 8.5)
cat=$demo/CATS/hip_main.dat
"$E2E_BINARY" scan "$cat" "${field[@]}" -o "$work/tool.slx" || e2e_fail "scan failed"
cmp "$work/VIEWER.SLX" "$work/tool.slx" || e2e_fail "scan's .slx differs from the viewer's save"

check_render() {  # FRAME INPUT OPTIONS...
  local frame=$1 input=$2
  shift 2
  "$E2E_BINARY" render "$input" "$@" -o "$work/render.png" || e2e_fail "render $* failed"
  cmp "$frames/$frame" "$work/render.png" || e2e_fail "render $* differs from $frame"
}
for input in cat slx; do
  if [[ $input == cat ]]; then src=$cat opts=("${field[@]}"); else src=$work/VIEWER.SLX opts=(); fi
  check_render frame-0001.png "$src" "${opts[@]}" --view 2d
  check_render frame-0002.png "$src" "${opts[@]}" --view 3d
  check_render frame-0003.png "$src" "${opts[@]}" --depth 1.5
  check_render frame-0004.png "$src" "${opts[@]}" --depth 2.25
done
cmp -s "$frames/frame-0002.png" "$frames/frame-0003.png" && e2e_fail "the depth changed nothing"
echo "cli offscreen frames: ok"
