#!/usr/bin/env bash
# The window presenter's unit tests, which skip without a display, run on a virtual X server: here
# a skip is a failure, except when the program was built without SDL2.
#   run_presenter_tests.sh GFX_TESTS
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=xvfb.sh
source "$(dirname "$0")/xvfb.sh"
xvfb_start
trap xvfb_stop EXIT
out=$("$1" --gtest_filter='Window.*' 2>&1)
status=$?
echo "$out"
if grep -q 'bez SDL2' <<<"$out"; then
  echo "built without SDL2: skipped" >&2
  exit 77
fi
grep -q '^\[  PASSED  \] [1-9]' <<<"$out" || { echo "FAIL: no window test passed" >&2; exit 1; }
if grep -q '^\[  SKIPPED \]' <<<"$out"; then
  echo "FAIL: a window test skipped although a display was there" >&2
  exit 1
fi
exit $status
