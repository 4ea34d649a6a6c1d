# Sourced by the scripts that make fresh Debian roots (tests/package-install-test.sh,
# .ci/fresh-root): apt source lines for one release from the mirror this
# machine's apt uses. mmdebstrap is given these lines rather than the host's
# sources file, whose suites it would take instead of the one asked for.
#
#   debian_sources SUITE   prints "deb URI SUITE main" lines (archive, updates,
#                          security); QUORVEL4_MIRROR, when set, is the
#                          archive's URI. Fails when no mirror is found.

debian_mirror_uri() { # debian_mirror_uri REGEX: the first URI of the host's sources matching it
    local f
    for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n -e 's/^URIs:[[:space:]]*//p' \
               -e 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' "$f"
    done | tr ' ' '\n' | grep -E "$1" | head -n 1
}

debian_sources() { # debian_sources SUITE
    local suite=$1 archive security
    archive=${QUORVEL4_MIRROR:-$(debian_mirror_uri '/debian/?$' || true)}
    security=$(debian_mirror_uri '/debian-security/?$' || true)
    [ -n "$archive" ] || return 1
    echo "deb $archive $suite main"
    echo "deb $archive $suite-updates main"
    [ -z "$security" ] || echo "deb $security $suite-security main"
}

# This machine's release (bookworm, trixie, ...).
debian_host_suite() { (. /etc/os-release && echo "${VERSION_CODENAME:?}"); }
