#!/usr/bin/env bash
# Builds the host32 flavour and runs every benchmark; prints one table.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages cmake ninja-build googletest libstb-dev python3 g++-i686-linux-gnu
cmake --preset host32 >/dev/null
cmake --build --preset host32 --target pirtbench pirev-sim | grep -v "^\[" || true
build/host32/bench/pirtbench "$PWD/build/host32" "$PWD/tests/fixtures/cpuinfo/pi3b.txt"
