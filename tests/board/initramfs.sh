#!/bin/sh
# Makes the initramfs of one machine: the static init, the program under
# test as /app, and the kernel modules the machine needs, unpacked.
#   initramfs.sh OUT.cpio KROOT KVER APP "MODULES" [CONSOLE [LOADS]]
# CONSOLE, where given (may be empty), is the program that shows the console
# given back (/console); LOADS a folder of programs that init starts once
# each, to see that the kernel maps them (/loads).
set -eu
out=$1 kroot=$2 kver=$3 app=$4 modules=$5 consoleapp=${6:-} loads=${7:-}
here=$(cd "$(dirname "$0")" && pwd)
stage=$(mktemp -d "${TMPDIR:-/tmp}/pirt-board.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/dev" "$stage/proc" "$stage/sys" "$stage/etc"
# Linked for 16 KiB pages, as every program of ours, or a Pi 5's kernel
# cannot start it.
arm-linux-gnueabihf-gcc -static -O2 -Wall -Wl,-z,max-page-size=0x4000 -o "$stage/init" "$here/init.c"
cp "$app" "$stage/app"
if [ -n "$consoleapp" ]; then cp "$consoleapp" "$stage/console"; fi
if [ -n "$loads" ]; then cp -r "$loads" "$stage/loads"; fi
: > "$stage/etc/modules.list"
for m in $modules; do
    modprobe -d "$kroot" -S "$kver" --show-depends "$m" | awk '$1 == "insmod" {print $2}'
done | awk '!seen[$0]++' | while read -r ko; do
    rel=${ko#"$kroot"}
    mkdir -p "$stage$(dirname "$rel")"
    case "$ko" in
    *.xz) rel=${rel%.xz}; xz -dc "$ko" > "$stage$rel" ;;
    *) cp "$ko" "$stage$rel" ;;
    esac
    echo "$rel" >> "$stage/etc/modules.list"
done
# The console for the kernel to open for init; without it (no root to make
# it) init opens its own once devtmpfs is mounted.
mknod -m 600 "$stage/dev/console" c 5 1 2>/dev/null || true
(cd "$stage" && find . | cpio -o -H newc --quiet) > "$out"
