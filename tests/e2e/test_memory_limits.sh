#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Reading a TYCHO catalogue of a third of the full size under a limit of the address space
# (ulimit -v): the scan's threads and reservations shrink to fit, the stars are read where they
# fit and the memory box comes where they do not; the program never ends with a run-time error
# and goes on running. A star data file far larger than the limit gives the memory box too.
source "$(dirname "$0")/lib.sh"
if grep -qa -e __asan_init -e __tsan_init "$E2E_BINARY"; then
  echo "a sanitizer's shadow memory needs more address space than these limits: skipped" >&2
  exit 77
fi
gen=${SIDERALUX_GEN_CATALOG:?the catalogue generator}
drive=$E2E_DIR/drive
mkdir -p "$drive/CATS"
"$gen" --catalog tyc --lines 300000 --out "$drive/CATS/tyc_main.dat"

read_tycho() {  # TYCHO opened from drive D:, read with the default field
  e2e_wait_for "Alt-X Konec"
  e2e_keys M-k
  e2e_wait_for "Otevřít katalog"
  e2e_type o
  e2e_wait_for "Volba katalogu"
  e2e_keys Down Enter
  e2e_wait_gone "Volba katalogu"
  e2e_expect_not "Soubor nelze"
  e2e_keys M-k
  e2e_wait_for "Číst data z katalogu"
  e2e_type d
  e2e_wait_for "Parametry zorného pole"
  e2e_keys Enter
}

e2e_start --env SIDERALUX_DRIVES= -- --drive "D=$drive"
read_tycho
e2e_wait_for "Data byla načtena, nalezeno" 30
expected=$(e2e_found_count)
e2e_keys Enter M-x
e2e_expect_exit 0 "Alt-X after the read without a limit"

# KB of address space, and what the read ends with: the count or the memory box.
for case in 1000000:count 400000:count 200000:count 100000:either; do
  limit=${case%%:*}
  e2e_start --ulimit-v "$limit" --env SIDERALUX_DRIVES= -- --drive "D=$drive"
  read_tycho
  waited=0
  until e2e_screen | grep -qE "Data byla načtena|Málo paměti|Runtime error"; do
    sleep 0.1
    waited=$((waited + 1))
    [[ $waited -ge 300 ]] && e2e_fail "no end of the read under ulimit -v $limit"
  done
  e2e_expect_not "Runtime error"
  if e2e_screen | grep -qF "Málo paměti"; then
    [[ ${case#*:} == either ]] || e2e_fail "the memory box under ulimit -v $limit"
  else
    [[ $(e2e_found_count) == "$expected" ]] ||
      e2e_fail "found $(e2e_found_count), not $expected, under ulimit -v $limit"
  fi
  e2e_keys Enter
  e2e_wait_for "Alt-X Konec"
  [[ ! -s $E2E_DIR/status ]] || e2e_fail "the program ended under ulimit -v $limit"
  e2e_keys M-x
  e2e_expect_exit 0 "Alt-X after the read under ulimit -v $limit"
  e2e_expect_terminal_restored
done
# Twenty million records (zeros, not on disk) under 400 MB: far more than fit.
truncate -s $((30 + 280 * 20000000)) "$E2E_DIR/huge.slx"
e2e_start --ulimit-v 400000 --env SIDERALUX_DRIVES= -- --drive "D=$drive"
e2e_wait_for "Alt-X Konec"
e2e_keys M-d
e2e_wait_for "Načíst data z disku"
e2e_type n
e2e_wait_for "Otevři soubor"
e2e_type "$E2E_DIR/huge.slx"
e2e_keys Enter
e2e_wait_for "Málo paměti" 30
e2e_keys Enter
e2e_wait_for "Alt-X Konec"
[[ ! -s $E2E_DIR/status ]] || e2e_fail "the program ended after loading the huge file"
e2e_keys M-x
e2e_expect_exit 0 "Alt-X after the huge load under ulimit -v 400000"
e2e_expect_terminal_restored
echo "memory limits: ok"
