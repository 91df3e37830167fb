#!/usr/bin/env bash
# The catalogue end to end: the drive D mapped to the demo catalogues with --drive, a wrong drive
# reported in a box, the HIPPARCOS catalogue opened, read with the default field of view, the
# count reported; then the read command withdrawn and Alt-X ending with status 0.
source "$(dirname "$0")/lib.sh"

demo=${SIDERALUX_DEMO_DIR:-$(dirname "$E2E_BINARY")/demo}
[[ -f $demo/CATS/hip_main.dat ]] || { echo "e2e: no demo catalogue in $demo" >&2; exit 1; }

# An empty SIDERALUX_DRIVES keeps this machine's CD mounts out of the table: D is the demo.
e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= -- --drive "D=$demo"
e2e_wait_for "Alt-X Konec"

# --- a drive that is not in the table --------------------------------------------------------------
e2e_keys M-k
e2e_wait_for "Otevřít katalog"
e2e_type o
e2e_wait_for "Volba katalogu"
e2e_expect "(•) HIPPARCOS"
e2e_expect "Zdrojový disk   D"
e2e_keys Tab
e2e_type Q
e2e_keys Enter
e2e_wait_for "Soubor nelze otevřít:"
e2e_expect 'Q:\CATS\hip_main.dat'
e2e_expect "neznámá jednotka"
e2e_keys Enter
e2e_wait_gone "Soubor nelze"

# --- open the demo HIPPARCOS catalogue on D ---------------------------------------------------------
e2e_keys M-k
e2e_wait_for "Otevřít katalog"
e2e_type o
e2e_wait_for "Volba katalogu"
# The proposal is the same as before: nothing of the earlier choice is kept.
e2e_expect "Zdrojový disk   D"
e2e_keys Enter
e2e_wait_gone "Volba katalogu"
e2e_expect_not "Soubor nelze"

# --- read it with the default field of view ------------------------------------------------------
e2e_keys M-k
e2e_wait_for "Číst data z katalogu"
e2e_type d
e2e_wait_for "Parametry zorného pole"
[[ $(e2e_row 9) == *"Rektascenze   0          -   360"* ]] || e2e_fail "RA row: $(e2e_row 9)"
[[ $(e2e_row 11) == *"Deklinace     -90        -   90"* ]] || e2e_fail "Dec row: $(e2e_row 11)"
[[ $(e2e_row 13) == *"Limitní magnituda  10"* ]] || e2e_fail "limit row: $(e2e_row 13)"
e2e_keys Enter
e2e_wait_for "Data byla načtena, nalezeno" 30
e2e_expect "vyhovujících položek"
count=$(e2e_found_count)
[[ -n $count && $count -gt 0 ]] || e2e_fail "no count in the message"
e2e_keys Enter
e2e_wait_gone "Data byla načtena"

# Data are loaded: the read command is withdrawn, the close command stays.
e2e_keys M-k
e2e_wait_for "Zavřít katalog"
e2e_type d  # "Číst data z katalogu" is greyed: its hot letter does nothing
sleep 0.3
e2e_expect_not "Parametry zorného pole"
e2e_keys Escape Escape
e2e_wait_gone "Zavřít katalog"

e2e_keys M-x
e2e_expect_exit 0 "Alt-X"
e2e_expect_terminal_restored

echo "e2e catalog: ok ($count stars read from the demo HIPPARCOS catalogue)"
