#!/usr/bin/env bash
# Builds the Debian package in a build directory of its own (optimised, with Debian's
# hardening flags, without the tests), then checks it: the menu entry with
# desktop-file-validate, the AppStream file with appstreamcli, the package with lintian.
#
#   scripts/package.sh BUILD_DIR JOBS [cmake configure options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1 jobs=$2
shift 2
export DEB_BUILD_MAINT_OPTIONS=hardening=+all

scripts/build.sh "$dir" "$jobs" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" "$@"

rm -f "$dir"/*.deb
if ! (cd "$dir" && cpack -G DEB) >"$dir/cpack.log" 2>&1; then
  cat "$dir/cpack.log" >&2
  echo "package: cpack failed" >&2
  exit 1
fi
deb=$(ls "$dir"/*.deb)
echo "package: $deb"

desktop-file-validate dist/device-commissioner.desktop
echo "package: desktop-file-validate passed"
appstreamcli validate --no-net --pedantic dist/*.metainfo.xml | grep -v '^$' | sed 's/^/package: appstream: /'
# lintian says that root should not run it; here root builds, so that is no news.
lintian --fail-on error --display-info "$deb" 2> >(grep -v 'running with root privileges' >&2) |
  sed 's/^/package: lintian: /'
echo "package: lintian found no errors"
