# Sourced by the other scripts: installs the Debian packages named in its
# arguments that are missing. Needs root (or sudo) only when something is.

# Runs a command as root: directly, or through password-less sudo; otherwise
# says what to run and stops.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        sudo "$@"
    else
        echo "cannot install what this needs: not root and no password-less sudo." >&2
        echo "Run this, then run this script again:" >&2
        echo "  sudo $*" >&2
        exit 1
    fi
}

need_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ] && ! { command -v sudo >/dev/null && sudo -n true 2>/dev/null; }; then
        as_root apt-get install --no-install-recommends "${missing[@]}"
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

# A foreign architecture in apt's lists (the board test fetches armhf
# kernels as Debian packages).
need_architecture() {
    dpkg --print-foreign-architectures | grep -qx "$1" && return 0
    if [ "$(id -u)" -ne 0 ] && ! { command -v sudo >/dev/null && sudo -n true 2>/dev/null; }; then
        as_root dpkg --add-architecture "$1"
    fi
    echo "adding the $1 architecture to apt"
    as_root dpkg --add-architecture "$1"
    as_root apt-get update -qq
}
