#!/usr/bin/env bash
# Runs the Windows test suites of a cross build under Wine, inside the isolated network
# namespace scripts/run-tests.sh has made, and nowhere else: the Wine server creates the
# sockets, so it starts here, with a Wine prefix of its own made here and stopped at the
# end. The peers are the Linux builds of the fake device and the fake TCP peer, started
# through a relay (tests/peerrelay.cpp) in the dev namespace or beside the tests.
#
# Each suite writes its result to a file (QTest's output to a pipe comes out empty under
# Wine). Every test function the Linux build of a suite has must have run on Windows; what
# did not, and what was skipped, is listed. The closing line counts test cases as QTest
# does: each data row once, initTestCase and cleanupTestCase included, over all suites.
#
#   scripts/run-tests.sh --command WIN_BUILD scripts/wine-tests.sh WIN_BUILD LINUX_BUILD QT_PREFIX [SUITE...]
set -euo pipefail

win=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
qt=$(cd "$3" && pwd)
shift 3

# Wine in this namespace, with a prefix of its own: $wine, $work, z(), cleanup on exit.
# shellcheck source=scripts/wine-env.sh
. "$(dirname "$0")/wine-env.sh"
relay_pid=""
cleanup() {
  [ -z "$relay_pid" ] || kill "$relay_pid" 2>/dev/null || true
  wine_cleanup
}
trap cleanup EXIT
wine_prefix wine-tests

# The relay, on a port below the ephemeral range, taken before any test runs.
export TEST_PEER_RELAY_PORT=29999
mkfifo "$work/relay.out"
"$linux/tests/peerrelay" "$TEST_PEER_RELAY_PORT" "$TEST_DEV_NETNS" >"$work/relay.out" &
relay_pid=$!
read -r ready <"$work/relay.out" || true
[ "$ready" = listening ] || { echo "wine-tests: the peer relay did not start" >&2; exit 1; }
# Keep the relay's output flowing (it says nothing more).
cat "$work/relay.out" >/dev/null &

export TEST_NETNS_CHECKED_BY_RUNNER=1
export FAKEDEVICE=$linux/tools/fakedevice FAKEPEER=$linux/tests/fakepeer
# Under Wine every socket call goes through the Wine server: the random flood's 100,000
# paced datagrams take about five minutes there, which is Qt Test's default limit for one
# test function, and over ten with two CPU-bound processes beside the run (measured). The
# same test, with the same count, gets thirty: a limit for a hang, not for speed.
export QTEST_FUNCTION_TIMEOUT=1800000

suites=("$@")
if [ ${#suites[@]} -eq 0 ]; then
  for exe in "$win"/tests/tst_*.exe; do suites+=("$(basename "$exe" .exe)"); done
fi

passed=0 failed=0 skipped=0
for name in "${suites[@]}"; do
  exe=$win/tests/$name.exe
  # Kept beside the build for a look after the run.
  out=$win/wine-tests/$name.txt
  mkdir -p "$win/wine-tests"
  rm -f "$out"
  t=$SECONDS
  set +e
  # The suite's limit stays above Qt Test's limit for one function (QTEST_FUNCTION_TIMEOUT
  # above), which on a busy machine the random flood's functions come near: a slow
  # function then fails under its own name, and the suite is not killed with no totals.
  (cd "$win/tests" && timeout 3600 "$wine" "$exe" -o "$(z "$out"),txt" >"$win/wine-tests/$name.stdout" 2>&1)
  status=$?
  set -e
  totals=$(sed -n 's/^Totals: \([0-9]*\) passed, \([0-9]*\) failed, \([0-9]*\) skipped.*/\1 \2 \3/p' "$out" 2>/dev/null)
  if [ -z "$totals" ]; then
    echo "wine-tests: $name ended with status $status and no totals:"
    tail -n 20 "$out" "$win/wine-tests/$name.stdout" 2>/dev/null | sed 's/^/  /' || true
    failed=$((failed + 1))
    continue
  fi
  read -r p f s <<<"$totals"
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  echo "wine-tests: $name: $p passed, $f failed, $s skipped ($((SECONDS - t)) s)"
  grep -E '^(FAIL!|SKIP|XPASS)' -A2 "$out" | sed 's/^/  /' || true

  # Every test function of the Linux build ran here too.
  if [ -x "$linux/tests/$name" ]; then
    while IFS= read -r fn; do
      fn=${fn%()}
      grep -qE "^[A-Z!]+ +: [A-Za-z_0-9]+::$fn\(" "$out" || {
        echo "  $name::$fn did not run on Windows"; failed=$((failed + 1)); }
    done < <(QT_QPA_PLATFORM=offscreen "$linux/tests/$name" -functions 2>/dev/null)
  else
    echo "  ($name has no Linux build in $linux to compare its test functions with)"
  fi
done

for exe in "$linux"/tests/tst_*; do
  name=$(basename "$exe")
  if [ ${#@} -eq 0 ] && [ -f "$exe" ] && [ -x "$exe" ] && [ ! -e "$win/tests/$name.exe" ]; then
    echo "wine-tests: $name is Linux only (README)"
  fi
done
echo "wine-tests: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
