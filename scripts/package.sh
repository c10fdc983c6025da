#!/usr/bin/env bash
# Makes the Debian package for the Pi: build/armhf/package/pirt-dev_VERSION_armhf.deb
# with the header, both libraries, the pkg-config files, the CMake package and
# pirev. On the Pi: sudo apt install ./pirt-dev_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
# shellcheck disable=SC2046  # the list is words
need_packages scripts/package.sh $(run_packages)
cmake --preset armhf >/dev/null
# The build's own output only when it fails.
if ! log=$(cmake --build --preset armhf --target kit 2>&1 && cd build/armhf && cpack 2>&1); then
    printf '%s\n' "$log" >&2
    echo "scripts/package.sh: the build failed" >&2
    exit 1
fi
ls build/armhf/package/pirt-dev_*_armhf.deb
