#!/usr/bin/env bash
# Builds every flavour and runs every test: armhf under the ARM emulator
# (with the board test on emulated ARM machines), host32 natively, host32
# once more trapping on undefined behaviour, host32 with AddressSanitizer
# and UBSan, where the fuzz targets run too, and web (WebAssembly under
# node, held to host32's results). The desktop viewer is built
# first, for its test in the host32 flavours. Ends with one line a flavour
# (tests, passed, failed, skipped) and a total; under CI (CI=true) a skipped
# test fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
# shellcheck disable=SC2046  # the list is words
need_packages scripts/test-all.sh $(test_packages)

jobs=$(nproc)
summary=()
junits=()
status=0
out=build/test-results
mkdir -p "$out"
echo "== viewer"
# The viewer's folder may hold a configuration of another generator (a by-hand
# build): that one is replaced.
fresh=()
if [ -f build/viewer/CMakeCache.txt ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' build/viewer/CMakeCache.txt; then
    fresh=(--fresh)
fi
if ! cmake -S viewer --preset viewer "${fresh[@]}" >/dev/null || ! cmake --build build/viewer -j "$jobs"; then
    summary+=("viewer        the build failed")
    status=1
fi
for preset in armhf host32 host32-ubsan host32-asan web; do
    echo "== $preset"
    start=$SECONDS
    # A folder configured by an older layout of the flavours is configured
    # afresh (the objects it holds are reused where they still fit).
    if ! { cmake --preset "$preset" -DBUILD_TESTING=ON >/dev/null 2>&1 ||
           cmake --preset "$preset" -DBUILD_TESTING=ON --fresh >/dev/null; } ||
       ! cmake --build --preset "$preset" -j "$jobs"; then
        summary+=("$(printf '%-13s the build failed' "$preset")")
        status=1
        continue
    fi
    junit="$PWD/$out/$preset.xml"
    rm -f "$junit"
    ctest --preset "$preset" -j "$jobs" --output-junit "$junit" || true
    junits+=("$junit")
    line=$(python3 scripts/summary.py "$preset" "$junit" $((SECONDS - start))) || status=1
    summary+=("$line")
done
echo "== summary"
printf '%s\n' "${summary[@]}"
python3 scripts/summary.py --total "${junits[@]}"
exit $status
