#!/usr/bin/env bash
# The package as a lab machine gets it: a fresh Debian root of the release
# the package was built for, made with mmdebstrap (only what apt needs, plus
# Xvfb, xwd and xprop for the check), the .deb installed there with apt-get (which
# pulls its dependencies from the mirror), the program started from its
# desktop entry under Xvfb inside the root and checked on a screenshot, then
# purged, leaving nothing of it behind.
#
#   tests/package-install-test.sh quorvel4_VERSION_ARCH.deb [SUITE]
#
# SUITE is the release's code name; by default this machine's (a package
# depends on the library names of the release it was built on). Needs root
# and Debian's mirror: the one this machine's apt uses, or QUORVEL4_MIRROR
# (the archive's URL). When the root cannot be made this stops with a
# message and status 0 (it did not run); with CI=true that is a failure.
# Nothing is kept between runs.
set -Eeuo pipefail
trap 'echo "package-test: FAILED (status $?) at line $LINENO: $BASH_COMMAND" >&2' ERR

here=$(cd "$(dirname "$0")" && pwd)
. "$here/debian-sources.sh"
deb=$(realpath "${1:?usage: $0 quorvel4_VERSION_ARCH.deb [SUITE]}")
suite=${2:-$(debian_host_suite)}
start=$SECONDS
phase_start=$SECONDS

say() { echo "package-test: $*"; }
fail() { say "FAIL: $*" >&2; exit 1; }
phase() { say "$1 ($((SECONDS - phase_start)) s)"; phase_start=$SECONDS; }
# The machine cannot make the root: no root rights, no mmdebstrap, no mirror.
cannot_make_root() {
    if [ "${CI:-}" = true ]; then
        fail "cannot make the Debian $suite root: $*"
    fi
    say "cannot make the Debian $suite root: $*"
    say "SKIPPED: the install test needs root, mmdebstrap and Debian's mirror; it did not run"
    exit 0
}

[ -f "$deb" ] || fail "no package $deb"
[ "$(id -u)" -eq 0 ] || cannot_make_root "it needs root (mmdebstrap, chroot and mounts)"
command -v mmdebstrap >/dev/null || cannot_make_root "mmdebstrap is missing (./setup installs it)"

root=$(mktemp -d "${TMPDIR:-/tmp}/quorvel4-root.XXXXXX")
cleanup() {
    local m
    for m in "$root/dev/shm" "$root/proc"; do
        if mountpoint -q "$m"; then umount "$m" || umount -l "$m"; fi
    done
    # Never delete through a mount that is still there.
    if findmnt -rn -o TARGET | grep -q "^$root/"; then
        say "mounts are left under $root; not deleting it" >&2
        return
    fi
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT

mapfile -t sources < <(debian_sources "$suite") || true
[ ${#sources[@]} -gt 0 ] || cannot_make_root "no Debian mirror in this machine's apt sources"
say "making a Debian $suite root from ${sources[0]}"
if ! mmdebstrap --quiet --variant=apt --include=xvfb,x11-apps,x11-utils --skip=cleanup/apt/lists \
        "$suite" "$root" "${sources[@]}"; then
    cannot_make_root "mmdebstrap failed"
fi
phase "root made"

mount -t proc proc "$root/proc"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }

cp "$deb" "$root/tmp/"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "./tmp/$(basename "$deb")" >"$root/tmp/install.log" 2>&1 ||
    { cat "$root/tmp/install.log"; fail "apt-get install of the package failed"; }
rm "$root/tmp/$(basename "$deb")"
phase "package installed with its dependencies"

# Built for this root's release: its version says which (~debNN).
release=$(. "$root/etc/os-release" && echo "${VERSION_ID:-}")
installed=$(in_root dpkg-query -W -f='${Version}' quorvel4)
if [[ "$release" =~ ^[0-9]+$ ]]; then
    [[ "$installed" == *"~deb$release" ]] || fail "version $installed is not marked ~deb$release, the root's release"
    [[ "$(basename "$deb")" == "quorvel4_${installed}_"*.deb ]] || fail "$(basename "$deb") does not name version $installed"
fi
in_root dpkg -L quorvel4 | sort >"$root/tmp/files-before"
grep -qx /usr/bin/quorvel4 "$root/tmp/files-before" || fail "dpkg -L lists no /usr/bin/quorvel4"

# The window, started the way the desktop's menu starts it, on a private
# network namespace (so its X server cannot meet another one on this
# machine) and pid namespace (so nothing it starts outlives the check).
cp "$here/package-window-check.sh" "$here/xwd-check.pl" "$root/tmp/"
unshare --net --pid --fork --kill-child chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root \
    LC_ALL=C.UTF-8 /bin/sh /tmp/package-window-check.sh || fail "the installed program did not show the time plot"
phase "installed program shows the time plot under Xvfb"

in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q quorvel4 >"$root/tmp/purge.log" 2>&1 ||
    { cat "$root/tmp/purge.log"; fail "apt-get purge failed"; }
if in_root dpkg-query -W -f='${Status}\n' quorvel4 2>/dev/null | grep -qv '^unknown ok not-installed$'; then
    fail "dpkg still knows quorvel4: $(in_root dpkg-query -W -f='${Status}' quorvel4)"
fi
# Every file of the package is gone; a directory may stay only when another
# package owns it or something else is in it.
left=()
while read -r path; do
    [ -e "$root$path" ] || [ -L "$root$path" ] || continue
    if [ -d "$root$path" ] && [ ! -L "$root$path" ]; then
        in_root dpkg-query -S "$path" >/dev/null 2>&1 && continue
        [ -n "$(ls -A "$root$path")" ] && continue
    fi
    left+=("$path")
done <"$root/tmp/files-before"
[ ${#left[@]} -eq 0 ] || fail "left behind after purge: ${left[*]}"
phase "purged, nothing of the package left"

say "ok in $((SECONDS - start)) s"
