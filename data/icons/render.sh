#!/usr/bin/env bash
# Renders the PNG sizes of the icon (the folders hicolor/NxN) from velorin.svg; needs
# rsvg-convert (Debian librsvg2-bin). The PNGs are kept in the tree, so a build needs no
# renderer: run this after editing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for folder in hicolor/*x*/; do
  size=${folder#hicolor/}
  size=${size%%x*}
  rsvg-convert -w "$size" -h "$size" velorin.svg -o "${folder}velorin.png"
done
