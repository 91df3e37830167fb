#!/usr/bin/env bash
# The manual page formats without a single warning from man or groff, in a UTF-8 locale and in
# LANG=C (where the Czech letters need their fallbacks).
#   check_manual_page.sh PAGE
set -euo pipefail
page=$1
[[ -f $page ]] || { echo "no manual page at $page" >&2; exit 1; }
for tool in man groff; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped" >&2; exit 77; }
done
fail=0
check() {  # check WHAT COMMAND...: COMMAND must print nothing on standard error
  local what=$1 err
  shift
  err=$("$@" 2>&1 >/dev/null) || { echo "FAIL: $what exited with $?" >&2; fail=1; }
  if [[ -n $err ]]; then
    echo "FAIL: $what warns:" >&2
    echo "$err" >&2
    fail=1
  fi
}
for locale in C.UTF-8 C; do
  for width in 80 60; do
    check "man --warnings ($locale, $width columns)" \
      env LC_ALL=$locale MANWIDTH=$width MAN_KEEP_FORMATTING=1 man --warnings -l "$page"
  done
done
check "groff -ww -man -z" groff -ww -man -z "$page"
# What a reader looks for is there, in this order.
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | LC_ALL=C.UTF-8 col -b)
last=0
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS COMMANDS ENVIRONMENT FILES "EXIT STATUS" \
               EXAMPLES; do
  line=$(grep -n -m1 -x "$section" <<<"$text" | cut -d: -f1 || true)
  if [[ -z $line || $line -le $last ]]; then
    echo "FAIL: section $section missing or out of order" >&2
    fail=1
  else
    last=$line
  fi
done
for word in --demo --drive --version --help SIDERALUX_DRIVES SIDERALUX_MEMORY_LIMIT \
            SIDERALUX_GRAPHICS SIDERALUX_FRAMES SIDERALUX_KEYS SIDERALUX_GLASSES SIDERALUX_BLOCKS "sideralux scan" \
            "sideralux render" "sideralux export" "sideralux info" --columns --glasses --scale \
            "81 00 00 00 00 00" "Otevřít katalog"; do
  grep -qF -- "$word" <<<"$text" || { echo "FAIL: the page does not mention $word" >&2; fail=1; }
done
exit $fail
