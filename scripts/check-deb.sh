#!/usr/bin/env bash
# Installs the package that scripts/build-deb.sh built and uses it from /usr/bin: the scanner
# list and a one-page scan into a PDF. As root (CI): the package stays installed.
#   scripts/check-deb.sh [DEB_OUT_DIR]        (default build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-deb}
deb=$(ls "$out"/velorin_*_*.deb)
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "./$deb" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work"
/usr/bin/velorin --version
/usr/bin/velorin-scan sources | grep -q 'Virtual scanner (test pages)'
VELORIN_VIRTUAL_SCANNER="pages=1;dpi=72" /usr/bin/velorin-scan pdf --out "$work/one.pdf"
pages=$(pdfinfo "$work/one.pdf" | awk '/^Pages:/ {print $2}')
if [ "$pages" != 1 ]; then
  echo "check-deb: /usr/bin/velorin-scan wrote $pages pages, not 1" >&2
  exit 1
fi
echo "check-deb: the installed package lists its sources and scanned one page"
