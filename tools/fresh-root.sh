#!/usr/bin/env bash
# Runs the README's two commands as a new user would, in a fresh minimal
# Debian root: debootstrap's minbase with only git and ca-certificates, the
# project cloned into it, then the run command and the test command (with
# CI=true, so that a skipped test fails), each timed.
#   tools/fresh-root.sh ROOT [SUITE]     (as root; needs debootstrap)
# ROOT is made anew (a folder that exists is refused); the commands' output
# is in ROOT/fresh-*.log, their times are printed at the end.
set -euo pipefail
root=$1 suite=${2:-bookworm}
top=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "fresh-root.sh: needs root (debootstrap, chroot)" >&2; exit 1; }
[ ! -e "$root" ] || { echo "fresh-root.sh: $root exists" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "fresh-root.sh: needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }

mounted=()
cleanup() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
bind() { mount --bind "$1" "$root$1"; mounted+=("$root$1"); }

start=$SECONDS
debootstrap --variant=minbase --include=git,ca-certificates "$suite" "$root" >"$root.debootstrap.log" 2>&1
echo "root made in $((SECONDS - start)) s"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mounted+=("$root/proc")
bind /dev
bind /dev/pts
bind /sys
git clone -q "$top" "$root/root/project"

times=()
status=0
for cmd in scripts/run-report.sh scripts/test-all.sh; do
    log="$root/fresh-$(basename "$cmd" .sh).log"
    begun=$SECONDS
    if chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin CI=true TERM=dumb \
        sh -c "cd /root/project && $cmd" </dev/null >"$log" 2>&1; then
        rc=0
    else
        rc=$?
    fi
    # The report's own exit status is its model field: 0 off a Pi.
    times+=("$(printf '%-22s exit %3d  %5d s  (%s)' "$cmd" "$rc" $((SECONDS - begun)) "$log")")
    [ "$rc" -eq 0 ] || status=1
done
printf '%s\n' "${times[@]}"
tail -n 12 "$root/fresh-test-all.log"
exit $status
