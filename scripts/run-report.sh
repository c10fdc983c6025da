#!/usr/bin/env bash
# Builds the board revision report and runs it: natively on a Pi, under the
# ARM emulator elsewhere. Exits with the report's own status (the model field).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh

case "$(uname -m)" in
armv6l|armv7l)  # a Pi with a 32-bit system: its own compiler
    need_packages cmake ninja-build g++
    preset=native
    run=() ;;
aarch64)        # a 64-bit system still runs the 32-bit executable natively
    need_packages cmake ninja-build g++-arm-linux-gnueabihf
    preset=armhf
    run=() ;;
*)
    need_packages cmake ninja-build g++-arm-linux-gnueabihf qemu-user
    preset=armhf
    run=(qemu-arm -cpu cortex-a7) ;;
esac
# A build folder of its own, without tests, so that it needs no test
# framework and leaves the test builds as they are.
dir="build/report-$preset"
cmake --preset "$preset" -B "$dir" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir" --target pirev >/dev/null
exec "${run[@]}" "$dir/program/pirev"
