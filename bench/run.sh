#!/usr/bin/env bash
# Builds the host32 flavour and runs every benchmark; prints one table, each
# row a hot path against its libc or hardware equivalent measured in the
# same run: ratio = runtime / reference. Group names as arguments (ring,
# division, decimal, files, memory, arrays, reals, generator, graphics, text,
# pointer, present, frame, report) run only those groups.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages cmake ninja-build libstb-dev python3 g++-i686-linux-gnu
# A build folder of its own, without tests, so that it needs no test
# framework and leaves the test builds as they are.
dir=build/bench-host32
cmake --preset host32 -B "$dir" -DBUILD_TESTING=OFF >/dev/null
# The build's own output only when it fails: then nothing stale is run.
if ! log=$(cmake --build "$dir" --target pirtbench pirev-sim 2>&1); then
    printf '%s\n' "$log" >&2
    echo "bench/run.sh: the build failed" >&2
    exit 1
fi
"$dir/bench/pirtbench" "$PWD/$dir" "$PWD/tests/fixtures/cpuinfo/pi3b.txt" "$@"
