#!/usr/bin/env bash
# Sets up everything SIDERALUX 3-D needs on Debian and then runs it, its tests or its benchmarks.
#   ./setup.sh run    build and start the viewer on the generated demo catalogues (drive D:)
#   ./setup.sh test   build (plain and with sanitizers), run every test, then the fuzz targets
#   ./setup.sh build  only install what is missing and build
#   ./setup.sh package  build the Debian package sideralux_VERSION_amd64.deb here and check it
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

packages=(cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev
          libpng-dev zlib1g-dev tmux clang libclang-rt-14-dev
          libcfitsio-dev fitsverify stilts python3-astropy)
optional=(libsdl2-dev libsixel-dev)
# The window tests (a display, a screenshot, typed keys) and the manual page's check.
packages+=(xvfb xdotool x11-apps man-db groff-base)
# Only for ./setup.sh package.
packaging=(dpkg-dev file lintian)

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
    build build
    (cd build && ctest --output-on-failure -j "$jobs")
    build build-asan -DSIDERALUX_SANITIZE=ON -DSIDERALUX_BENCH=OFF
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")
    tests/fuzz/run.sh "${SIDERALUX_FUZZ_SECONDS:-15}"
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
