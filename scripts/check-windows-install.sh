#!/usr/bin/env bash
# Tries the Windows packages as a user would, under Wine: runs the installer silently into a
# fresh Wine prefix, checks the installed files (those of the ZIP, and the uninstaller), the
# Start-menu shortcut and the "Apps & features" entry, starts the program from its shortcut
# under Xvfb and takes the screenshots docs/*-windows.png, closes it, uninstalls silently
# and checks that nothing is left; then unpacks the ZIP and starts the program and the fake
# device from it.
#
# The Wine server makes the programs' sockets, so Wine runs only inside a network namespace
# of its own with only the loopback in it, with a prefix made there and its server ended
# at the end. Root only (unshare).
#
#   scripts/check-windows-install.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
say() { echo "windows-install-check: $*"; }
fail() { echo "windows-install-check: FAILED: $*" >&2; exit 1; }

if [ "${WINCHECK_STAGE:-}" != isolated ]; then
  [ "$(id -u)" -eq 0 ] || fail "needs root: Wine runs in a network namespace of its own"
  dir=$(cd "$1" && pwd)
  exec unshare --net -- env WINCHECK_STAGE=isolated "$0" "$dir"
fi

dir=$1
began=$(date +%s)
ip link set lo up
[ "$(ip -o link show | wc -l)" -eq 1 ] || fail "not in an isolated network namespace"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$dir/CPackConfig.cmake")
name=device-commissioner-$version-win64
zip=$dir/$name.zip
setup=$dir/$name-setup.exe
[ -f "$zip" ] && [ -f "$setup" ] || fail "no $zip or $setup: make windows first"
title="Наладка устройства"

work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: the programs need neither, and Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
xvfb=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The display, here too: a unix socket only.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x900x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(cat "$work/display")

start=$(date +%s)
wine wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; fail "wineboot"; }
wineserver -w
say "fresh Wine prefix in $(( $(date +%s) - start )) s"
drive_c=$WINEPREFIX/drive_c
instdir="$drive_c/Program Files/Device Commissioner"

# What the ZIP holds, less its top folder: the installer must put the same files in place.
cmake -E tar tf "$zip" | grep -v '/$' | sed "s|^$name/||" | sort >"$work/zip-files.txt"
for file in device-commissioner.exe device-commissioner-fakedevice.exe Qt6Core.dll Qt6Gui.dll \
            Qt6Widgets.dll Qt6Network.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
            libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll README.txt \
            licenses/device-commissioner.txt licenses/Qt/LGPL-3.0-only.txt; do
  grep -qxF "$file" "$work/zip-files.txt" || fail "the ZIP lacks $file"
done
if grep -q 'qoffscreen\|qminimal\|Qt6Test' "$work/zip-files.txt"; then
  fail "the ZIP carries what only the tests need: $(grep 'qoffscreen\|qminimal\|Qt6Test' "$work/zip-files.txt" | tr '\n' ' ')"
fi
say "the ZIP holds $(wc -l <"$work/zip-files.txt") files, the programs with their DLLs, plugins, README and licences"

# Waits for the program's window; prints its id.
window_of() {
  local window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Form1$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || fail "$1: the window did not appear"
  echo "$window"
}
# Closes the program as its window's close box does, and waits for Wine to be done.
close_program() {
  wine taskkill /im device-commissioner.exe >/dev/null 2>&1 || fail "taskkill"
  timeout 60 wineserver -w || fail "the program did not end after WM_CLOSE"
}

# 1. The installer, silently, as "setup.exe /S".
start=$(date +%s)
wine "$setup" /S >"$work/setup.log" 2>&1 || { cat "$work/setup.log" >&2; fail "$setup /S"; }
wineserver -w
(cd "$instdir" && find . -type f | sed 's|^\./||' | sort) >"$work/installed-files.txt"
diff <(echo Uninstall.exe | cat - "$work/zip-files.txt" | sort) "$work/installed-files.txt" >&2 ||
  fail "the installer's files are not the ZIP's and Uninstall.exe"
say "installed into C:\\Program Files\\Device Commissioner in $(( $(date +%s) - start )) s: the ZIP's files and Uninstall.exe"

# The program a window without a console, the fake device a console program; both carry
# their version for Explorer's properties.
subsystem() { x86_64-w64-mingw32-objdump -p "$instdir/$1" | sed -n 's/^Subsystem.*(\(.*\))$/\1/p'; }
[ "$(subsystem device-commissioner.exe)" = "Windows GUI" ] || fail "device-commissioner.exe is not a GUI program"
[ "$(subsystem device-commissioner-fakedevice.exe)" = "Windows CUI" ] ||
  fail "device-commissioner-fakedevice.exe is not a console program"
for exe in device-commissioner.exe device-commissioner-fakedevice.exe; do
  strings -el "$instdir/$exe" >"$work/strings.txt"
  grep -qx ProductVersion "$work/strings.txt" && grep -qx "$version" "$work/strings.txt" &&
    grep -qx "$exe" "$work/strings.txt" || fail "$exe carries no version information $version"
done
say "device-commissioner.exe: GUI, device-commissioner-fakedevice.exe: console, both with version $version"

shortcut=$(find "$drive_c" -path '*/Start Menu/Programs/*' -name "$title.lnk" | head -1)
[ -n "$shortcut" ] || fail "no Start-menu shortcut \"$title\""
strings -el "$shortcut" | grep -q 'device-commissioner\.exe' || grep -qa 'device-commissioner\.exe' "$shortcut" ||
  fail "the shortcut $shortcut does not start device-commissioner.exe"
menu_folder=$(dirname "$shortcut")
say "Start menu: ${shortcut#"$drive_c/"}"

