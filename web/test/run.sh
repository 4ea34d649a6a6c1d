#!/usr/bin/env bash
# run.sh WEB_BUILD_DIR TEST.mjs [ARGS...]
# Runs one of the browser build's tests with Node once its tools are there.
# A missing tool skips the test (status 77, which ctest reports as skipped)
# with a message; with CI=true it is a failure instead.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
web_dir=$1
test=$2
shift 2

missing() {
    if [ "${CI:-}" = true ]; then
        echo "FAILED (CI=true, so no skipping): $*" >&2
        exit 1
    fi
    echo "SKIPPED: $*" >&2
    exit 77
}

command -v node >/dev/null || missing "node is not installed (Debian: nodejs)"
no_build="emscripten is not installed (Debian: emscripten; ./setup installs it), or the build has not run"
[ -f "$web_dir/quorvel4-replay.js" ] || missing "no $web_dir/quorvel4-replay.js: $no_build"
case "$test" in
browser-*)
    [ -f "$web_dir/quorvel4.html" ] || missing "no $web_dir/quorvel4.html: $no_build"
    if [[ " $* " == *" --browser firefox "* ]]; then
        firefox="${QUORVEL4_FIREFOX:-$(command -v firefox-esr || true)}"
        [ -n "$firefox" ] && [ -x "$firefox" ] || missing "firefox-esr is not installed (Debian: firefox-esr), or set QUORVEL4_FIREFOX"
        export QUORVEL4_FIREFOX="$firefox"
    else
        chromium="${QUORVEL4_CHROMIUM:-$(command -v chromium || true)}"
        [ -n "$chromium" ] && [ -x "$chromium" ] || missing "chromium is not installed (Debian: chromium), or set QUORVEL4_CHROMIUM"
        export QUORVEL4_CHROMIUM="$chromium"
    fi
    [ -d "$here/../node_modules/puppeteer-core" ] || missing "web/node_modules is missing: run 'npm ci' in web/ (./setup does)"
    [ -d "$here/../node_modules/axe-core" ] || missing "web/node_modules/axe-core is missing: run 'npm ci' in web/ (./setup does)"
    ;;
esac
exec node "$here/$test" --web-dir "$web_dir" "$@"
