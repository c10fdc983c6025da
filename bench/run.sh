#!/usr/bin/env bash
# Builds a flavour and runs every benchmark; prints one table, each row a hot
# path against its libc or hardware equivalent measured in the same run:
# ratio = runtime / reference. host32 (the default) gives the figures;
# "--armhf" first runs the ARM build under the user-mode emulator, which
# exercises the ARM code paths but gives no figures; "--armhf --count"
# instead counts the ARM instructions of the drawing paths exactly; "--web"
# runs the web build's benchmark under node beside host32's and gives each
# row's time against host32's and the .wasm's size. Group names as arguments
# (ring, division, decimal, files, memory, arrays, reals, generator,
# graphics, text, pointer, frame, present, flip, report, minute) run only those groups.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
flavour=host32
count=false
if [[ ${1:-} == --web ]]; then
    shift
    need_packages bench/run.sh cmake ninja-build libstb-dev python3 g++-i686-linux-gnu emscripten
    # The web build as pages ship it (the kit's default build type), beside
    # host32 as the tests build it.
    for f in host32 web; do
        type=()
        [[ $f == web ]] && type=(-DCMAKE_BUILD_TYPE=Release)
        cmake --preset "$f" -B "build/bench-$f" -DBUILD_TESTING=OFF "${type[@]}" >/dev/null 2>&1 ||
            cmake --preset "$f" -B "build/bench-$f" -DBUILD_TESTING=OFF "${type[@]}" --fresh >/dev/null
        if ! log=$(cmake --build "build/bench-$f" --target pirtbench 2>&1); then
            printf '%s\n' "$log" >&2
            echo "bench/run.sh: the $f build failed" >&2
            exit 1
        fi
    done
    [[ $# -gt 0 ]] || set -- graphics
    exec python3 bench/web.py node build/bench-web/bench/pirtbench.js build/bench-host32/bench/pirtbench "$@"
fi
if [[ ${1:-} == --armhf ]]; then
    flavour=armhf
    shift
fi
if [[ $flavour == armhf && ${1:-} == --count ]]; then
    count=true
    shift
fi
if [[ $flavour == armhf ]]; then
    need_packages bench/run.sh cmake ninja-build libstb-dev python3 g++-arm-linux-gnueabihf qemu-user
else
    need_packages bench/run.sh cmake ninja-build libstb-dev python3 g++-i686-linux-gnu
fi
# A build folder of its own, without tests, so that it needs no test
# framework and leaves the test builds as they are.
dir=build/bench-$flavour
cmake --preset "$flavour" -B "$dir" -DBUILD_TESTING=OFF >/dev/null 2>&1 ||
    cmake --preset "$flavour" -B "$dir" -DBUILD_TESTING=OFF --fresh >/dev/null
# The build's own output only when it fails: then nothing stale is run.
targets=(pirtbench pirev-sim)
$count && targets=(pirtcount)
if ! log=$(cmake --build "$dir" --target "${targets[@]}" 2>&1); then
    printf '%s\n' "$log" >&2
    echo "bench/run.sh: the build failed" >&2
    exit 1
fi
if $count; then
    # Exact instruction counts: a plugin of the emulator's, built here with
    # the host's compiler.
    gcc -shared -fPIC -O2 -o "$dir/count.so" bench/count/plugin.c
    exec python3 bench/count/count.py "$PWD/$dir/count.so" "$dir/bench/count/pirtcount" "$(cat "$dir/emulator")"
fi
# Five runs, each a process of its own, give each row's median and its
# spread (PIRT_BENCH_RUNS sets how many).
runs=${PIRT_BENCH_RUNS:-5}
if [[ $flavour == armhf ]]; then
    # The report group starts processes of the host: left out here.
    # shellcheck disable=SC2046  # the emulator's command is words
    python3 bench/table.py "${PIRT_BENCH_RUNS:-1}" $(cat "$dir/emulator") "$dir/bench/pirtbench" "" "" "$@"
else
    python3 bench/table.py "$runs" "$dir/bench/pirtbench" "$PWD/$dir" "$PWD/tests/fixtures/cpuinfo/pi3b.txt" "$@"
fi
