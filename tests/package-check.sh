#!/usr/bin/env bash
# Checks the package's metadata and the .deb itself with Debian's own tools.
#   package-check.sh keywords  SOURCE_DIR
#   package-check.sh appstream METAINFO VERSION
#   package-check.sh deb       BUILD_DIR VERSION
# A missing tool skips (status 77) with a message; with CI=true it fails.
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null && continue
        if [ "${CI:-}" = true ]; then
            fail "$tool is missing (./setup installs it)"
        fi
        echo "SKIP: $tool is missing (./setup installs it)"
        exit 77
    done
}

# Width and height of a PNG from its IHDR chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d\n", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }

# The metainfo with no errors and no warnings, but the missing homepage
# while the project has no public address (QUORVEL4_HOMEPAGE in
# cmake/Packaging.cmake); notes (I:) are fine: AppStream 0.16 does not know
# <developer> yet.
check_metainfo() { # check_metainfo FILE
    local report
    report=$(appstreamcli validate --no-net "$1" 2>&1) || true
    echo "$report"
    if grep -E '^[EW]: ' <<<"$report" | grep -vqE '^W: [^ ]+: url-homepage-missing$'; then
        fail "appstreamcli reports errors or warnings"
    fi
    grep -q '<developer id="[^"]\+">' "$1" && grep -q '<name>[^<]\+</name>' "$1" ||
        fail "the metainfo names no developer"
}

case "$1" in
keywords)
    # (desktop-file-validate runs on the installed entry in the Install test.)
    # The controller is proportional: nothing about integral or derivative
    # action belongs in what a menu search finds.
    entry=$2/data/quorvel4.desktop
    keywords=$(grep '^Keywords=' "$entry") || fail "no Keywords in $entry"
    if grep -qiE '(=|;)(PID|PI|PD)( [^;]*)?;|integral|derivative' <<<"$keywords"; then
        fail "the keywords promise a controller this program does not have: $keywords"
    fi
    ;;
appstream)
    need appstreamcli
    metainfo=$2 version=$3
    check_metainfo "$metainfo"
    grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "$metainfo" ||
        fail "the metainfo's release is not version $version with a date"
    ;;
