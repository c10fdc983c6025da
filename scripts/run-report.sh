#!/usr/bin/env bash
# Builds the board revision report and runs it: natively on a Pi, under the
# ARM emulator elsewhere. Exits with the report's own status (the model field).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh

# shellcheck disable=SC2046  # the list is words
need_packages scripts/run-report.sh $(run_packages)
case "$(uname -m)" in
armv6l|armv7l)  # a Pi with a 32-bit system: its own compiler
    preset=native
    emulated=false ;;
aarch64)        # a 64-bit system still runs the 32-bit executable natively
    preset=armhf
    emulated=false ;;
*)
    preset=armhf
    emulated=true ;;
esac
# The flavour's own build folder, as the README's other sections use it: the
# report and the kit that `cmake --install` takes (the runtime library at
# build/<preset>/runtime/libpirt.a). Tests stay as that folder has them (on
# only where their packages are).
dir="build/$preset"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target kit >/dev/null
# Off the board, under the emulator the flavour's toolchain file names (the
# configure step wrote it into the build folder).
run=()
# shellcheck disable=SC2207  # the command is words
if $emulated; then run=($(cat "$dir/emulator")); fi
exec "${run[@]}" "$dir/program/pirev"
