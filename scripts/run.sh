#!/usr/bin/env bash
# Builds, then starts the window. Without a display it runs on a private Xvfb and leaves a
# screenshot of the window, taken a few seconds after start, in build/plenvor-screenshot.png;
# close it with Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exe=build/bin/plenvor
if [ -n "${DISPLAY:-}" ]; then
    exec "$exe"
fi
shot=$PWD/build/plenvor-screenshot.png
echo "run: no display; starting on Xvfb. A screenshot will be written to $shot" >&2
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$1" &
    pid=$!
    sleep 4
    import -window root "$2" && echo "run: screenshot written to $2" >&2
    wait "$pid"
' run "$exe" "$shot"
