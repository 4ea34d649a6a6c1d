#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that the program, the
# desktop entry and the icon land where a desktop's menu looks for them.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/quorvel4 bin/quorvel4-replay share/applications/quorvel4.desktop \
         share/icons/hicolor/scalable/apps/quorvel4.svg share/mime/packages/quorvel4-setup.xml; do
    [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
[ -x "$prefix/bin/quorvel4" ] || { echo "bin/quorvel4 is not executable"; exit 1; }
# The sound output module (a build with it) in the library folder's
# quorvel4/, where the program looks for it from its own bin/.
shopt -s nullglob
modules=("$prefix"/lib*/quorvel4/quorvel4-sound.so "$prefix"/lib/*/quorvel4/quorvel4-sound.so)
shopt -u nullglob
if grep -q '^QUORVEL4_SOUND:BOOL=ON$' "$build/CMakeCache.txt"; then
    [ ${#modules[@]} -eq 1 ] || { echo "not one sound output module installed: ${modules[*]}"; exit 1; }
    from_bin=$(realpath --relative-to="$prefix/bin" "$(dirname "${modules[0]}")")
    grep -qaF "$from_bin" "$prefix/bin/quorvel4" ||
        { echo "bin/quorvel4 does not look for its sound module in $from_bin"; exit 1; }
    "$(dirname "$0")/sound-module-check.sh" "$prefix/bin/quorvel4" "${modules[0]}" >/dev/null
else
    [ ${#modules[@]} -eq 0 ] || { echo "a sound output module installed by a build without sound"; exit 1; }
fi
grep -qx 'Exec=quorvel4 %f' "$prefix/share/applications/quorvel4.desktop"
grep -qx 'MimeType=application/x-quorvel4-setup;' "$prefix/share/applications/quorvel4.desktop"
grep -qx 'Icon=quorvel4' "$prefix/share/applications/quorvel4.desktop"
if command -v desktop-file-validate >/dev/null; then
    # Its hints too (more than one main category: the program in the menu
    # twice), which leave its status 0.
    report=$(desktop-file-validate "$prefix/share/applications/quorvel4.desktop" 2>&1) ||
        { echo "$report"; exit 1; }
    [ -z "$report" ] || { echo "desktop-file-validate: $report"; exit 1; }
elif [ "${CI:-}" = true ]; then
    echo "desktop-file-validate is missing (Debian: desktop-file-utils)"; exit 1
else
    echo "skipping the desktop entry check: desktop-file-validate is missing (Debian: desktop-file-utils)"
fi
# The setup files' type, as the desktop's MIME database builds it from the
# installed package: the type is known, by its suffix and by its first line.
if command -v update-mime-database >/dev/null; then
    data=$(mktemp -d)
    trap 'rm -rf "$prefix" "$data"' EXIT
    mime=$data/mime
    mkdir -p "$mime/packages"
    cp "$prefix/share/mime/packages/quorvel4-setup.xml" "$mime/packages/"
    # (Within the data folders searched, or it notes that it is not.)
    report=$(XDG_DATA_HOME=$data XDG_DATA_DIRS=$data update-mime-database "$mime" 2>&1) || { echo "$report"; exit 1; }
    [ -z "$report" ] || { echo "update-mime-database: $report"; exit 1; }
    [ -f "$mime/application/x-quorvel4-setup.xml" ] || { echo "the MIME database has no application/x-quorvel4-setup"; exit 1; }
    grep -q ':application/x-quorvel4-setup:\*\.q4setup' "$mime/globs2" || { echo "*.q4setup is not in globs2"; exit 1; }
    grep -q 'application/x-quorvel4-setup' "$mime/magic" || { echo "the setup's first line is not in magic"; exit 1; }
elif [ "${CI:-}" = true ]; then
    echo "update-mime-database is missing (Debian: shared-mime-info)"; exit 1
else
    echo "skipping the MIME type check: update-mime-database is missing (Debian: shared-mime-info)"
fi
# The installed replay tool works on its own.
echo "click Button3" | "$prefix/bin/quorvel4-replay" --client 640x480 | tail -1 | grep -qx 'caption Button3 "Not Controlling"'
echo "installed into a scratch prefix: ok"
