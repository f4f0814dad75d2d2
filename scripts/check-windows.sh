#!/usr/bin/env bash
# The Windows build, tested: built as make windows builds it (scripts/build-windows.sh:
# Qt for Windows from its cache, the program, the fake device and the tests, the
# packages), the Linux build whose peers the tests talk to, then every Windows test suite
# under Wine inside an isolated network namespace (scripts/wine-tests.sh). Prints each
# stage's time.
#
#   scripts/check-windows.sh WIN_BUILD LINUX_BUILD JOBS [cmake options for both builds...]
#   SUITES="tst_udp tst_tcp" scripts/check-windows.sh ...     (only those suites)
set -euo pipefail
cd "$(dirname "$0")/.."

win=$1 linux=$2 jobs=$3
shift 3
begin=$SECONDS
stage() {
  local name=$1 t=$SECONDS status=0
  shift
  "$@" || status=$?
  echo "check-windows: $name took $((SECONDS - t)) s"
  return $status
}

stage "the Windows build" scripts/build-windows.sh "$win" "$jobs" "$@"
# The same Qt, from its cache: the tests load its libraries and plugins.
qt=$(scripts/build-qt-windows.sh 2>/dev/null | tail -1)
# The Linux build, configured as make build configures it (after make test nothing is
# redone): its peers serve the Windows tests, and its test suites list the test functions
# each Windows suite must have run.
stage "the Linux build" scripts/build.sh "$linux" "$jobs" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"

# shellcheck disable=SC2086 # SUITES is a list of names
stage "the tests under Wine" scripts/run-tests.sh --command "$win" \
  "$PWD/scripts/wine-tests.sh" "$PWD/$win" "$PWD/$linux" "$qt" ${SUITES:-}
echo "check-windows: all stages took $((SECONDS - begin)) s"
