#!/usr/bin/env bash
# Sets everything up, builds the program, publishes a signed demo release of the game (the demo Data folder
# and the game executable) on a loopback update site with demo server-status and news documents, builds a
# demo launcher that trusts that site's key, and lets it install the game into an empty folder: it checks,
# downloads, finishes, starts itself again on the installed data and shows "Up to date - ready to play".
# ZQ_DEMO_PLAY=1 also starts the game (the launcher gets "--play"), which receives its launch ticket.
# Without a display it runs under a virtual X server, saves build/demo/launcher.png (not when the game is
# started: the launcher is gone by then) and ends by itself; with one it ends when the launcher window is
# closed. Everything it starts stops with it. It fails unless the game folder ends up equal to the release.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# Under the virtual X server: waits for the relaunched launcher to settle (or the game to start), takes the
# picture, then stops the launchers and the game through their process group.
session() {
    setsid "$game/launcher" "$@" &
    local group=$!
    echo "$group" >"$demo/launcher.group"
    local settled=""
    for _ in $(seq 900); do
        if [ "$ZQ_DEMO_PLAY" = "1" ]; then
            [ -f "$game/launch-ticket" ] && settled=yes && break
        elif [ "$(grep -c 'GET /patches/manifest.sig' "$demo/server.log")" -ge 2 ] &&
            [ "$(grep -c 'GET /api/launcher/news' "$demo/server.log")" -ge 2 ]; then
            settled=yes && break
        fi
        kill -0 -- "-$group" 2>/dev/null || break
        sleep 0.1
    done
    if [ -n "$settled" ] && [ "$ZQ_DEMO_PLAY" = "1" ]; then
        # The launcher quit as it started the game; the game shows that it got its ticket.
        sleep 2
        if ps -o args= --sid "$group" | grep -q -- "$game/main --launch-ticket="; then
            echo "The game runs with its ticket (written to $game/launch-ticket)."
        else
            echo "The game did not start." >&2
            settled=""
        fi
    elif [ -n "$settled" ]; then
        # The window opens out of darkness and its panels slide in over the first seconds.
        sleep 5
        # The whole screen, cut to the launcher's 1280x720 window in its middle: a window's own picture
        # comes with its alpha in place of a colour.
        xwd -silent -root >"$demo/shot.xwd"
        xwdtopnm "$demo/shot.xwd" 2>/dev/null | pnmcut -left 320 -top 180 -width 1280 -height 720 |
            pnmtopng >"$demo/launcher.png" || echo "Could not convert the picture." >&2
        rm -f "$demo/shot.xwd"
        echo "Saved $demo/launcher.png"
    else
        echo "The launcher did not settle in time." >&2
    fi
    # The launchers and the game take the TERM themselves and quit through their own loops.
    kill -TERM -- "-$group" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 -- "-$group" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL -- "-$group" 2>/dev/null || true
    [ -n "$settled" ]
}

# The part that runs inside the virtual X server (see the end of this script).
if [ "${1:-}" = "--x-session" ]; then
    shift
    session "$@"
    exit $?
fi

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

demo="$root/build/demo"
release="$demo/release"
site="$demo/site"
game="$demo/game"
rm -rf "$demo"
mkdir -p "$release" "$site/api/launcher" "$game"