registry_key=$(sed -n 's/^set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "\(.*\)")$/\1/p' "$dir/CPackConfig.cmake")
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$registry_key"
# Exported as Windows writes .reg files, UTF-16: the console's code page would lose the Cyrillic.
wine reg export "$key" 'C:\uninstall-key.reg' /y >/dev/null 2>&1 || fail "no \"Apps & features\" entry $key"
iconv -f UTF-16 -t UTF-8 "$drive_c/uninstall-key.reg" | tr -d '\r' >"$work/uninstall-key.txt"
rm "$drive_c/uninstall-key.reg"
value() { sed -n "s/^\"$1\"=\"\(.*\)\"\$/\1/p" "$work/uninstall-key.txt"; }
[ "$(value DisplayName)" = "$title" ] || fail "DisplayName is \"$(value DisplayName)\", not \"$title\""
[ "$(value DisplayVersion)" = "$version" ] || fail "DisplayVersion is \"$(value DisplayVersion)\", not $version"
[ "$(value DisplayIcon)" = 'C:\\Program Files\\Device Commissioner\\device-commissioner.exe' ] ||
  fail "DisplayIcon is \"$(value DisplayIcon)\""
[ "$(value UninstallString)" = '\"C:\\Program Files\\Device Commissioner\\Uninstall.exe\"' ] ||
  fail "UninstallString is \"$(value UninstallString)\""
say "\"Apps & features\": $title $version, with the program's icon and the uninstaller"

# 2. Started from its shortcut, as from the Start menu: the three tabs as docs/screenshots.sh
# takes them on Linux (same tab positions).
wine start /unix "$shortcut" >"$work/start.log" 2>&1 || { cat "$work/start.log" >&2; fail "start $shortcut"; }
window=$(window_of "the installed program")
sleep 1.5
shoot() { import -window "$window" "$top/docs/$1-windows.png"; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.7; }
shoot tab-network-settings
click 50 101
shoot tab-work-socket
click 268 101
shoot tab-stream
say "the installed program shows its window; docs/tab-{network-settings,work-socket,stream}-windows.png"
close_program
[ -f "$instdir/iphist.dat" ] || fail "the program wrote no iphist.dat into its working folder"
say "closed, it wrote iphist.dat into its working folder, the installation folder"

# 3. Uninstalled silently, nothing of it is left.
wine "$instdir/Uninstall.exe" /S >"$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log" >&2; fail "Uninstall.exe /S"; }
wineserver -w
[ ! -e "$instdir" ] || fail "left after uninstalling: $(cd "$instdir" && find . | tr '\n' ' ')"
[ ! -e "$menu_folder" ] || fail "left after uninstalling: the Start-menu folder $menu_folder"
! wine reg query "$key" >/dev/null 2>&1 || fail "left after uninstalling: $key"
! wine reg query "HKLM\\Software\\The Device Commissioner developers" >/dev/null 2>&1 ||
  fail "left after uninstalling: HKLM\\Software\\The Device Commissioner developers"
wineserver -w
say "uninstalled: no folder, no shortcut, no registry entry left"

# 4. The ZIP, unpacked into a folder of the user's, started from there.
unpacked="$drive_c/users/Public/$name"
(cd "$drive_c/users/Public" && cmake -E tar xf "$zip")
(cd "$unpacked" && wine device-commissioner.exe >"$work/zip-program.log" 2>&1 &)
window_of "the program from the ZIP" >/dev/null
close_program
[ -f "$unpacked/iphist.dat" ] || fail "the program from the ZIP wrote no iphist.dat"
say "from the ZIP: the program shows its window and writes iphist.dat beside itself"

# The fake device is a console program: a mistake on its command line is one line on the
# console's standard error and exit status 2. (Its --help, on standard output, comes out
# empty under Wine when redirected, as QTest's output does.)
status=0
(cd "$unpacked" && timeout 60 wine device-commissioner-fakedevice.exe --no-such-option) >"$work/fakedevice-usage.txt" 2>&1 ||
  status=$?
timeout 60 wineserver -w || fail "device-commissioner-fakedevice.exe --no-such-option did not end"
[ "$status" -eq 2 ] && grep -q "Unknown option 'no-such-option'" "$work/fakedevice-usage.txt" ||
  { cat "$work/fakedevice-usage.txt" >&2; fail "device-commissioner-fakedevice.exe --no-such-option: status $status, not 2 with the reason"; }
# And it does its work: on the loopback, a datagram sent to it reaches its log.
(cd "$unpacked" && wine device-commissioner-fakedevice.exe --listen 127.0.0.1:4000 --log 'C:\fakedevice.log' \
   >"$work/fakedevice.txt" 2>&1 &)
for _ in $(seq 100); do ss -Huln 'sport = 4000' | grep -q . && break; sleep 0.2; done
printf 'GO' >/dev/udp/127.0.0.1/4000
for _ in $(seq 50); do grep -q ' GO$' "$drive_c/fakedevice.log" 2>/dev/null && break; sleep 0.2; done
wine taskkill /f /im device-commissioner-fakedevice.exe >/dev/null 2>&1 || true
timeout 60 wineserver -w || fail "the fake device did not end"
grep -q '^127\.0\.0\.1:[0-9]* GO$' "$drive_c/fakedevice.log" 2>/dev/null ||
  { cat "$work/fakedevice.txt" >&2; fail "the fake device from the ZIP did not log the datagram GO"; }
say "from the ZIP: device-commissioner-fakedevice.exe reports a wrong option on the console and logs a datagram sent to it"
say "passed in $(( $(date +%s) - began )) s"
