#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: every file in its place, the installed program's --version,
# --help and exit statuses, its manual page readable by man, and --demo showing stars at once from
# the installed demo catalogues (also for the program in the build tree, from the build's own).
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-install.XXXXXX")
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }

export SIDERALUX_BINARY=$prefix/bin/sideralux
# shellcheck source-path=SCRIPTDIR source=../e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"
trap 'e2e_cleanup; rm -rf "$work"' EXIT

for f in bin/sideralux share/man/man1/sideralux.1.gz share/doc/sideralux/README.md \
         share/doc/sideralux/LICENSE share/doc/sideralux/copyright \
         share/doc/sideralux/changelog.gz share/bash-completion/completions/sideralux \
         share/sideralux/demo/CATS/hip_main.dat share/sideralux/demo/CATS/tyc_main.dat; do
  [[ -f $prefix/$f ]] || e2e_fail "not installed: $f"
done
cmp "$prefix/share/sideralux/demo/CATS/hip_main.dat" "$build/demo/CATS/hip_main.dat" ||
  e2e_fail "the installed demo catalogue differs from the build's"
grep -q "MIT License" "$prefix/share/doc/sideralux/LICENSE" || e2e_fail "LICENSE is not the MIT licence"

# --version: the program's name and version, one line, nothing else; --help: usage to the manual.
version=$("$SIDERALUX_BINARY" --version)
[[ $version =~ ^sideralux\ \(SIDERALUX\ 3-D\)\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  e2e_fail "--version printed: $version"
help=$("$SIDERALUX_BINARY" --help)
[[ $help == Usage:\ sideralux* && $help == *"man sideralux"* ]] || e2e_fail "--help printed: $help"
status=0
out=$("$SIDERALUX_BINARY" --no-such-option 2>"$work/err") || status=$?
[[ $status -eq 2 && -z $out ]] || e2e_fail "a wrong option: status $status, output '$out'"
grep -q "unknown option '--no-such-option'" "$work/err" || e2e_fail "a wrong option: $(cat "$work/err")"

man_text=$(MANWIDTH=80 man -l "$prefix/share/man/man1/sideralux.1.gz" 2>&1 | col -b)
grep -q "^SIDERALUX(1)" <<<"$man_text" || e2e_fail "man cannot read the installed page: $man_text"

# A program with no demo catalogues anywhere says so.
mkdir -p "$work/lonely"
cp "$SIDERALUX_BINARY" "$work/lonely/sideralux"
configured=$(strings "$SIDERALUX_BINARY" | grep -m1 '/sideralux/demo$' || true)
if [[ -n $configured && ! -d $configured/CATS ]]; then
  status=0
  "$work/lonely/sideralux" --demo 2>"$work/err" </dev/null || status=$?
  [[ $status -eq 1 ]] || e2e_fail "--demo without demo catalogues: status $status"
  grep -q "no demo catalogues found" "$work/err" || e2e_fail "--demo without demo: $(cat "$work/err")"
fi

# --demo: the catalogue dialog proposes the demo drive, and the scan finds stars.
for program in "$SIDERALUX_BINARY" "$build/sideralux"; do
  # shellcheck disable=SC2034  # the program e2e_start runs
  E2E_BINARY=$program
  e2e_start --env LANG=C.UTF-8 --env LC_ALL= --env SIDERALUX_DRIVES= -- --demo
  e2e_wait_for "Alt-X Konec"
  e2e_open_catalog
  # shellcheck disable=SC2119  # the dialog's proposed field
  e2e_read_catalog
  found=$(e2e_found_count)
  [[ $found -gt 0 ]] || e2e_fail "$program --demo: the scan found '$found' stars"
  e2e_keys Enter
  e2e_wait_gone "Data byla načtena"
  e2e_keys M-x
  e2e_expect_exit 0 "Alt-X in $program --demo"
done
echo "install: ok"
