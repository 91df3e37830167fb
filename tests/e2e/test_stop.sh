#!/usr/bin/env bash
# A load of a FIFO named like a star file, held open for writing by the test and never written:
# refused at once, before anything is read ("není to obyčejný soubor"), instead of a screen frozen
# in the read; SIGTERM then ends the program with the terminal restored and status 143.
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-e2e-stop.XXXXXX")
trap 'exec 3>&-; e2e_cleanup; rm -rf "$work"' EXIT
cd "$work"  # the file dialog lists, and the load opens from, the current directory
mkfifo F.SLX
exec 3<>F.SLX  # a writer that never writes: a read of F.SLX would block for good

e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES=
e2e_wait_for "Alt-X Konec"
e2e_keys M-d
e2e_wait_for "Načíst data z disku do paměti"
e2e_type n
e2e_wait_for "Otevři soubor"
e2e_type F.SLX
e2e_keys Enter
e2e_wait_for "není to obyčejný soubor"
e2e_expect_not "Data byla načtena"
e2e_signal TERM
e2e_expect_exit 143 "SIGTERM after the refused load of a FIFO"
e2e_expect_terminal_restored
echo "e2e stop: ok"
