#!/usr/bin/env bash
# The data-file commands end to end: the demo catalogue (drive D) scanned with the proposed field,
# a save under the refused proposal "*.SLX" answered with a box, the stars saved, cleared and
# loaded back from the file with the same count; a second save gives the same bytes. Then a
# second run with a tiny SIDERALUX_MEMORY_LIMIT stops the load of that file for lack of memory.
source "$(dirname "$0")/lib.sh"

demo=${SIDERALUX_DEMO_DIR:-$(dirname "$E2E_BINARY")/demo}
[[ -f $demo/CATS/hip_main.dat ]] || { echo "e2e: no demo catalogue in $demo" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-e2e-data.XXXXXX")
trap 'e2e_cleanup; rm -rf "$work"' EXIT
cd "$work"  # the program saves into, and the file dialog lists, its current directory


# wait_for_file FILE: the save renames its temporary file over FILE when all is written.
wait_for_file() {
  local waited=0
  until [[ -f $1 ]]; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 100 ]] && e2e_fail "no file $1"
  done
  return 0
}

e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"

# --- scan the demo HIPPARCOS catalogue, then close it ----------------------------------------------
e2e_open_catalog
e2e_read_catalog
scanned=$(e2e_found_count)
[[ $scanned =~ ^[0-9]+$ && $scanned -gt 0 ]] || e2e_fail "no count after the scan: '$scanned'"
e2e_keys Enter
e2e_wait_gone "Data byla načtena"
e2e_keys M-k
e2e_wait_for "Zavřít katalog"
e2e_type z
e2e_wait_gone "Zavřít katalog"

# --- the proposal cannot be a file name: a box, and the program goes on -----------------------------
e2e_keys M-d
e2e_wait_for "Ulož data z paměti na disk"
e2e_type u
e2e_wait_for "Uložit data z paměti do souboru"
e2e_expect "Jméno souboru  *.SLX"
e2e_keys Enter
e2e_wait_for "Soubor nelze uložit:"
e2e_expect "neplatné jméno souboru"
e2e_keys Enter
e2e_wait_gone "Soubor nelze uložit:"
[[ -z $(ls -A "$work") ]] || e2e_fail "something was written: $(ls -A "$work")"

# --- save, clear, load back -------------------------------------------------------------------------
e2e_keys M-d
e2e_wait_for "Ulož data z paměti na disk"
e2e_type u
e2e_wait_for "Uložit data z paměti do souboru"
e2e_type E2E.SLX
e2e_keys Enter
e2e_wait_gone "Uložit data z paměti do souboru"
wait_for_file "$work/E2E.SLX"
size=$(stat -c %s "$work/E2E.SLX")
[[ $size -eq $((30 + 280 * scanned)) ]] || e2e_fail "E2E.SLX has $size bytes for $scanned stars"

e2e_keys M-d
e2e_wait_for "Vymazat data z paměti"
e2e_type v
e2e_wait_for "Chcete opravdu vymazat data z"
e2e_type y
e2e_wait_gone "Chcete opravdu"

e2e_keys M-d
e2e_wait_for "Načíst data z disku do paměti"
e2e_type n
e2e_wait_for "Otevři soubor"
e2e_expect "E2E.SLX"
e2e_expect "$work/*.SLX"
e2e_type e2e  # no extension, other case: the dialog finds E2E.SLX
e2e_keys Enter
e2e_wait_for "Data byla načtena, nalezeno"
loaded=$(e2e_found_count)
[[ $loaded == "$scanned" ]] || e2e_fail "loaded $loaded stars, scanned $scanned"
e2e_keys Enter
e2e_wait_gone "Data byla načtena"

# --- a second save of the loaded data gives the same file -----------------------------------------
e2e_keys M-d
e2e_wait_for "Ulož data z paměti na disk"
e2e_type u
e2e_wait_for "Uložit data z paměti do souboru"
e2e_type COPY.SLX
e2e_keys Enter
e2e_wait_gone "Uložit data z paměti do souboru"
wait_for_file "$work/COPY.SLX"
cmp -s "$work/E2E.SLX" "$work/COPY.SLX" || e2e_fail "COPY.SLX differs from E2E.SLX"

e2e_keys M-x
e2e_expect_exit 0 "Alt-X"
e2e_expect_terminal_restored

# --- too little memory for the file: the box, then nothing loaded and loading still on offer -------
e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= \
  --env SIDERALUX_MEMORY_LIMIT=2K -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"
e2e_keys M-d
e2e_wait_for "Načíst data z disku do paměti"
e2e_type n
e2e_wait_for "Otevři soubor"
e2e_type E2E.SLX
e2e_keys Enter
e2e_wait_for "Málo paměti, uvolněte některé"
e2e_expect "Error"
e2e_keys Enter
e2e_wait_gone "Málo paměti"
e2e_keys M-d
e2e_wait_for "Načíst data z disku do paměti"
e2e_type n  # still on offer: no data were loaded
e2e_wait_for "Otevři soubor"
e2e_keys Escape
e2e_wait_gone "Otevři soubor"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X"
cmp -s "$work/E2E.SLX" "$work/COPY.SLX" || e2e_fail "the failed load changed E2E.SLX"
echo "e2e datafile: ok ($scanned stars)"
