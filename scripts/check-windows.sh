#!/usr/bin/env bash
# Compiles every source of the program and of the fake device for Windows, syntax only,
# with Debian's mingw-w64 cross compiler against the installed Qt headers: Q_OS_WIN is
# defined there, so the Windows branches are compiled and the POSIX ones left out. The
# window's design header comes from uic, as in a build. Also compiles the icon resource.
#
#   scripts/check-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=x86_64-w64-mingw32-g++-posix
windres=x86_64-w64-mingw32-windres
qt=/usr/include/x86_64-linux-gnu/qt6
uic=/usr/lib/qt6/libexec/uic
for tool in "$cxx" "$windres" "$uic"; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "check-windows: $tool is missing (scripts/install-deps.sh windows)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$uic" src/Unit1.ui -o "$work/ui_Unit1.h"

# Qt's headers are taken as system headers: what they say about being a Linux build of Qt
# (dllimport attributes) is none of this project's business.
version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
flags=(-std=c++17 -fsyntax-only -Wall -Wextra -Werror
       -DUNICODE -D_UNICODE -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_NETWORK_LIB
       "-DFAKEDEVICE_VERSION=\"$version\""
       -I src -I tools -I "$work"
       -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui" -isystem "$qt/QtWidgets" -isystem "$qt/QtNetwork")

# The compiler must take these headers as Windows ones.
printf '%s\n' '#include <QtGlobal>' '#if !defined(Q_OS_WIN) || defined(Q_OS_UNIX)' \
  '#error "not compiled as Windows"' '#endif' >"$work/probe.cpp"
"$cxx" "${flags[@]}" "$work/probe.cpp"

passed=0
failed=0
while IFS= read -r source; do
  if "$cxx" "${flags[@]}" "$source"; then
    passed=$((passed + 1))
  else
    echo "check-windows: $source FAILED"
    failed=$((failed + 1))
  fi
done < <(find src tools -name '*.cpp' | sort)

for rc in dist/windows/*.rc; do
  if "$windres" "$rc" -O coff -o "$work/resource.o"; then
    passed=$((passed + 1))
  else
    echo "check-windows: $rc FAILED"
    failed=$((failed + 1))
  fi
done

echo "check-windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
