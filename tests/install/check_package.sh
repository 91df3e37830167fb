#!/usr/bin/env bash
# The Debian package made by CPack from this build: lintian finds no error, the dependencies come
# from the linked libraries; what is opened only when needed (SDL2, cfitsio) and bash-completion
# are recommended, not required; the files sit under /usr, every file the README links to is
# there beside it, the program is stripped and the manual page compressed.
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in lintian dpkg-shlibdeps dpkg-deb file readelf; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (./setup.sh package installs it): skipped" >&2; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/sideralux_*_amd64.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "no single sideralux_VERSION_amd64.deb: $(ls "$work")"
deb=${debs[0]}

status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
report=$(grep -v 'running with root privileges' <<<"$report" || true)
[[ -n $report ]] && echo "$report"
[[ $status -eq 0 ]] || fail "lintian reports errors"
! grep -q '^E:' <<<"$report" || fail "lintian reports errors"

recommends=$(dpkg-deb -f "$deb" Recommends)
for p in libsdl2-2.0-0 libcfitsio bash-completion; do
  [[ $recommends == *"$p"* ]] || fail "$p is not recommended: $recommends"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$work/files"
for f in usr/bin/sideralux usr/share/man/man1/sideralux.1.gz usr/share/doc/sideralux/copyright \
         usr/share/doc/sideralux/changelog.gz usr/share/doc/sideralux/README.md \
         usr/share/doc/sideralux/LICENSE usr/share/bash-completion/completions/sideralux \
         usr/share/sideralux/demo/CATS/hip_main.dat usr/share/sideralux/demo/CATS/tyc_main.dat; do
  grep -qx "$f" "$work/files" || fail "the package lacks $f"
done
# The README's links to files (not to its own sections, not to the web) lead to installed files.
readme=$(dirname "$0")/../../README.md
links=$(grep -o '](\([^)#]*\))\|src="[^"]*"' "$readme" | sed 's/^](//; s/)$//; s/^src="//; s/"$//' |
  grep -v '^[a-z]*://' | sort -u)
[[ -n $links ]] || fail "no links found in $readme"
for link in $links; do
  grep -qx "usr/share/doc/sideralux/$link" "$work/files" || fail "the README links to $link, which is not installed"
done
! grep -v '^usr/' "$work/files" | grep -v '^$' | grep -q . || fail "files outside /usr: $(grep -v '^usr/' "$work/files")"
dpkg-deb -x "$deb" "$work/root"
# Each library the program is linked with comes from a package in Depends (whatever is linked in
# statically needs none), and so does cfitsio, which the tools open when they first meet FITS.
depends=$(dpkg-deb -f "$deb" Depends)
depends_on() { [[ ", $depends," == *", $1 "* || ", $depends," == *", $1,"* ]]; }
owner() {  # the package of a library file, as dpkg has its path (/lib or /usr/lib)
  local dir file
  dir=$(dirname "$1") file=$(basename "$(readlink -f "$1")")
  { dpkg-query -S "$dir/$file" || dpkg-query -S "/usr$dir/$file" || dpkg-query -S "${dir#/usr}/$file"; } 2>/dev/null |
    sed -n '1s/:.*//p'
}
needed=$(readelf -d "$work/root/usr/bin/sideralux" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[[ -n $needed ]] || fail "the program needs no library at all?"
for soname in $needed; do
  path=$(/sbin/ldconfig -p | awk -v s="$soname" '$1 == s && /x86-64/ && !found {print $NF; found = 1}')
  [[ -n $path ]] || fail "$soname, needed by the program, is not installed here"
  package=$(owner "$path" || true)
  [[ -n $package ]] || fail "no package holds $path"
  depends_on "$package" || fail "Depends lacks $package (for $soname): $depends"
done
# The viewer runs without cfitsio: only the tools open it, and they say what to install.
[[ $depends != *libcfitsio* ]] || fail "Depends holds cfitsio, which only the tools open: $depends"
file "$work/root/usr/bin/sideralux" | grep -q ', stripped' || fail "the program is not stripped"
gzip -t "$work/root/usr/share/man/man1/sideralux.1.gz" || fail "the manual page is not gzip"
echo "package: ok ($(basename "$deb"))"
