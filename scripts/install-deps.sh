#!/usr/bin/env bash
# Installs the Debian packages Velorin needs, by what is to be done:
#   scripts/install-deps.sh run       building and running the programs (./run.sh)
#   scripts/install-deps.sh test      that, plus the tests and benchmarks (./test.sh; the default)
#   scripts/install-deps.sh package   that, plus building and checking the Debian package
#                                     (scripts/build-deb.sh) and the installed files
# Only what `dpkg -s` does not find is installed; as root it installs, otherwise it prints
# the command to run as root (with sudo, or with su where there is no sudo) and fails.
set -euo pipefail

run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-translations-l10n qt6-l10n-tools qt6-image-formats-plugins libgl-dev
  libjpeg62-turbo-dev zlib1g-dev libxxhash-dev libtiff-dev libsane-dev libsane1
  libtesseract-dev libleptonica-dev tesseract-ocr-rus tesseract-ocr-eng
  fonts-wine xdg-utils
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  qpdf poppler-utils mupdf-tools libjpeg-turbo-progs sane-utils img2pdf libtiff-tools
  fonts-dejavu-core python3-pikepdf python3-pypdf tesseract-ocr man-db
)
package_packages=(
  build-essential dpkg-dev debhelper fakeroot lintian desktop-file-utils appstream
)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${test_packages[@]}" "${package_packages[@]}") ;;
  *)
    echo "usage: $0 [run|test|package]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_command="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Velorin needs these Debian packages: ${missing[*]}" >&2
  echo "Install them as root, with sudo:" >&2
  echo "  sudo sh -c '$install_command'" >&2
  echo "or, where there is no sudo, with the root password:" >&2
  echo "  su -c '$install_command'" >&2
  exit 1
fi

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
