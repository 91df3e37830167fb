#!/usr/bin/env bash
# The Debian source package: dpkg-buildpackage -us -uc in a copy of the tree builds the source and
# the binary package, lintian finds neither an error nor a warning in either, and the binary
# package is the one CPack makes from the build: the same files with the same modes, and the same
# name, version, architecture, maintainer, dependencies, recommendations, section and description.
#   check_source_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
for tool in dpkg-buildpackage dh lintian dpkg-deb cpack; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (./setup.sh package installs it): skipped" >&2; exit 77; }
done
for f in control rules changelog copyright source/format; do
  [[ -f $source/debian/$f ]] || { echo "FAIL: the source package lacks debian/$f" >&2; exit 1; }
done
dpkg-checkbuilddeps "$source/debian/control" 2>/dev/null ||
  { echo "the Build-Depends are not all installed: skipped" >&2; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/sideralux-source.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
tree=$work/sideralux-$version
mkdir "$tree"
# The tree as it is, without the build folders and the repository.
tar -C "$source" -c --exclude='./build*' --exclude=./.git --exclude='./obj-*' . | tar -x -C "$tree"
(cd "$tree" && DEB_BUILD_OPTIONS=parallel=4 dpkg-buildpackage -us -uc >"$work/build.log" 2>&1) ||
  { tail -40 "$work/build.log" >&2; fail "dpkg-buildpackage failed"; }
for f in "sideralux_$version.dsc" "sideralux_$version.tar.xz" "sideralux_${version}_amd64.deb"; do
  [[ -f $work/$f ]] || fail "dpkg-buildpackage made no $f: $(ls "$work")"
done

status=0
report=$(lintian --fail-on error,warning "$work/sideralux_${version}_amd64.changes" 2>&1) || status=$?
report=$(grep -v 'running with root privileges' <<<"$report" || true)
[[ -n $report ]] && echo "$report"
[[ $status -eq 0 ]] || fail "lintian reports errors or warnings on the source or binary package"
! grep -q '^[EW]:' <<<"$report" || fail "lintian reports errors or warnings"

mkdir "$work/cpack"
cpack -G DEB -B "$work/cpack" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
cpack_deb=$work/cpack/sideralux_${version}_amd64.deb
[[ -f $cpack_deb ]] || fail "CPack made no sideralux_${version}_amd64.deb: $(ls "$work/cpack")"
dh_deb=$work/sideralux_${version}_amd64.deb

# Modes and paths; the archive root "./" only dpkg-deb lists.
files() { dpkg-deb -c "$1" | awk '$6 != "./" {print $1, $6}' | sort -k2; }
diff <(files "$cpack_deb") <(files "$dh_deb") >"$work/files.diff" ||
  fail "the packages hold different files (< CPack, > dpkg-buildpackage): $(cat "$work/files.diff")"
for field in Package Version Architecture Maintainer Depends Recommends Section Priority Description; do
  a=$(dpkg-deb -f "$cpack_deb" "$field")
  b=$(dpkg-deb -f "$dh_deb" "$field")
  [[ $a == "$b" ]] || fail "$field differs: CPack \"$a\", dpkg-buildpackage \"$b\""
done
echo "source package: ok (sideralux_$version.dsc, $(basename "$dh_deb"))"
