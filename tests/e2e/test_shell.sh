#!/usr/bin/env bash
# The shell end to end: menu bar and status line, the about box, a menu, Alt-X ending with status
# 0 and the terminal as it was; SIGTERM ending with 128+15 and a crash signal, both with the
# terminal restored; ASCII frames with a non-UTF-8 locale.
source "$(dirname "$0")/lib.sh"

# --- a normal session --------------------------------------------------------------------------
e2e_start --env LANG=C.UTF-8 --env LC_ALL=
e2e_wait_for "Alt-X Konec"
[[ $(e2e_row 0) == "  ≡  Data  Katalog  Zobraz"* ]] || e2e_fail "menu bar: $(e2e_row 0)"
[[ $(e2e_row 24) == " Alt-X Konec"* ]] || e2e_fail "status line: $(e2e_row 24)"
[[ $(e2e_row 12) == "░░░░░░░░"* ]] || e2e_fail "desktop: $(e2e_row 12)"

e2e_keys M-Space
e2e_wait_for "O programu"
e2e_type o
e2e_wait_for "Jsem rád, že to vím"
e2e_expect "╔═[■]════════════ O programu ════════════════╗"
e2e_expect "SIDERALUX 3-D ▄"
e2e_expect "Program pro zobrazování dat z katalogů"
e2e_expect "Data pro pokusy poskytla"
# Alt-X does nothing while the box is open.
e2e_keys M-x
sleep 0.3
e2e_expect "Jsem rád, že to vím"
e2e_keys Escape
e2e_wait_gone "Jsem rád"

e2e_keys M-k
e2e_wait_for "Otevřít katalog"
e2e_expect "Číst data z katalogu"
e2e_keys Escape Escape
e2e_wait_gone "Otevřít katalog"

e2e_click 5 0  # "Data" with the mouse
e2e_wait_for "Načíst data z disku do paměti"
e2e_keys Escape Escape
e2e_wait_gone "Načíst data"

e2e_keys M-x
e2e_expect_exit 0 "Alt-X"
e2e_expect_terminal_restored

# --- SIGTERM -----------------------------------------------------------------------------------
e2e_start --env LANG=C.UTF-8 --env LC_ALL=
e2e_wait_for "Alt-X Konec"
e2e_keys M-Space
e2e_wait_for "O programu"
e2e_signal TERM
e2e_expect_exit 143 "SIGTERM"
e2e_expect_terminal_restored

# --- a crash signal: the handler restores the terminal, then the signal ends the program --------
e2e_start --env LANG=C.UTF-8 --env LC_ALL=
e2e_wait_for "Alt-X Konec"
e2e_keys M-k
e2e_wait_for "Otevřít katalog"
e2e_signal SEGV
e2e_expect_exit 139 "SIGSEGV"
e2e_expect_terminal_restored

# --- a locale without UTF-8: frames and shade in ASCII -----------------------------------------
e2e_start --env LANG=C --env LC_ALL=C
e2e_wait_for "Alt-X Konec"
[[ $(e2e_row 0) == "  =  Data  Katalog  Zobraz"* ]] || e2e_fail "menu bar: $(e2e_row 0)"
e2e_keys M-Space
e2e_type o
e2e_wait_for "Jsem rad, ze to vim"
e2e_expect "+=[#]============ O programu ================+"
e2e_keys Enter
e2e_wait_gone "Jsem rad"
e2e_keys M-x
e2e_expect_exit 0 "ASCII session"
e2e_expect_terminal_restored

# --- a malformed memory limit: said on stderr with the budget used, and the program runs ----------
e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env "SIDERALUX_MEMORY_LIMIT=1M "
e2e_wait_for "Alt-X Konec"
e2e_keys M-x
e2e_expect_exit 0 "malformed memory limit"
e2e_expect "sideralux: SIDERALUX_MEMORY_LIMIT: ignoring '1M '"
e2e_expect "using the memory available"

echo "e2e shell: ok"
