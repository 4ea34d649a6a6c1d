#!/usr/bin/env bash
# The program and its sound output module as linked: Qt Multimedia is needed
# by the module alone, which the program loads on the first Play Response, so
# the program at rest does not load it; the module exports its entry point.
#   sound-module-check.sh PROGRAM MODULE
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v readelf >/dev/null || fail "readelf is missing (Debian: binutils)"
program=$1 module=$2
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'; }
program_needs=$(needed "$program")
module_needs=$(needed "$module")
[ -n "$program_needs" ] || fail "readelf found no NEEDED entry in $program"
! grep -q '^libQt6Multimedia' <<<"$program_needs" || fail "$program links Qt Multimedia: $(tr '\n' ' ' <<<"$program_needs")"
grep -q '^libQt6Multimedia\.so' <<<"$module_needs" || fail "$module does not link Qt Multimedia"
symbols=$(readelf --dyn-syms -W "$module")
grep -qE ' FUNC +GLOBAL +DEFAULT +[0-9]+ quorvel4_sound_play_v1$' <<<"$symbols" ||
    fail "$module does not export quorvel4_sound_play_v1"
echo "$(basename "$program") without Qt Multimedia, $(basename "$module") with it: ok"
