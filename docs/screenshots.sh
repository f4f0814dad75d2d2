#!/usr/bin/env bash
# Takes the screenshots in this folder: the three tabs at 96 dpi and at scale factor 2, the
# program under Xvfb in a network namespace of its own with only the loopback in it, so its
# default destinations are unreachable. Needs root (unshare), xvfb-run, xdotool, ImageMagick.
#
#   docs/screenshots.sh BUILD_DIR
set -euo pipefail

docs=$(cd "$(dirname "$0")" && pwd)
program=$(cd "$1" && pwd)/Project1

if [ "${SHOTS_STAGE:-}" = "" ]; then
  for scale in 1 2; do
    unshare -n env SHOTS_STAGE=xvfb "$0" "$1" "$scale"
  done
  exit 0
fi

scale=$2
if [ "$SHOTS_STAGE" = "xvfb" ]; then
  ip link set lo up
  exec env SHOTS_STAGE=shoot xvfb-run -a -s "-screen 0 $((1280 * scale))x$((900 * scale))x24" "$0" "$1" "$scale"
fi

suffix=""
[ "$scale" = 1 ] || suffix="-${scale}x"
work=$(mktemp -d) # the program writes its address history into the working directory
cd "$work"
QT_SCALE_FACTOR=$scale "$program" &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -rf "$work"' EXIT
window=""
for _ in $(seq 50); do
  window=$(xdotool search --name '^Form1$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "screenshots: the window did not appear" >&2; exit 1; }
sleep 1.5

# Tab headers, in the window's own coordinates at scale 1.
shoot() { import -window "$window" "$docs/$1$suffix.png"; }
click() { xdotool mousemove --window "$window" $(($1 * scale)) $(($2 * scale)) click 1; sleep 0.7; }
shoot tab-network-settings
click 50 101
shoot tab-work-socket
click 268 101
shoot tab-stream
