#!/usr/bin/env bash
# The Windows build under Wine beside the Linux build, in the same run and the same way:
# start-up to the window's first paint (median of STARTUP_RUNS, default 5, each timed from
# just before the program is started, so under Wine with Wine's own start) and the
# listener's datagrams per second with a peer in the same process; then, with the Linux peer
# in a process of its own, the window's rate beside a bare Winsock (on Linux: POSIX) echo
# loop's and a bare QUdpSocket loop's. All use the minimal platform with fonts, as the
# Windows tests do.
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
# A program that answers datagrams, started in the background and left running until
# stop_echo once it says ready.
start_echo() {
  local i
  : >"$work/echo.out"
  "$@" >"$work/echo.out" 2>/dev/null &
  echo_pid=$!
  for ((i = 0; i < 300; i++)); do
    grep -q ready "$work/echo.out" && return 0
    sleep 0.1
  done
  echo "bench-windows: $* did not start" >&2
  exit 1
}
stop_echo() {
  kill "$echo_pid" 2>/dev/null || true
  wait "$echo_pid" 2>/dev/null || true
}
# The figure of the Linux peer (32 datagrams in flight) against what start_echo "$@" started.
apart() {
  start_echo "$@"
  figure echo_datagrams_per_s "$linux/bench/bench_listener_rate" "$count" "$port"
  stop_echo
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print 0 }'; }

# The listener with the peer in its process (under Wine a Windows peer, which bounds the
# figure as much as the window does); then each echo in a process of its own against one
# and the same peer, the Linux one: the window alone, the floor (a bare echo loop, blocking
# recvfrom and sendto on a native socket, Winsock under Wine) and a bare QUdpSocket loop.
# The ratio holds the window against the floor, both met the same way.
for side in linux wine; do
  if [ "$side" = linux ]; then
    run=() rate=$linux/bench/bench_listener_rate echo_loop=$linux/bench/bare_echo
  else
    run=("$wine") rate=$win/bench/bench_listener_rate.exe echo_loop=$win/bench/bare_echo.exe
  fi
  echo "${side}_listener_datagrams_per_s: $(figure listener_datagrams_per_s "${run[@]}" "$rate" "$count") /s"
  port=6022
  listener=$(apart "${run[@]}" "$rate" --serve 120)
  port=6023
  bare=$(apart "${run[@]}" "$echo_loop" --port "$port" --raw 1 --buffer 4194304 --lifetime 120)
  qt_loop=$(apart "${run[@]}" "$echo_loop" --port "$port" --buffer 4194304 --lifetime 120)
  echo "${side}_listener_apart_datagrams_per_s: $listener /s"
  echo "${side}_bare_echo_datagrams_per_s: $bare /s"
  echo "${side}_qt_echo_datagrams_per_s: $qt_loop /s"
  echo "${side}_listener_vs_bare_ratio: $(ratio "$listener" "$bare")"
done
