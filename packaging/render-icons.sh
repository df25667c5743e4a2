#!/usr/bin/env bash
# Renders the program's icon from its SVG into the PNG sizes of the hicolor
# theme (run after changing the SVG; the PNGs are kept in the repository so
# that building needs no SVG renderer). Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
id=example.quorvane.Quorvane
svg="$here/icons/hicolor/scalable/apps/$id.svg"
for size in 16 24 32 48 64 128 256; do
  dir="$here/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$dir/$id.png"
done
