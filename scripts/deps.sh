# Sourced by the other scripts: the Debian packages each command needs, in
# one place, and the one step that installs those that are missing. Nothing
# else on the machine is changed: no architecture is added, no source list
# touched (the board test keeps its own apt lists for the ARM kernels).

# The run command, by machine.
run_packages() {
    case "$(uname -m)" in
    armv6l|armv7l) echo cmake ninja-build g++ pkg-config libstb-dev libdrm-dev ;;  # the display's uapi headers
    aarch64)       echo cmake ninja-build g++-arm-linux-gnueabihf pkg-config libstb-dev ;;
    *)             echo cmake ninja-build g++-arm-linux-gnueabihf qemu-user pkg-config libstb-dev ;;
    esac
}

# The test command: the run command's, the PC's own compiler (for the
# viewer), the 32-bit x86 compiler and its sanitizers, the test framework,
# the board test's emulated machines (their kernels come from Debian's
# archive into the build folder), the viewer's SDL2 and an X server without
# a screen, lintian for the package, and emscripten (with node) and
# chromium for the web flavour.
test_packages() {
    echo "$(run_packages)" g++ googletest python3 seabios g++-i686-linux-gnu \
        libasan8-i386-cross libubsan1-i386-cross \
        qemu-system-arm cpio kmod xz-utils device-tree-compiler gpgv debian-archive-keyring \
        libsdl2-dev xvfb xdotool x11-apps lintian emscripten chromium
}

# Runs a command as root, directly or through password-less sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo -n "$@"
    fi
}

can_be_root() {
    [ "$(id -u)" -eq 0 ] || { command -v sudo >/dev/null && sudo -n true 2>/dev/null; }
}

# Whether the package is installed for this machine's own architecture (or
# for all): another architecture's copy alone (libsdl2-dev:i386) is not the
# one the build finds.
installed() {
    local native
    native=$(dpkg --print-architecture)
    dpkg-query -W -f='${Status} ${Architecture}\n' "$1" 2>/dev/null | grep -qE "^install ok installed ($native|all)\$"
}

# need_packages WHO PACKAGE...: one check of the whole list; when something
# is missing, one install as root, or else one message with the complete
# command to paste and a stop.
need_packages() {
    local who=$1 missing=() p
    shift
    for p in "$@"; do
        installed "$p" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if ! can_be_root; then
        {
            echo "$who needs Debian packages that are missing: ${missing[*]}"
            echo "Install them as root (this changes nothing else), then run $who again:"
            echo "  sudo sh -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'"
        } >&2
        exit 1
    fi
    echo "installing: ${missing[*]}"
    # apt's own chatter only when it fails.
    local log
    if ! log=$(as_root apt-get update -qq 2>&1 &&
               as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
                   "${missing[@]}" 2>&1); then
        printf '%s\n' "$log" >&2
        echo "installing ${missing[*]} failed" >&2
        exit 1
    fi
}
