#!/usr/bin/env bash
# The Windows build under Wine beside the Linux build, in the same run and the same way:
# start-up to the window's first paint (median of STARTUP_RUNS, default 5, each timed from
# just before the program is started, so under Wine with Wine's own start) and the
# listener's datagrams per second with a peer in the same process. Both use the minimal
# platform with fonts, as the Windows tests do. A baseline; there is no target.
#
#   scripts/run-tests.sh --command WIN_BUILD scripts/bench-windows.sh WIN_BUILD LINUX_BUILD QT_PREFIX
set -euo pipefail

win=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
qt=$(cd "$3" && pwd)

# shellcheck source=scripts/wine-env.sh
. "$(dirname "$0")/wine-env.sh"
trap wine_cleanup EXIT
wine_prefix bench-windows
export QT_QPA_PLATFORM=minimal:enable_fonts
cd "$work"

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The figure named $1 from the output of the command that follows.
figure() {
  local name=$1
  shift
  "$@" 2>/dev/null | tr -d '\r' | sed -n "s/^$name: \([0-9.]*\) .*/\1/p"
}
startup() {
  local runs=() i
  for ((i = 0; i < ${STARTUP_RUNS:-5}; i++)); do
    runs+=("$(BENCH_T0_US=${EPOCHREALTIME/./} figure startup_ms "$@")")
  done
  echo "  [${runs[*]} ms]" >&2
  median "${runs[@]}"
}

echo "linux_startup_median: $(startup "$linux/bench/bench_startup") ms"
echo "wine_startup_median: $(startup "$wine" "$win/bench/bench_startup.exe") ms"
count=${RATE_COUNT:-20000}
echo "linux_listener_datagrams_per_s: $(figure listener_datagrams_per_s "$linux/bench/bench_listener_rate" "$count") /s"
echo "wine_listener_datagrams_per_s: $(figure listener_datagrams_per_s "$wine" "$win/bench/bench_listener_rate.exe" "$count") /s"
