#!/usr/bin/env bash
# Builds Qt for Windows x64 from Debian's own qt6-base source, the version the host Qt has,
# with only what the program and its tests use, and installs it into a cache outside the
# tree. The cache is keyed by the Qt version, the options below and the compiler, so a
# change of any of them builds anew; a finished build is reused. Prints the prefix as its
# last line.
#
#   scripts/build-qt-windows.sh            (QT_WINDOWS_CACHE overrides the cache folder)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
toolchain=$top/cmake/mingw-w64-x86_64.cmake

# Only what the program, the fake device and the tests use. Each OFF below has a reason:
# no OpenGL (and so no dynamic GL, without which the platform plugin does not compile), no
# SSL (and so no Schannel), no tablet support (Debian's source lacks wintab). The bundled
# third-party libraries are built in, as Windows has none of them.
options=(
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF
  -DFEATURE_ssl=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF -DFEATURE_jpeg=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF
)

version=$(dpkg-query -W -f='${Version}' qt6-base-dev)          # e.g. 6.4.2+dfsg-10
# The cache key: the options and the compiler, not this script's wording.
compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER \(.*\))$/\1/p' "$toolchain" | sed 's/${MINGW_TRIPLET}/x86_64-w64-mingw32/')
key=$(printf '%s\n' "${options[@]}" "$("$compiler" --version | head -1)" | sha256sum | cut -c1-12)
cache=${QT_WINDOWS_CACHE:-/var/cache/device-commissioner}
prefix=$cache/qt-windows-${version//[^A-Za-z0-9.+-]/_}-$key

if [ -f "$prefix/.complete" ]; then
  echo "qt-windows: cached in $prefix" >&2
  echo "$prefix"
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
start=$(date +%s)

# The source package of the same suite as the binary one.
if ! apt-get source --print-uris "qt6-base=$version" >/dev/null 2>&1; then
  list=/etc/apt/sources.list.d/device-commissioner-src.sources
  echo "qt-windows: adding Debian's source packages to apt ($list)" >&2
  sed -n '/^Types:/,/^$/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null \
    | sed 's/^Types: deb$/Types: deb-src/' | $sudo tee "$list" >/dev/null
  [ -s "$list" ] || {
    echo "qt-windows: no Debian source entry found to copy into $list" >&2; exit 1; }
  $sudo apt-get update -qq
fi

work=$cache/qt-windows-work
$sudo rm -rf "$work"
$sudo mkdir -p "$work"
$sudo chown "$(id -u):$(id -g)" "$work" "$cache"
( cd "$work" && apt-get source -qq --download-only "qt6-base=$version" >/dev/null \
  && dpkg-source -x --no-check qt6-base_*.dsc src >/dev/null )
echo "qt-windows: source unpacked ($(( $(date +%s) - start )) s)" >&2

cmake -S "$work/src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  "${options[@]}" \
  >"$work/configure.log" 2>&1 || {
    tail -40 "$work/configure.log" >&2; echo "qt-windows: configure failed ($work/configure.log)" >&2; exit 1; }
echo "qt-windows: configured ($(( $(date +%s) - start )) s)" >&2

jobs=${JOBS:-$(nproc)}
cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 || {
  tail -40 "$work/build.log" >&2; echo "qt-windows: build failed ($work/build.log)" >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1
# Qt's licence texts and Debian's record of every file's licence (the bundled libraries'
# too) go with the DLLs into a package; Qt's install leaves them out.
mkdir -p "$prefix/share/doc/qt6-base"
cp -r "$work/src/LICENSES" "$work/src/debian/copyright" "$prefix/share/doc/qt6-base/"
touch "$prefix/.complete"
rm -rf "$work"
# Older builds of other versions or options are of no further use.
find "$cache" -maxdepth 1 -name 'qt-windows-*' ! -path "$prefix" -exec rm -rf {} +
echo "qt-windows: built Qt $version for Windows in $(( $(date +%s) - start )) s, $(du -sh "$prefix" | cut -f1)" >&2
echo "$prefix"
