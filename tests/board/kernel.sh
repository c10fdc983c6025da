#!/bin/sh
# Fetches and unpacks the Debian kernel behind a meta package into
# CACHE/kroot-KVER (once), with its modules' dependencies; prints KVER.
# The meta package is resolved each time, so the test follows Debian's ABI
# bumps (older images leave the mirror).
#   kernel.sh CACHE linux-image-armmp                -> 6.1.0-NN-armmp (PL111 display driver)
#   kernel.sh CACHE linux-image-6.12-armmp           -> 6.12.NN+deb12-armmp (virtio GPU)
#   kernel.sh CACHE linux-image-6.12-arm64 arm64     -> 6.12.NN+deb12-arm64 (64-bit, 4 KiB pages)
#   kernel.sh CACHE linux-image-6.12-arm64-16k arm64 -> 6.12.NN+deb12-arm64-16k (16 KiB pages, as a Pi 5's)
#
# apt works here on lists of its own in CACHE/apt-ARCH, for that one
# architecture (armhf unless given), read from the machine's own Debian
# archive: the machine's architectures and sources stay as they are. The
# 6.12 kernels are only in the security suite; where the machine's sources
# lack that suite, it is read from the same archive's security half, and
# this says so.
set -eu
meta=$2 arch=${3:-armhf}
mkdir -p "$1"
cache=$(cd "$1" && pwd)  # absolute: apt runs below in another folder
apt=$cache/apt-$arch
mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/parts" "$apt/prefs"
exec 9>"$apt/lock"
flock 9  # both machines' tests fetch side by side

release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$release" ] || { echo "kernel.sh: /etc/os-release names no Debian release" >&2; exit 1; }
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
# apt-get or apt-cache on the lists here: aptwith apt-get ARGS...
aptwith() {
    tool=$1
    shift
    "$tool" -o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/parts" \
        -o Dir::Etc::Preferences="$apt/preferences" -o Dir::Etc::PreferencesParts="$apt/prefs" \
        -o Dir::State::Lists="$apt/lists" -o Dir::State::status="$apt/status" \
        -o Dir::Cache="$apt/cache" -o Dir::Cache::archives="$apt/archives" \
        -o APT::Architecture=$arch -o APT::Architectures=$arch -o APT::Sandbox::User=root "$@"
}

if [ ! -s "$apt/sources.list" ] || [ -n "$(find "$apt/sources.list" -mmin +1440)" ]; then
    # The machine's own archives for this release (whatever its source files
    # look like), as apt itself lists them.
    targets=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' | sort -u |
        awk -v r="$release" '$2 == r || $2 == r "-updates" || $2 == r "-security"')
    [ -n "$targets" ] || { echo "kernel.sh: apt's sources hold no $release archive" >&2; exit 1; }
    if ! echo "$targets" | awk '{print $2}' | grep -qx "$release-security"; then
        main=$(echo "$targets" | awk -v r="$release" '$2 == r {print $1; exit}')
        security="${main%/}"
        security="${security%/debian}/debian-security/"
        echo "board test: the 6.12 kernel is in $release-security, which apt's sources lack;" \
             "reading it from $security into $apt only" >&2
        targets="$targets
$security $release-security"
    fi
    echo "$targets" | awk -v k="$keyring" -v a="$arch" '{print "deb [arch=" a " signed-by=" k "] " $1 " " $2 " main"}' \
        >"$apt/sources.list"
    : >"$apt/status"
    aptwith apt-get -qq update >&2
fi

pkg=$(aptwith apt-cache depends "$meta" | awk '/Depends: linux-image-/{print $2; exit}')
[ -n "$pkg" ] || { echo "kernel.sh: cannot resolve $meta in the $release archive for $arch" >&2; exit 1; }
kver=${pkg#linux-image-}
root="$cache/kroot-$kver"
if [ ! -f "$root/boot/vmlinuz-$kver" ]; then
    mkdir -p "$cache/debs"
    (cd "$cache/debs" && aptwith apt-get -q download "$pkg" >&2)
    rm -rf "$root.part"
    dpkg-deb -x "$cache/debs/${pkg}"_*_"$arch".deb "$root.part"
    # Newer kernels keep their modules under usr/lib, where a merged /usr
    # finds them through /lib.
    if [ -d "$root.part/usr/lib/modules" ] && [ ! -e "$root.part/lib" ]; then ln -s usr/lib "$root.part/lib"; fi
    depmod -b "$root.part" "$kver"
    mv "$root.part" "$root"
fi
echo "$kver"
