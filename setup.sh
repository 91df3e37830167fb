#!/usr/bin/env bash
# Sets up everything SIDERALUX 3-D needs on Debian and then runs it, its tests or its benchmarks.
#   ./setup.sh run    build and start the viewer on the generated demo catalogues (drive D:)
#   ./setup.sh test   check the format and the shell scripts, build (plain, with clang, with
#                     address and undefined-behaviour sanitizers, with the thread sanitizer), run
#                     every test, clang-tidy, then the fuzz targets
#   ./setup.sh build  only install what is missing and build
#   ./setup.sh package  build the Debian package sideralux_VERSION_amd64.deb here and check it
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

packages=(cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev
          libpng-dev zlib1g-dev tmux clang libclang-rt-14-dev clang-format-14 clang-tidy
          shellcheck libcfitsio-dev libexpat1-dev fitsverify stilts python3-astropy)
# ISA-L inflates gzip catalogues (zlib does without it); pigz is bench/run's baseline.
optional=(libsdl2-dev libsixel-dev libisal-dev pigz)
# The window tests (a display, a screenshot, typed keys) and the manual page's check.
packages+=(xvfb xdotool x11-apps man-db groff-base)
# The stand-in for the terminal outside tmux in the pixels-through-tmux journey.
packages+=(python3)
# Only for ./setup.sh package (debhelper for the source package in debian/, which tests/install
# builds with dpkg-buildpackage).
packaging=(dpkg-dev file lintian debhelper)

missing() {
  local p out=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || out+=("$p")
  done
  echo "${out[@]:-}"
}

install_packages() {
  local need opt
  need=$(missing "${packages[@]}")
  opt=$(missing "${optional[@]}")
  [[ -z $need && -z $opt ]] && return 0
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "setup: these Debian packages are missing: $need $opt" >&2
      echo "setup: run this script as root or install sudo, then try again." >&2
      exit 1
    fi
  fi
  echo "setup: installing $need $opt"
  "${sudo[@]}" apt-get update -qq || true
  # shellcheck disable=SC2086
  [[ -n $need ]] && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq $need
  # The optional ones only add presenters; the build works without them.
  # shellcheck disable=SC2086
  [[ -n $opt ]] && { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq $opt ||
    echo "setup: optional packages not installed ($opt); continuing without them"; }
  return 0
}

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# The checkers, pinned by name: another version formats or reports differently.
clang_format=clang-format-14
clang_tidy=clang-tidy-14
run_clang_tidy=run-clang-tidy-14

# A step of the test command, with the time since the start (CI has a time limit to watch).
step() { echo "setup: $* (at ${SECONDS} s)"; }

# Every C++ file of the project, NUL-separated.
cxx_sources() {
  find src tests bench tools \( -name '*.h' -o -name '*.cpp' \) -not -path '*/corpus/*' -print0
}

# Every shell script of the project: *.sh and the files that start with a sh or bash line.
shell_scripts() {
  local f
  while IFS= read -r -d '' f; do
    if [[ $f == *.sh ]] || head -n 1 "$f" | grep -qE '^#!.*[/ ](ba)?sh$'; then
      printf '%s\0' "$f"
    fi
  done < <(find . \( -path ./.git -o -path './build*' -o -name corpus \) -prune -o -type f -print0)
}

check_format() {
  step "format check ($clang_format)"
  cxx_sources | xargs -0 "$clang_format" --dry-run --Werror
}

check_scripts() {
  step shellcheck
  shell_scripts | xargs -0 shellcheck -x
}

# clang-tidy over src/ and tests/ with the compile commands of DIR; the log is shown only when it
# finds something.
tidy() {  # DIR
  step "clang-tidy ($clang_tidy)"
  local log=$1/clang-tidy.log
  if ! "$run_clang_tidy" -clang-tidy-binary "$(command -v "$clang_tidy")" -p "$1" -j "$jobs" \
      -quiet "$here/src/" "$here/tests/" >"$log" 2>&1; then
    grep -vE '^(clang-tidy|[0-9]+ warnings? generated|Suppressed [0-9]+ warnings|Use -header-filter)' "$log" >&2
    echo "setup: clang-tidy found the above (full log: $log)" >&2
    return 1
  fi
}

case "${1:-run}" in
  build)
    install_packages
    build build
    ;;
  run)
    install_packages
    # The viewer and what it needs (the demo catalogues) only; `test` builds the tests and
    # benchmarks.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$jobs" --target sideralux demo_catalogs
    shift || true
    exec ./build/sideralux --drive "D=$here/build/demo" "$@"
    ;;
  test)
    install_packages
    check_format
    check_scripts
    step "plain build and tests"
    build build
    # The same tree with clang: a construct that only one compiler takes fails here, not later.
    step "clang build"
    CC=clang CXX=clang++ build build-clang
    (cd build && ctest --output-on-failure -j "$jobs")
    tidy build
    step "address and undefined-behaviour sanitizers"
    build build-asan -DSIDERALUX_SANITIZE=ON -DSIDERALUX_BENCH=OFF
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$here/tests/lsan.supp" \
      ctest --output-on-failure -j "$jobs")
    # The parallel engines (catalogue scan, star file save and load) under the thread sanitizer:
    # only the core tests are built.
    step "core tests with the thread sanitizer"
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIDERALUX_TSAN=ON \
      -DSIDERALUX_BENCH=OFF >/dev/null
    cmake --build build-tsan -j "$jobs" --target core_tests gen_catalog
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/tests/core_tests --gtest_brief=1
    step "fuzz targets"
    tests/fuzz/run.sh "${SIDERALUX_FUZZ_SECONDS:-15}"
    step "all passed"
    ;;
  package)
    packages+=("${packaging[@]}")
    install_packages
    # Debian's own compiler and linker flags (hardening), installed under /usr like a package;
    # warnings that only those flags bring are shown but do not stop the package.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
    build build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DSIDERALUX_TESTS=OFF -DSIDERALUX_BENCH=OFF -DSIDERALUX_WERROR=OFF \
      "-DCMAKE_CXX_FLAGS=$CPPFLAGS $(dpkg-buildflags --get CXXFLAGS)" \
      "-DCMAKE_C_FLAGS=$CPPFLAGS $(dpkg-buildflags --get CFLAGS)" \
      "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
    rm -f build-package/sideralux_*.deb
    (cd build-package && cpack -G DEB >/dev/null)
    cp build-package/sideralux_*.deb .
    deb=$(cd build-package && ls sideralux_*.deb)
    status=0
    report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
    # As root (a container) lintian says so; that is no finding about the package.
    grep -v 'running with root privileges' <<<"$report" || true
    [[ $status -eq 0 ]] || { echo "setup: lintian found errors in $deb" >&2; exit 1; }
    echo "setup: $here/$deb (install it with: sudo apt install ./$deb)"
    ;;
  *)
    echo "usage: $0 [run|test|build|package]" >&2
    exit 2
    ;;
esac
