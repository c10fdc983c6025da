#!/usr/bin/env bash
# Builds both flavours and runs every test: armhf under the ARM emulator
# (with the board test on emulated ARM machines), host32 natively, host32
# once more trapping on undefined behaviour, and host32 with AddressSanitizer
# and UBSan, where the fuzz targets run too.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh

need_packages cmake ninja-build googletest libstb-dev python3 g++-arm-linux-gnueabihf g++-i686-linux-gnu qemu-user seabios \
    libasan8-i386-cross libubsan1-i386-cross
# The board test: Debian's ARM kernels in qemu-system-arm.
need_architecture armhf
need_packages qemu-system-arm cpio kmod xz-utils device-tree-compiler

jobs=$(nproc)
for preset in armhf host32 host32-ubsan host32-asan; do
    echo "== $preset"
    cmake --preset "$preset" -DBUILD_TESTING=ON >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
