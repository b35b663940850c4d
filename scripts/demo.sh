#!/usr/bin/env bash
# Sets everything up, builds the program, writes the demo Data folder and starts the launcher on it.
# Without a display it runs for ten seconds under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

program="build/release/app"
if [ -x build/release/tools/zq-demo-data ]; then
    build/release/tools/zq-demo-data "$program/Data"
fi

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program/launcher"
fi
echo "No display: running the launcher for ten seconds under Xvfb."
# The launcher gets the TERM itself, so it quits through its own loop before the X server goes away.
xvfb-run -a -s "-screen 0 1920x1080x24" env SDL_VIDEODRIVER=x11 timeout --signal=TERM 10 "$program/launcher" || {
    code=$?
    [ "$code" -eq 124 ] && exit 0
    exit "$code"
}
