#!/usr/bin/env bash
# The bash completion offers the commands, each command's options and the values of the options
# that take a fixed set.
#   check_completion.sh COMPLETION_FILE
set -uo pipefail
# shellcheck source=/dev/null
source "$1" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir sub
touch SKY.SLX other.slx notes.txt pic.png
fail=0
# Split as bash does: each character of COMP_WORDBREAKS besides blanks (bash's default holds
# '=' and ':') is a word of its own, and the word under the cursor starts after it.
expect() {  # expect "WORDS TYPED" "EXPECTED REPLIES" (sorted, one space between)
  local line=$1 want=$2 got split="" c i
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c != [[:space:]] && $COMP_WORDBREAKS == *"$c"* ]]; then split+=" $c "; else split+=$c; fi
  done
  read -r -a COMP_WORDS <<<"$split"
  [[ $split == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _sideralux 2>/dev/null
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ')
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$line<Tab>' gave '$got', expected '$want'" >&2
    fail=1
  fi
}
expect "sideralux " "export info render scan"
expect "sideralux re" "render"
expect "sideralux --d" "--demo --drive"
expect "sideralux --drive D=/ render --v" "--view"
expect "sideralux scan --" "--columns --dec --help --mag --ra"
expect "sideralux render x --view " "2d 3d"
expect "sideralux render x --c" "--columns"
expect "sideralux render x --glasses red-c" "red-cyan"
expect "sideralux render x -o " "pic.png sub"
expect "sideralux info " "SKY.SLX other.slx sub"
expect "sideralux export SKY.SLX --" "--help"
expect "sideralux scan x --mag " ""
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
expect "sideralux --drive E=s" "sub"
expect "sideralux --drive E=" "sub"
expect "sideralux --drive E=sub scan --" "--columns --dec --help --mag --ra"
expect "sideralux scan x --ra 10:" ""
# With '=' taken out of the word breaks the letter and the directory are one word.
COMP_WORDBREAKS=$' \t\n"\'><;|&(:'
expect "sideralux --drive E=s" "E=sub"
complete -p sideralux >/dev/null 2>&1 || { echo "FAIL: no completion registered" >&2; fail=1; }
exit $fail
