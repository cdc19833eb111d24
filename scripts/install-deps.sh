#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Velorin need.
# Only what `dpkg -s` does not find is installed; as root it installs, otherwise it prints
# the command to run with sudo and fails.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-translations-l10n libgl-dev
  libjpeg62-turbo-dev zlib1g-dev libdeflate-dev libsane-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qpdf poppler-utils mupdf-tools libjpeg-turbo-progs sane-utils img2pdf
  fonts-wine
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Velorin needs these Debian packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
