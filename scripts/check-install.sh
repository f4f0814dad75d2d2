#!/usr/bin/env bash
# Proves the package as a user meets it: installs the .deb with apt, checks the menu entry
# and its icon, starts the program from the entry's Exec line under Xvfb inside an
# isolated network namespace and takes a screenshot ($BUILD_DIR/install-check.png), then
# purges the package and checks that nothing of it is left. The package is never left
# installed, also when a step fails. Root only; refuses when the package is installed.
#
#   scripts/check-install.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$(cd "$1" && pwd)
name=device-commissioner
deb=$(ls "$dir"/${name}_*.deb)
shot=$dir/install-check.png
say() { echo "install-check: $*"; }
fail() { echo "install-check: FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "needs root: it installs and removes a package"
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok'; then
  fail "$name is installed already; remove it first (apt purge $name)"
fi

# As a user does it: apt install ./file.deb, apt purge. apt's notice that its command line
# may change is no news in a script.
apt_quiet() {
  DEBIAN_FRONTEND=noninteractive apt "$@" -y >"$dir/apt.log" 2>&1 || { cat "$dir/apt.log" >&2; return 1; }
}
purge() { apt_quiet purge "$name" || true; }
trap purge EXIT

apt_quiet install "$deb" || fail "apt install $deb"
say "installed $(basename "$deb") with apt install"
dpkg -L "$name" | sort >"$dir/installed-files.txt"

# The menu entry, valid where the menu looks for it, with its icon in the theme.
entry=/usr/share/applications/$name.desktop
[ -f "$entry" ] || fail "no menu entry $entry"
desktop-file-validate "$entry" || fail "$entry does not validate"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
  [ -f "/usr/share/icons/hicolor/$size/apps/$icon.png" ] || fail "no $size icon $icon.png"
done
[ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
say "menu entry $entry, icon $icon in hicolor (8 sizes and scalable)"

# Started as the menu starts it: the entry's Exec line, no field codes in it.
exec_line=$(sed -n 's/^Exec=//p' "$entry")
command -v "${exec_line%% *}" >/dev/null || fail "Exec=$exec_line is not on the PATH"
work=$(mktemp -d)
cat >"$work/show.sh" <<'EOF_SHOW'
# Under Xvfb: start the program, wait for its window, take the screenshot, end it.
exec_line=$1 shot=$2
$exec_line &
program=$!
for _ in $(seq 1 100); do
  xwininfo -root -tree | grep -q '"Form1"' && break
  sleep 0.1
done
sleep 1
import -window root "$shot"
xwininfo -root -tree | grep '"Form1"' | head -n 1
kill "$program"
EOF_SHOW
(cd "$work" && unshare --net -- sh -c 'ip link set lo up && exec xvfb-run -a -s "-screen 0 1280x900x24" sh "$@"' \
   sh "$work/show.sh" "$exec_line" "$shot") >"$work/window.txt" 2>"$work/stderr.txt" || true
grep -q '"Form1"' "$work/window.txt" || { cat "$work/stderr.txt" >&2; fail "no window \"Form1\" from Exec=$exec_line"; }
say "Exec=$exec_line shows its window:$(sed 's/^ *[0-9a-fx]* / /' "$work/window.txt")"
say "screenshot $shot"
rm -rf "$work"

# Purged, nothing of it is left: no file, no folder of its own, no package state.
apt_quiet purge "$name" || fail "apt purge $name"
trap - EXIT
left=()
while IFS= read -r path; do
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    # Folders shared with other packages stay while they hold something.
    [ -z "$(ls -A "$path")" ] && left+=("$path (empty folder)")
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done <"$dir/installed-files.txt"
ls /var/lib/dpkg/info/"$name".* >/dev/null 2>&1 && left+=(/var/lib/dpkg/info/"$name".*)
status=$(dpkg-query -W -f='${Status}' "$name" 2>/dev/null || true)
echo "$status" | grep -qE 'ok (installed|config-files|half)' && left+=("package state: $status")
[ ${#left[@]} -eq 0 ] || fail "left behind after purge: ${left[*]}"
say "purged: none of the $(grep -c . "$dir/installed-files.txt") paths it installed is left"
