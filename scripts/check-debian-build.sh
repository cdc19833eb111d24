#!/usr/bin/env bash
# Builds the Debian package as a fresh Debian 12 machine would, to prove that debian/control's
# Build-Depends names everything the build and its tests need: a minimal bookworm root made
# with debootstrap, this tree copied into it, then `apt-get build-dep ./` and
# `dpkg-buildpackage -b` inside it. Root only (debootstrap, chroot, mounts).
#   scripts/check-debian-build.sh        the root in build-debian12/root (made anew every run),
#                                        debootstrap's log beside it
# DEBIAN_MIRROR picks the mirror (default http://deb.debian.org/debian); DEB_BUILD_OPTIONS
# passes through (parallel=N by default all cores). When the mirror cannot be reached the check
# says so in one line and ends with status 0: it is skipped, not failed.
set -euo pipefail
cd "$(dirname "$0")/.."
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
folder=$(realpath -m "${DEBIAN_ROOT_DIR:-build-debian12}")
root=$folder/root
log=$folder/debootstrap.log

if [ "$(id -u)" -ne 0 ]; then
  echo "check-debian-build: needs root (debootstrap and chroot)" >&2
  exit 1
fi
probe=$(mktemp)
if ! timeout 60 /usr/lib/apt/apt-helper download-file "$mirror/dists/bookworm/Release" \
  "$probe" >/dev/null 2>&1; then
  rm -f "$probe"
  echo "check-debian-build: SKIPPED: the mirror $mirror cannot be reached"
  exit 0
fi
rm -f "$probe"
if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

unmount_all() {
  for point in dev/pts dev sys proc; do
    if mountpoint -q "$root/$point"; then umount -l "$root/$point"; fi
  done
}
trap unmount_all EXIT
unmount_all
if grep -q " $root/" /proc/mounts; then
  echo "check-debian-build: something is still mounted under $root" >&2
  exit 1
fi
rm -rf --one-file-system "$root"
mkdir -p "$folder"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log" 2>&1 || {
  tail -n 20 "$log" >&2
  echo "check-debian-build: debootstrap failed (log in $log)" >&2
  exit 1
}
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"

# The files git knows, committed or not, as scripts/build-deb.sh takes them.
version=$(dpkg-parsechangelog -S Version)
source="/build/velorin-$version"
mkdir -p "$root$source"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar --null -T - -cf - | tar -xf - -C "$root$source"

jobs=${DEB_BUILD_OPTIONS:-parallel=$(nproc)}
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive DEB_BUILD_OPTIONS="$jobs" /bin/bash -euo pipefail -c "
    apt-get update -qq
    cd '$source'
    apt-get build-dep -y -qq ./
    dpkg-buildpackage -b -us -uc
  "
ls "$root/build/"*.deb
echo "check-debian-build: the package builds on a pristine Debian 12 from Build-Depends alone"
