#!/usr/bin/env bash
# Builds the board revision report and runs it: natively on a Pi, under the
# ARM emulator elsewhere. Exits with the report's own status (the model field).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh

if on_pi; then
    need_packages cmake ninja-build g++
    preset=native
    run=()
else
    need_packages cmake ninja-build g++-arm-linux-gnueabihf qemu-user
    preset=armhf
    run=(qemu-arm -cpu cortex-a7)
fi
cmake --preset "$preset" -DBUILD_TESTING=OFF >/dev/null
cmake --build --preset "$preset" --target pirev >/dev/null
exec "${run[@]}" "build/$preset/program/pirev"
