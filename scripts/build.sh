#!/usr/bin/env bash
# Configures and builds one build directory, printing one line for the step and, when
# something is rebuilt, what the compiler does and says: none of make's directory lines
# or the build system's bookkeeping.
#
#   scripts/build.sh BUILD_DIR JOBS [cmake configure options...]
#   scripts/build.sh --target NAME... -- BUILD_DIR JOBS [options]   (only those targets)
set -euo pipefail
cd "$(dirname "$0")/.."

targets=()
if [ "${1:-}" = "--target" ]; then
  shift
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=(--target "$1"); shift; done
  shift
fi
dir=$1 jobs=$2
shift 2

cmake -S . -B "$dir" "$@" >/dev/null

quiet='^\[ *[0-9]+%\] (Built target|Automatic MOC and UIC for target)|^Consolidate compiler generated dependencies|^Scanning dependencies|^g?make(\[[0-9]+\])?: (Entering|Leaving) directory'
set +e
GNUMAKEFLAGS=--no-print-directory cmake --build "$dir" -j"$jobs" "${targets[@]}" 2>&1 | {
  shown=0
  while IFS= read -r line; do
    [[ $line =~ $quiet ]] && continue
    printf '%s\n' "$line"
    shown=1
  done
  exit $shown
}
statuses=("${PIPESTATUS[@]}")
set -e
[ "${statuses[0]}" -eq 0 ] || { echo "build: $dir failed" >&2; exit 1; }
if [ "${statuses[1]}" -eq 0 ]; then echo "build: $dir is up to date"; else echo "build: $dir built"; fi
