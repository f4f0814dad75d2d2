#!/usr/bin/env bash
# Tries the Windows packages as a user would, under Wine: runs the installer silently into a
# fresh Wine prefix, checks the installed files (those of the ZIP, and the uninstaller), the
# Start-menu shortcut, the "Apps & features" entry and the firewall rules the installer asked
# for; installs again and checks the rules are not doubled; starts the program from its
# shortcut under Xvfb with the installation folder not writable by the user, takes the
# screenshots docs/*-windows.png, closes it and checks that its history file is in the
# user's profile; uninstalls silently and checks that nothing is left, firewall rules
# included; then unpacks the ZIP and starts the program and the fake device from it.
#
# Wine runs as an unprivileged user (nobody), in a prefix and home of that user's own: so
# a folder made root's is as closed to the program as Program Files is to a standard user
# on Windows. Wine's netsh does nothing, so the prefix gets the stand-in netsh.exe of the
# cross build (tests/netshstandin.cpp), which logs every command line it is given.
#
# The Wine server makes the programs' sockets, so Wine runs only inside a network namespace
# of its own with only the loopback in it, with a prefix made there and its server ended
# at the end. Root only (unshare, setpriv).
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
netsh_standin=$dir/tests/netsh.exe
[ -f "$zip" ] && [ -f "$setup" ] && [ -f "$netsh_standin" ] || fail "no $zip, $setup or $netsh_standin: make windows first"
title="Наладка устройства"

# Everything Wine touches belongs to the user it runs as.
user=nobody
uid=$(id -u "$user") gid=$(id -g "$user")
work=$(mktemp -d)
chmod 755 "$work"
home=$work/home
mkdir "$home"
cp "$zip" "$setup" "$home/"
zip=$home/$(basename "$zip") setup=$home/$(basename "$setup")
chown -R "$uid:$gid" "$home"
export WINEPREFIX=$home/wine WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: the programs need neither, and Wine would offer to download them. The
# prefix's own netsh.exe before Wine's built-in one.
export WINEDLLOVERRIDES="mscoree,mshtml=;netsh.exe=n"
unset XDG_RUNTIME_DIR
user_run=(env HOME="$home" USER="$user" LOGNAME="$user" setpriv --reuid="$uid" --regid="$gid" --clear-groups --)
as_user() { "${user_run[@]}" "$@"; }
xvfb=""
cleanup() {
  as_user wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The display, here too: a unix socket only, open to the user Wine runs as.
Xvfb -displayfd 3 -nolisten tcp -ac -screen 0 1280x900x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(cat "$work/display")

start=$(date +%s)
as_user wine wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; fail "wineboot"; }
as_user wineserver -w
drive_c=$WINEPREFIX/drive_c
instdir="$drive_c/Program Files/Device Commissioner"
profile="$drive_c/users/$user"
[ -d "$profile" ] || fail "Wine made no profile $profile"
netsh_log=$drive_c/windows/system32/netsh.log
install -o "$uid" -g "$gid" -m 755 "$netsh_standin" "$drive_c/windows/system32/netsh.exe"
say "fresh Wine prefix of the user $user in $(( $(date +%s) - start )) s, with the stand-in netsh.exe"

# What the ZIP holds, less its top folder: the installer must put the same files in place.
cmake -E tar tf "$zip" | grep -v '/$' | sed "s|^$name/||" | sort >"$work/zip-files.txt"
for file in device-commissioner.exe device-commissioner-fakedevice.exe Qt6Core.dll Qt6Gui.dll \
            Qt6Widgets.dll Qt6Network.dll platforms/qwindows.dll \
            libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll README.txt \
            licenses/device-commissioner.txt licenses/Qt/LGPL-3.0-only.txt; do
  grep -qxF "$file" "$work/zip-files.txt" || fail "the ZIP lacks $file"
done
# The native style, under its name before Qt 6.7 or after.
[ "$(grep -cxE 'styles/q(windowsvista|modernwindows)style\.dll' "$work/zip-files.txt")" -eq 1 ] ||
  fail "the ZIP lacks the Windows style plugin"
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
  as_user wine taskkill /im device-commissioner.exe >/dev/null 2>&1 || fail "taskkill"
  timeout 60 "${user_run[@]}" wineserver -w || fail "the program did not end after WM_CLOSE"
}

