#!/bin/sh
# Fetches and unpacks the Debian armhf kernel behind a meta package into
# CACHE/kroot-KVER (once), with its modules' dependencies; prints KVER.
# The meta package is resolved each time, so the test follows Debian's ABI
# bumps (older images leave the mirror).
#   kernel.sh CACHE linux-image-armmp       -> 6.1.0-NN-armmp (PL111 display driver)
#   kernel.sh CACHE linux-image-6.12-armmp  -> 6.12.NN+deb12-armmp (virtio GPU)
set -eu
cache=$1 meta=$2
pkg=$(apt-cache depends "$meta:armhf" | awk '/Depends: linux-image-/{print $2; exit}')
pkg=${pkg%:armhf}
[ -n "$pkg" ] || { echo "kernel.sh: cannot resolve $meta:armhf (armhf packages not in apt's lists?)" >&2; exit 1; }
kver=${pkg#linux-image-}
root="$cache/kroot-$kver"
if [ ! -f "$root/boot/vmlinuz-$kver" ]; then
    mkdir -p "$cache/debs"
    (cd "$cache/debs" && apt-get download "$pkg:armhf" >&2)
    rm -rf "$root.part"
    dpkg-deb -x "$cache/debs/${pkg}"_*_armhf.deb "$root.part"
    depmod -b "$root.part" "$kver"
    mv "$root.part" "$root"
fi
echo "$kver"
