#!/usr/bin/env bash
# Installs a built tree into a staging folder and checks it as a user would find it: the desktop
# entry and the AppStream metadata validate, and the staged velorin-scan, with the build folder
# moved away, scans three virtual pages into a PDF and a page from SANE's test backend through
# the staged SANE worker.
#   scripts/check-install.sh [BUILD_DIR]      (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
stage=$(mktemp -d)
moved="$build.moved-away"
restore() {
  if [ -d "$moved" ]; then mv "$moved" "$build"; fi
  rm -rf "$stage"
}
trap restore EXIT

cmake --install "$build" --prefix "$stage/usr" >/dev/null
desktop-file-validate "$stage/usr/share/applications/velorin.desktop"
appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml

mv "$build" "$moved"
"$stage/usr/bin/velorin-scan" --version
export HOME="$stage/home" XDG_CONFIG_HOME="$stage/home/config" XDG_CACHE_HOME="$stage/home/cache"
VELORIN_VIRTUAL_SCANNER="pages=3;dpi=72" "$stage/usr/bin/velorin-scan" pdf --out "$stage/scan.pdf"
pages=$(pdfinfo "$stage/scan.pdf" | awk '/^Pages:/ {print $2}')
qpdf --check "$stage/scan.pdf" >/dev/null
if [ "$pages" != 3 ]; then
  echo "check-install: the staged velorin-scan wrote $pages pages, not 3" >&2
  exit 1
fi
# A SANE scanner: its driver runs in the worker installed beside the data source manager.
SANE_CONFIG_DIR=$(scripts/sane-test-config.sh "$stage/sane") \
  "$stage/usr/bin/velorin-scan" --quiet --source "Noname frontend-tester (test:0)" \
  pdf --out "$stage/sane.pdf"
qpdf --check "$stage/sane.pdf" >/dev/null
echo "check-install: the staged install scanned 3 pages into a PDF and one from a SANE scanner"
