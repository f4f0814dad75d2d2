#!/usr/bin/env bash
# The Windows build, tested: built as make windows builds it (scripts/build-windows.sh:
# Qt for Windows from its cache, the program, the fake device and the tests, the
# packages), the Linux peers the tests talk to, then every Windows test suite under Wine
# inside an isolated network namespace (scripts/wine-tests.sh). Prints each stage's time.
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
# Configured as make build configures it, so that the Linux build is not redone.
stage "the Linux peers" scripts/build.sh --target fakedevice fakepeer peerrelay -- \
  "$linux" "$jobs" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"

# shellcheck disable=SC2086 # SUITES is a list of names
stage "the tests under Wine" scripts/run-tests.sh --command "$win" \
  "$PWD/scripts/wine-tests.sh" "$PWD/$win" "$PWD/$linux" "$qt" ${SUITES:-}
echo "check-windows: all stages took $((SECONDS - begin)) s"
