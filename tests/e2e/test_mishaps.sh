#!/usr/bin/env bash
# What goes wrong on the way, end to end: each mishap is told in a box, the program goes on and
# the next step succeeds.
#  - a drive whose directory is not there (a CD drive without its disc), then the right drive;
#  - loading a file name that does not exist;
#  - saves refused for their names (a directory, a directory that does not exist);
#  - and after all that the data still save, and Alt-X ends with status 0.
source "$(dirname "$0")/lib.sh"

demo=${SIDERALUX_DEMO_DIR:-$(dirname "$E2E_BINARY")/demo}
[[ -f $demo/CATS/hip_main.dat ]] || { echo "e2e: no demo catalogue in $demo" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-e2e-mishaps.XXXXXX")
trap 'e2e_cleanup; rm -rf "$work"' EXIT
cd "$work"
mkdir sub
printf 'old bytes' > OLD.SLX

listing() { ls -lA --time-style=+%s.%N "$work"; }
box_closes() {  # the box with TEXT is there; Enter closes it
  e2e_wait_for "$1"
  e2e_expect "Error"
  e2e_keys Enter
  e2e_wait_gone "$1"
}

e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= -- \
  --drive "D=$demo" --drive "E=$work/no-disc"
e2e_wait_for "Alt-X Konec"

# --- a drive that is in the table but whose directory is not there -------------------------------
e2e_keys M-k
e2e_wait_for "Otevřít katalog"
e2e_type o
e2e_wait_for "Volba katalogu"
e2e_keys Tab
e2e_type e  # lower case: letters match without regard to case
e2e_keys Enter
e2e_wait_for "Soubor nelze otevřít:"
e2e_expect 'e:\CATS\hip_main.dat'
e2e_expect "jednotka není připravena"
box_closes "Soubor nelze otevřít:"

# --- the next try opens the catalogue on D: nothing of the failure stuck ------------------------
e2e_keys M-k
e2e_wait_for "Otevřít katalog"
e2e_type o
e2e_wait_for "Volba katalogu"
e2e_keys Enter
e2e_wait_gone "Volba katalogu"
e2e_expect_not "Soubor nelze"
e2e_keys M-k
e2e_wait_for "Zavřít katalog"
e2e_type z  # closed again without a read: loading is offered
e2e_wait_gone "Zavřít katalog"

# --- a file name that does not exist ----------------------------------------------------------------
e2e_keys M-d
e2e_wait_for "Načíst data z disku do paměti"
e2e_type n
e2e_wait_for "Otevři soubor"
e2e_expect "OLD.SLX"
e2e_type nothere
e2e_keys Enter
e2e_wait_for "Soubor nelze otevřít:"
e2e_expect "nothere.SLX"  # the extension of the proposal was added
e2e_expect "soubor neexistuje"
box_closes "Soubor nelze otevřít:"
e2e_expect_not "Otevři soubor"
[[ ! -s $E2E_DIR/status ]] || e2e_fail "the program ended (status $(cat "$E2E_DIR/status"))"
[[ ! -e $work/nothere.SLX ]] || e2e_fail "the load created the file"

# Still nothing loaded: the load is offered again; this time a file that loads (0 records).
e2e_keys M-d
e2e_wait_for "Načíst data z disku do paměti"
e2e_type n
e2e_wait_for "Otevři soubor"
e2e_type OLD.SLX
e2e_keys Enter
e2e_wait_for "Data byla načtena, nalezeno 0 "
e2e_keys Enter
e2e_wait_gone "Data byla načtena"
[[ $(cat "$work/OLD.SLX") == "old bytes" ]] || e2e_fail "the load changed OLD.SLX"

# --- saves refused for their names: nothing on disk changes ------------------------------------------
before=$(listing)
for name in sub nodir/x.slx; do
  e2e_keys M-d
  e2e_wait_for "Ulož data z paměti na disk"
  e2e_type u
  e2e_wait_for "Uložit data z paměti do souboru"
  e2e_type "$name"
  e2e_keys Enter
  e2e_wait_for "Soubor nelze uložit:"
  e2e_expect "$name"
  case $name in
    sub) e2e_expect "je to adresář" ;;
    *) e2e_expect "adresář neexistuje" ;;
  esac
  box_closes "Soubor nelze uložit:"
  e2e_expect_not "Uložit data z paměti do souboru"
done
[[ $(listing) == "$before" ]] || e2e_fail "a refused save changed the directory"

# The data are still there: a good name saves them (the header alone, as loaded).
e2e_keys M-d
e2e_wait_for "Ulož data z paměti na disk"
e2e_type u
e2e_wait_for "Uložit data z paměti do souboru"
e2e_type GOOD.SLX
e2e_keys Enter
e2e_wait_gone "Uložit data z paměti do souboru"
e2e_wait_size "$work/GOOD.SLX" 30

e2e_keys M-x
e2e_expect_exit 0 "Alt-X"
e2e_expect_terminal_restored
echo "e2e mishaps: ok"
