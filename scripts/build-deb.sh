#!/usr/bin/env bash
# Builds the Debian package velorin from this tree and checks it with lintian.
#   scripts/build-deb.sh            the package in build-deb/ (tests run during the build)
# DEB_BUILD_OPTIONS passes through (nocheck skips the tests, parallel=N sets the jobs; by
# default all cores). The tree is copied first (the files git knows, committed or not), so the
# build's leftovers stay in build-deb/ and dpkg-buildpackage writes nowhere else.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package
out=${DEB_OUT_DIR:-build-deb}
version=$(dpkg-parsechangelog -S Version)
rm -rf "$out"
mkdir -p "$out/velorin-$version"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$out/velorin-$version"
else
  # An unpacked source tree: everything but the build folders.
  tar --exclude='./build*' --exclude='./.cache' -cf - . | tar -xf - -C "$out/velorin-$version"
fi
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=$(nproc)}
(cd "$out/velorin-$version" && dpkg-buildpackage -b -us -uc)
changes=$(ls "$out"/velorin_"$version"_*.changes)
# Errors fail the build; warnings are shown.
lintian --fail-on error "$changes"
ls "$out"/*.deb
