#!/usr/bin/env bash
# Writes a private SANE configuration that enables only SANE's test backend, with an A4-sized
# scan area and a grid picture, and prints its folder. The system's /etc/sane.d is only read.
#   scripts/sane-test-config.sh DIR
set -euo pipefail
dir=${1:?usage: $0 DIR}
if [ ! -r /etc/sane.d/test.conf ]; then
  echo "SANE's test backend is not installed (Debian: libsane1)" >&2
  exit 1
fi
mkdir -p "$dir"
echo test > "$dir/dll.conf"
# The stock test.conf caps the scan area at 200 mm; A4 needs 210 x 297.
sed -e 's/^geometry_max 200.0/geometry_max 300.0/' \
    -e 's/^br_x 80.0/br_x 210.0/' -e 's/^br_y 100.0/br_y 297.0/' \
    -e 's/^test-picture "Solid black"/test-picture "Grid"/' \
    /etc/sane.d/test.conf > "$dir/test.conf"
echo "$dir"