deb)
    need cpack dpkg-deb dpkg-shlibdeps dpkg-architecture lintian readelf appstreamcli
    build=$2 version=$3
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; fail "cpack failed"; }
    debs=("$work"/quorvel4_*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single quorvel4_*.deb: ${debs[*]}"
    deb=${debs[0]}

    # Each Debian release's build its own version: ~debNN of this machine's
    # release on the project's (the bare one where the release has no
    # number), in the control file, the file name and the changelog.
    upstream=$version
    version=$(. /etc/os-release && if [ "${ID:-}" = debian ] && [[ "${VERSION_ID:-}" =~ ^[0-9]+$ ]]; then
        echo "$upstream~deb$VERSION_ID"; else echo "$upstream"; fi)
    [ "$(dpkg-deb -f "$deb" Package)" = quorvel4 ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), not $version"
    [ "$(basename "$deb")" = "quorvel4_${version}_$(dpkg --print-architecture).deb" ] ||
        fail "the package file is $(basename "$deb"), not quorvel4_${version}_$(dpkg --print-architecture).deb"
    # (libqt6multimedia6 through the sound output module: the program
    # itself does not link it.)
    depends=$(dpkg-deb -f "$deb" Depends)
    for d in libqt6widgets6 libqt6multimedia6 libc6; do
        [[ ", $depends," == *", $d"[\ ,]* ]] || fail "Depends lacks $d: $depends"
    done

    dpkg-deb -x "$deb" "$work/root"
    r=$work/root
    modules=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/quorvel4
    for f in usr/bin/quorvel4 usr/bin/quorvel4-replay $modules/quorvel4-sound.so \
             usr/share/applications/quorvel4.desktop usr/share/mime/packages/quorvel4-setup.xml \
             usr/share/man/man1/quorvel4.1.gz \
             usr/share/icons/hicolor/scalable/apps/quorvel4.svg \
             usr/share/metainfo/org.quorvel4.quorvel4.metainfo.xml \
             usr/share/man/man1/quorvel4-replay.1.gz \
             usr/share/doc/quorvel4/copyright usr/share/doc/quorvel4/changelog.gz; do
        [ -f "$r/$f" ] || fail "the package lacks /$f"
    done
    for size in 16 22 24 32 48 64 128 256; do
        png=$r/usr/share/icons/hicolor/${size}x${size}/apps/quorvel4.png
        [ -f "$png" ] || fail "the package lacks the ${size}x${size} icon"
        [ "$(png_size "$png")" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $(png_size "$png")"
    done
    grep -q "<release version=\"$upstream\"" "$r/usr/share/metainfo/org.quorvel4.quorvel4.metainfo.xml" ||
        fail "the metainfo's release is not $upstream"
    # (Whole outputs into variables first: with pipefail, grep -q ending a
    # pipe early would fail the writer.)
    changelog=$(zcat "$r/usr/share/doc/quorvel4/changelog.gz")
    [[ "$changelog" == "quorvel4 ($version) "* ]] || fail "the changelog's first entry is not $version"
    for page in quorvel4 quorvel4-replay; do
        man=$(zcat "$r/usr/share/man/man1/$page.1.gz")
        grep -q '^\.SH NAME' <<<"$man" || fail "the manual page of $page is not a manual page"
    done
    # Nothing of the package is found through a RUNPATH (lintian does not
    # check it for $ORIGIN).
    for f in usr/bin/quorvel4 usr/bin/quorvel4-replay $modules/quorvel4-sound.so; do
        dynamic=$(readelf -d "$r/$f")
        ! grep -qE '\((RUNPATH|RPATH)\)' <<<"$dynamic" || fail "/$f has a RUNPATH or RPATH"
    done
    head -1 "$r/usr/share/doc/quorvel4/copyright" |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "the copyright file is not in the machine-readable format"
    # Qt Multimedia in the sound output module only, which the packaged
    # program finds from its bin/.
    "$(dirname "$0")/sound-module-check.sh" "$r/usr/bin/quorvel4" "$r/$modules/quorvel4-sound.so" ||
        fail "the packaged program and its sound output module"
    grep -qaF "../${modules#usr/}" "$r/usr/bin/quorvel4" ||
        fail "the packaged program does not look for its sound output module in /$modules"
    # The packaged replay tool runs.
    drawn=$(echo idle | "$r/usr/bin/quorvel4-replay" --client 700x560)
    grep -qx 'line 250 240 699 240 #000000 2' <<<"$drawn" ||
        fail "the packaged quorvel4-replay does not draw the zero line"

    # No errors and no warnings, with one exception: while the project has
    # no public address (QUORVEL4_HOMEPAGE), AppStream 1.0 (Debian 13) fails
    # the metainfo for the missing homepage alone, and lintian reports that
    # as appstream-metadata-validation-failed; check_metainfo makes sure
    # that nothing else is wrong with it. (The window's typeface is
    # built into the program, not installed as a font file, so neither
    # duplicate-font-file nor font-in-non-font-package applies.)
    check_metainfo "$r/usr/share/metainfo/org.quorvel4.quorvel4.metainfo.xml"
    kept='^$'
    if ! grep -q '<url type="homepage">' "$r/usr/share/metainfo/org.quorvel4.quorvel4.metainfo.xml"; then
        kept='^W: quorvel4: appstream-metadata-validation-failed '
    fi
    report=$(lintian --fail-on none "$deb" 2>&1 | grep -v 'running with root privileges' || true)
    echo "$report"
    if echo "$report" | grep -q '^E: '; then
        fail "lintian reports errors"
    fi
    if echo "$report" | grep '^W: ' | grep -vqE "$kept"; then
        fail "lintian reports a warning that is not the one accepted"
    fi
    echo "package $(basename "$deb"): ok"
    ;;
*)
    echo "usage: $0 keywords SOURCE_DIR | appstream METAINFO VERSION | deb BUILD_DIR VERSION" >&2
    exit 2
    ;;
esac
