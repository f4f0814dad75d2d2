#!/usr/bin/env bash
# Installs the Debian packages a step needs, only those that are missing. Runs as root
# (or through sudo when available).
#
#   scripts/install-deps.sh            building, the tests, the screenshots
#   scripts/install-deps.sh package    and the .deb with its checks (make package)
#   scripts/install-deps.sh windows    the Windows build, its packages and their checks under
#                                      Wine (make windows, make check-windows)
set -euo pipefail

# g++ brings the sanitizers' runtimes (libasan8, libubsan1, libtsan2) through its libgcc-dev.
packages=(cmake make g++ qt6-base-dev qt6-base-dev-tools libgl-dev iproute2 util-linux
          xvfb xauth imagemagick clang libclang-rt-14-dev fonts-dejavu-core fonts-dejavu-extra
          fonts-liberation2)
case "${1:-}" in
  "") ;;
  package) packages+=(dpkg-dev file lintian desktop-file-utils appstream x11-utils) ;;
  # The cross compiler; for Qt for Windows, Debian's qt6-base source (dpkg-source) built with
  # Ninja; the installer's makensis; Wine and xdotool to try the packages as a user would.
  windows) packages+=(g++-mingw-w64-x86-64-posix dpkg-dev ninja-build nsis wine wine64 xdotool) ;;
  *) echo "install-deps: unknown group '$1' (package, windows)" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: nothing missing"
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
