#!/usr/bin/env bash
# The viewer under a file size limit (ulimit -f): a save that meets it is a failed save with its
# own reason in the file error box, not a SIGXFSZ that kills the program; the stars stay loaded,
# nothing is left in the directory, and the program ends normally afterwards.
source "$(dirname "$0")/lib.sh"

demo=${SIDERALUX_DEMO_DIR:-$(dirname "$E2E_BINARY")/demo}
[[ -f $demo/CATS/hip_main.dat ]] || { echo "e2e: no demo catalogue in $demo" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-e2e-fsize.XXXXXX")
trap 'e2e_cleanup; rm -rf "$work"' EXIT
cd "$work"

# 1 KB: the header and three stars.
e2e_start --fsize 1 --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"
e2e_scan_demo

e2e_keys M-d
e2e_wait_for "Ulož data z paměti na disk"
e2e_type u
e2e_wait_for "Uložit data z paměti do souboru"
e2e_type BIG.SLX
e2e_keys Enter
e2e_wait_for "Soubor nelze uložit:"
e2e_expect "soubor je příliš velký"
e2e_expect_not "disk je plný"
e2e_keys Enter
e2e_wait_gone "Soubor nelze uložit:"
[[ -z $(ls -A "$work") ]] || e2e_fail "left behind: $(ls -A "$work")"

# The stars are still loaded: "Konec" offers to save them; No, then the clear, ends the program.
e2e_keys M-Space
e2e_wait_for "O programu"
e2e_type k
e2e_wait_for "Chcete uložit data z paměti?"
e2e_type n
e2e_wait_for "Chcete opravdu vymazat data z"
e2e_type n
e2e_expect_exit 0 "the end after the failed save"
echo "PASS"
