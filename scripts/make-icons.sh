#!/usr/bin/env bash
# Renders the icon's PNG sizes for the desktop's icon theme and the Windows icon from the
# one drawing, dist/icons/hicolor/scalable/apps/device-commissioner.svg. The results are committed; run this
# after changing the drawing. Needs rsvg-convert (librsvg2-bin) and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/../dist"

svg=icons/hicolor/scalable/apps/device-commissioner.svg
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
  dir=icons/hicolor/${size}x${size}/apps
  mkdir -p "$dir"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$dir/device-commissioner.png"
  # No timestamps or other chunks that change from one run to the next.
  convert "$dir/device-commissioner.png" -strip "$dir/device-commissioner.png"
done

ico=()
for size in 16 24 32 48 64 256; do ico+=("icons/hicolor/${size}x${size}/apps/device-commissioner.png"); done
convert "${ico[@]}" windows/device-commissioner.ico
echo "icons: ${sizes[*]} px and windows/device-commissioner.ico written"
