#!/usr/bin/env bash
# The viewer's benchmark (bench/view.py): builds host32's flip and sketch
# programs and pirt-view, and runs them under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages bench/view.sh cmake ninja-build libstb-dev python3 g++-i686-linux-gnu libsdl2-dev xvfb xdotool procps
dir=build/bench-host32
cmake --preset host32 -B "$dir" -DBUILD_TESTING=OFF >/dev/null
cmake -S viewer -B build/viewer -G Ninja >/dev/null
if ! log=$( (cmake --build "$dir" --target flip sketch-sim && cmake --build build/viewer) 2>&1); then
    printf '%s\n' "$log" >&2
    echo "bench/view.sh: the build failed" >&2
    exit 1
fi
python3 bench/view.py "$dir" build/viewer/pirt-view
