#!/usr/bin/env bash
# The idle benchmark (bench/idle.py): what an idle program on an emulated
# screen costs, against one on a screen that applies its mode.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages bench/idle.sh cmake ninja-build libstb-dev python3 g++-i686-linux-gnu
dir=build/bench-host32
cmake --preset host32 -B "$dir" -DBUILD_TESTING=OFF >/dev/null 2>&1 ||
    cmake --preset host32 -B "$dir" -DBUILD_TESTING=OFF --fresh >/dev/null
if ! log=$(cmake --build "$dir" --target idle 2>&1); then
    printf '%s\n' "$log" >&2
    echo "bench/idle.sh: the build failed" >&2
    exit 1
fi
python3 bench/idle.py "$dir/bench/idle" "${1:-5}"