# The inbound firewall rules there would be after the netsh commands logged so far, one line
# each, "name|program|protocol|dir|action|profile|remoteip|enable" and any other setting:
# "add rule" adds one, "delete rule" removes every rule that has all the settings it names.
firewall_rules() {
  [ -f "$netsh_log" ] || return 0
  awk '
    # The words of a command line; a quoted stretch is part of its word, without the quotes.
    function words(line, w,   n, i, c, quoted, word) {
      n = 0; word = ""; quoted = 0
      for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (c == "\"") { quoted = !quoted; continue }
        if (c == " " && !quoted) { if (word != "") w[++n] = word; word = ""; continue }
        word = word c
      }
      if (word != "") w[++n] = word
      return n
    }
    function field(r, k) { return (k in r) ? r[k] : "-" }
    {
      sub(/\r$/, "")
      n = words($0, w)
      if (w[1] !~ /netsh\.exe$/ || tolower(w[2]) != "advfirewall" || tolower(w[3]) != "firewall" || tolower(w[5]) != "rule") {
        print "not a firewall rule command: " $0 > "/dev/stderr"; exit 1
      }
      split("", set)
      for (i = 6; i <= n; i++) {
        eq = index(w[i], "=")
        set[tolower(substr(w[i], 1, eq - 1))] = substr(w[i], eq + 1)
      }
      if (tolower(w[4]) == "add") {
        rule = field(set, "name") "|" field(set, "program") "|" field(set, "protocol") "|" field(set, "dir") "|" \
               field(set, "action") "|" field(set, "profile") "|" field(set, "remoteip") "|" field(set, "enable")
        for (k in set)
          if (k !~ /^(name|program|protocol|dir|action|profile|remoteip|enable)$/) rule = rule "|" k "=" set[k]
        rules[++count] = rule
        for (k in set) value[count, k] = tolower(set[k])
      } else if (tolower(w[4]) == "delete") {
        for (r = 1; r <= count; r++) {
          if (!(r in rules)) continue
          match_all = 1
          for (k in set) if (!((r, k) in value) || value[r, k] != tolower(set[k])) match_all = 0
          if (match_all) delete rules[r]
        }
      } else {
        print "neither add nor delete: " $0 > "/dev/stderr"; exit 1
      }
    }
    END { for (r = 1; r <= count; r++) if (r in rules) print rules[r] }
  ' "$netsh_log" | LC_ALL=C sort
}
program_rules() {
  local exe="C:\\Program Files\\Device Commissioner\\$2"
  printf '%s|%s|%s|in|allow|any|localsubnet|yes\n' "$1" "$exe" TCP "$1" "$exe" UDP
}
program_rules "$title" device-commissioner.exe >"$work/rules-expected.txt"
program_rules "$title: имитатор устройства (fake device)" device-commissioner-fakedevice.exe >>"$work/rules-expected.txt"
LC_ALL=C sort -o "$work/rules-expected.txt" "$work/rules-expected.txt"
check_rules() {
  firewall_rules >"$work/rules.txt" || fail "the netsh commands $1 are not all firewall rules: $(cat "$netsh_log")"
  diff "$2" "$work/rules.txt" >&2 || {
    if [ -f "$netsh_log" ]; then sed 's/^/  netsh: /' "$netsh_log" >&2; else echo "  netsh was never run" >&2; fi
    fail "the firewall rules $1 are not as expected"
  }
}

# 1. The installer, silently, as "setup.exe /S".
start=$(date +%s)
as_user wine "$setup" /S >"$work/setup.log" 2>&1 || { cat "$work/setup.log" >&2; fail "$setup /S"; }
as_user wineserver -w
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
as_user wine reg export "$key" 'C:\uninstall-key.reg' /y >/dev/null 2>&1 || fail "no \"Apps & features\" entry $key"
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

check_rules "after installing" "$work/rules-expected.txt"
say "Windows Firewall: inbound rules, UDP and TCP, every profile, the local subnet, for $(cut -d'|' -f2 "$work/rules.txt" |
  sort -u | sed 's/.*\\//' | tr '\n' ' ')"

# Installing again, as over an older version: the rules are not doubled.
start=$(date +%s)
as_user wine "$setup" /S >"$work/setup-again.log" 2>&1 || { cat "$work/setup-again.log" >&2; fail "$setup /S, again"; }
as_user wineserver -w
check_rules "after installing again" "$work/rules-expected.txt"
say "installed again in $(( $(date +%s) - start )) s: still one rule per program and protocol"

