#!/usr/bin/env bash
# The Windows build from Debian: Qt for Windows (built once into a cache by
# scripts/build-qt-windows.sh, reused after), then the program, the fake device and the
# tests cross-built from this tree with cmake/mingw-w64-x86_64.cmake, then the ZIP and
# the installer (CPack). Prints each stage's time and the packages' sizes.
#
#   scripts/build-windows.sh BUILD_DIR JOBS [cmake configure options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1 jobs=$2
shift 2

stage_start=0
stage() { stage_start=$(date +%s); }
took() { echo "windows: $1 in $(( $(date +%s) - stage_start )) s"; }

stage
qt=$(JOBS=$jobs scripts/build-qt-windows.sh | tail -n 1)
took "Qt for Windows ready ($qt)"

stage
scripts/build.sh "$dir" "$jobs" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_PREFIX_PATH="$qt" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON "$@"
took "cross build ($dir)"

stage
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$dir/CPackConfig.cmake")
name=device-commissioner-$version-win64
rm -f "$dir/$name.zip" "$dir/$name-setup.exe"
if ! (cd "$dir" && cpack -G "ZIP;NSIS") >"$dir/cpack.log" 2>&1; then
  cat "$dir/cpack.log" >&2
  echo "windows: cpack failed" >&2
  exit 1
fi
took "packages made"

# Each under 15 MB: over that, something came in that the program does not need.
limit=$((15 * 1024 * 1024))
for package in "$dir/$name.zip" "$dir/$name-setup.exe"; do
  [ -f "$package" ] || { echo "windows: $package was not made" >&2; exit 1; }
  size=$(stat -c %s "$package")
  echo "windows: $package, $(awk -v size="$size" 'BEGIN { printf "%.1f MB", size / 1048576 }')"
  [ "$size" -lt "$limit" ] || { echo "windows: $package is over 15 MB" >&2; exit 1; }
done