server_pid=""
launcher_group=""
# Stops what is still running: the launchers and the game (one process group), then the update server.
cleanup() {
    if [ -z "$launcher_group" ] && [ -f "$demo/launcher.group" ]; then
        launcher_group="$(cat "$demo/launcher.group")"
    fi
    if [ -n "$launcher_group" ] && kill -0 -- "-$launcher_group" 2>/dev/null; then
        kill -TERM -- "-$launcher_group" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 -- "-$launcher_group" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL -- "-$launcher_group" 2>/dev/null || true
    fi
    if [ -n "$server_pid" ]; then
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

# The demo publisher: a fresh key whose secret stays in build/demo.
key="$(build/release/tools/release/zq-release keygen "$demo/publisher.key")"

# The game as published: the demo Data folder and the game executable.
build/release/tools/zq-demo-data "$release/Data" >/dev/null
cp build/release/app/main "$release/main"
build/release/tools/release/zq-release build --key "$demo/publisher.key" --version "demo-1" \
    --out "$site/patches" "$release"

# The update site on a loopback port the system picks.
build/release/tools/updateserver/zq-updateserver "$site" >"$demo/server.log" 2>&1 &
server_pid=$!
address=""
for _ in $(seq 100); do
    address="$(sed -n 's/^serving .* at \(http:\/\/127\.0\.0\.1:[0-9]*\/\)$/\1/p' "$demo/server.log")"
    [ -n "$address" ] && break
    sleep 0.1
done
if [ -z "$address" ]; then
    echo "The update server did not start:" >&2
    cat "$demo/server.log" >&2
    exit 1
fi
echo "Update site: $address"

cat >"$site/api/launcher/status" <<EOF
{"online": 1234, "max": 5000, "servers": [
  {"name": "Rizodidi", "online": true, "players": 1021},
  {"name": "Zudir", "online": true, "players": 213},
  {"name": "Zezodu (maintenance)", "online": false, "players": 0}
]}
EOF
cat >"$site/api/launcher/news" <<EOF
{"news": [
  {"date": "2026-12-10", "title": "Rizuru monsters have arrived", "author": "The game team", "url": "${address}news/rizuru"},
  {"date": "2026-12-02", "title": "Winter event: double rewards all week", "author": "", "url": "${address}news/winter"},
  {"date": "2026-11-20", "title": "Server maintenance on Thursday", "author": "Operations", "url": "${address}news/maintenance"}
]}
EOF

# A launcher built for this site and key, alone in an empty game folder.
cmake -S . -B build/demo-launcher -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_BUILD_TESTS=OFF \
    -DZQ_PUBLISHER_KEY="$key" -DZQ_SITE_ADDRESS="$address" >/dev/null
cmake --build build/demo-launcher --target launcher -j "$(nproc)"
cp build/demo-launcher/app/launcher "$game/launcher"

status=0
arguments=()
if [ "${ZQ_DEMO_PLAY:-0}" = "1" ]; then
    arguments+=(--play)
fi

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export demo game
export ZQ_DEMO_PLAY="${ZQ_DEMO_PLAY:-0}"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    setsid "$game/launcher" "${arguments[@]}" &
    launcher_group=$!
    echo "The launcher runs from $game; close its window to end the demo."
    # The relaunched launcher (and the game) stay in the group after the first launcher ends.
    while kill -0 -- "-$launcher_group" 2>/dev/null; do
        sleep 0.5
    done
else
    echo "No display: running the launcher under Xvfb."
    xvfb-run -a -s "-screen 0 1920x1080x24" env SDL_VIDEODRIVER=x11 \
        bash "$root/scripts/demo.sh" --x-session "${arguments[@]}" || status=1
fi

# The installed game must be the release, byte for byte.
mismatch=0
while IFS= read -r -d '' file; do
    relative="${file#"$release"/}"
    if ! cmp -s "$file" "$game/$relative"; then
        echo "Not installed as released: $relative" >&2
        mismatch=1
    fi
done < <(find "$release" -type f -print0)
if [ "$mismatch" -eq 0 ]; then
    echo "The game folder holds release demo-1: $(find "$release" -type f | wc -l) files, all equal."
else
    status=1
fi
if [ ! -x "$game/main" ]; then
    echo "The game executable was not installed executable." >&2
    status=1
fi
if [ "$ZQ_DEMO_PLAY" != "1" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ ! -s "$demo/launcher.png" ]; then
    echo "No picture of the launcher was saved." >&2
    status=1
fi
exit "$status"