# 2. Started from its shortcut, as from the Start menu, by a user who may not write into the
# installation folder: the three tabs as docs/screenshots.sh takes them on Linux (same tab
# positions).
chown -R root:root "$instdir"
chmod -R go-w "$instdir"
! as_user touch "$instdir/probe" 2>/dev/null || fail "the installation folder is still writable by $user"
as_user wine start /unix "$shortcut" >"$work/start.log" 2>&1 || { cat "$work/start.log" >&2; fail "start $shortcut"; }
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
[ -f "$profile/iphist.dat" ] ||
  fail "closed, the program wrote no iphist.dat into the user's profile: $(find "$drive_c" -name iphist.dat | tr '\n' ' ')"
say "closed, it wrote iphist.dat into the user's profile (C:\\users\\$user), the installation folder being closed to it"

# 3. Uninstalled silently, nothing of it is left. (On Windows the uninstaller runs elevated.)
chown -R "$uid:$gid" "$instdir"
as_user wine "$instdir/Uninstall.exe" /S >"$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log" >&2; fail "Uninstall.exe /S"; }
as_user wineserver -w
[ ! -e "$instdir" ] || fail "left after uninstalling: $(cd "$instdir" && find . | tr '\n' ' ')"
[ ! -e "$profile/iphist.dat" ] || fail "left after uninstalling: the user's iphist.dat"
check_rules "after uninstalling" /dev/null
[ ! -e "$menu_folder" ] || fail "left after uninstalling: the Start-menu folder $menu_folder"
! as_user wine reg query "$key" >/dev/null 2>&1 || fail "left after uninstalling: $key"
! as_user wine reg query "HKLM\\Software\\The Device Commissioner developers" >/dev/null 2>&1 ||
  fail "left after uninstalling: HKLM\\Software\\The Device Commissioner developers"
as_user wineserver -w
say "uninstalled: no folder, no shortcut, no registry entry, no firewall rule, no iphist.dat left"

# 4. The ZIP, unpacked into a folder of the user's, started from there.
unpacked="$drive_c/users/Public/$name"
(cd "$drive_c/users/Public" && as_user cmake -E tar xf "$zip")
(cd "$unpacked" && as_user wine device-commissioner.exe >"$work/zip-program.log" 2>&1 &)
window_of "the program from the ZIP" >/dev/null
close_program
[ -f "$unpacked/iphist.dat" ] || fail "the program from the ZIP wrote no iphist.dat"
say "from the ZIP: the program shows its window and writes iphist.dat beside itself"

# The fake device is a console program: a mistake on its command line is one line on the
# console's standard error and exit status 2. (Its --help, on standard output, comes out
# empty under Wine when redirected, as QTest's output does.)
status=0
(cd "$unpacked" && timeout 60 "${user_run[@]}" wine device-commissioner-fakedevice.exe --no-such-option) >"$work/fakedevice-usage.txt" 2>&1 ||
  status=$?
timeout 60 "${user_run[@]}" wineserver -w || fail "device-commissioner-fakedevice.exe --no-such-option did not end"
[ "$status" -eq 2 ] && grep -q "Unknown option 'no-such-option'" "$work/fakedevice-usage.txt" ||
  { cat "$work/fakedevice-usage.txt" >&2; fail "device-commissioner-fakedevice.exe --no-such-option: status $status, not 2 with the reason"; }
# And it does its work: on the loopback, a datagram sent to it reaches its log, which it
# creates once it listens.
(cd "$unpacked" && as_user wine device-commissioner-fakedevice.exe --listen 127.0.0.1:4000 --log 'C:\fakedevice.log' \
   >"$work/fakedevice.txt" 2>&1 &)
for _ in $(seq 300); do [ -e "$drive_c/fakedevice.log" ] && break; sleep 0.2; done
printf 'GO' >/dev/udp/127.0.0.1/4000
for _ in $(seq 50); do grep -q ' GO$' "$drive_c/fakedevice.log" 2>/dev/null && break; sleep 0.2; done
as_user wine taskkill /f /im device-commissioner-fakedevice.exe >/dev/null 2>&1 || true
timeout 60 "${user_run[@]}" wineserver -w || fail "the fake device did not end"
grep -q '^127\.0\.0\.1:[0-9]* GO$' "$drive_c/fakedevice.log" 2>/dev/null ||
  { cat "$work/fakedevice.txt" >&2; fail "the fake device from the ZIP did not log the datagram GO"; }
say "from the ZIP: device-commissioner-fakedevice.exe reports a wrong option on the console and logs a datagram sent to it"
say "passed in $(( $(date +%s) - began )) s"
