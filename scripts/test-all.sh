#!/usr/bin/env bash
# Builds both flavours and runs every test: armhf under the ARM emulator
# (with the board test on emulated ARM machines), host32 natively, host32
# once more trapping on undefined behaviour, and host32 with AddressSanitizer
# and UBSan, where the fuzz targets run too. The desktop viewer is built
# first, for its test in the host32 flavours.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh

need_packages cmake ninja-build googletest libstb-dev python3 g++-arm-linux-gnueabihf g++-i686-linux-gnu qemu-user seabios pkg-config \
    libasan8-i386-cross libubsan1-i386-cross
# The board test: Debian's ARM kernels in qemu-system-arm.
need_architecture armhf
need_packages qemu-system-arm cpio kmod xz-utils device-tree-compiler
# The viewer and its test: SDL2 for the PC, and an X server without a screen.
need_packages libsdl2-dev xvfb xdotool x11-apps

jobs=$(nproc)
summary=()
status=0
echo "== viewer"
if ! cmake -S viewer -B build/viewer -G Ninja >/dev/null || ! cmake --build build/viewer -j "$jobs"; then
    summary+=("viewer        the build failed")
    status=1
fi
for preset in armhf host32 host32-ubsan host32-asan; do
    echo "== $preset"
    start=$SECONDS
    if ! cmake --preset "$preset" -DBUILD_TESTING=ON >/dev/null || ! cmake --build --preset "$preset" -j "$jobs"; then
        summary+=("$(printf '%-13s the build failed' "$preset")")
        status=1
        continue
    fi
    log=$(mktemp)
    ctest --preset "$preset" -j "$jobs" | tee "$log" || status=1
    # ctest's last count: "98% tests passed, 3 tests failed out of 201"
    failed= total=
    read -r failed total < <(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$log") || true
    rm -f "$log"
    if [ -z "${total:-}" ]; then
        summary+=("$(printf '%-13s ctest gave no count' "$preset")")
        status=1
    else
        summary+=("$(printf '%-13s %4d tests  %4d passed  %3d failed  %4d s' "$preset" "$total" \
            $((total - failed)) "$failed" $((SECONDS - start)))")
    fi
done
echo "== summary"
printf '%s\n' "${summary[@]}"
exit $status
