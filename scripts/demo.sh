#!/usr/bin/env bash
# The one-command local demo. Sets everything up, builds the program and the demo build of the game and the
# launcher, publishes a signed demo release (the demo Data folder, whose client information names the demo
# connect server, and the demo game) on a loopback update site with its server-status and news documents,
# starts the demo connect and game servers, and lets the demo launcher install or update the game in
# build/demo/game:
#   bash scripts/demo.sh                the launcher installs or updates the game and shows "Up to date"; the
#                                       player presses "Start game" and plays by hand. Without a display it
#                                       runs under a virtual X server, saves build/demo/launcher.png and ends.
#   ZQ_DEMO_PLAY=1 bash scripts/demo.sh the launcher starts the game itself, which drives the road: logo, login
#                                       with the demo account, character (created on the first run), world (a hero
#                                       who played before is first taken to the town's start), a monster; then the
#                                       player plays on by hand in the demo server's world. A stage that fails is
#                                       printed with its reason and the road's log, and ends the demo with a failure
#                                       once the game is closed.
#   bash scripts/demo.sh --check        the same road under a virtual X server (x11 driver, software GL), and on
#                                       from the world through the world tour (walk, fight, kill, pick up, cast,
#                                       equip, drink, chat, level up, the second map; then the town's NPCs and
#                                       the companion: shop, vault and its PIN, chaos mix, quest, event menu and
#                                       timer, archer, teleport window, trade and its guard, party, guild, whisper;
#                                       ZQ_DEMO_TOUR=0 leaves it out), then the demo servers stopped and started
#                                       again while the hero is in the world (the game reconnects), then the
#                                       game menu's quit (the game counts down and ends by itself, with no word
#                                       of a lost connection), and last two more games, which meet the hero
#                                       moved to the town's edge (the road takes him back to the town's start), set
#                                       a chat macro in the world and end by their window's close and by SIGTERM
#                                       (Macro.txt keeps both), one picture per stage checked at pixels (build/demo/shots), every wait on an event
#                                       under one time-out (ZQ_DEMO_TIMEOUT seconds, 1800 by default); prints each
#                                       stage's duration and exits non-zero naming the first stage that failed.
#                                       The demo servers' world runs on the game's time (ZQ_DEMO_CLOCK names
#                                       the file the game publishes it in), not the wall's.
#   ZQ_DEMO_PLAY=1 ZQ_DEMO_SOAK=SEED[:STEPS] bash scripts/demo.sh
#                                       the road to the world, then a seeded player's STEPS (300) steps off the
#                                       tour's path on the game's time; ends there, failing on a fault the soak
#                                       found or a sanitizer's report in the game's output. The road's log names
#                                       every step: the same seed makes the same choices again.
#   bash scripts/demo.sh --launcher     the launcher's own controls and its update path under a virtual X server:
#                                       install or update, a news link, the demo server going offline and back
#                                       while it is open, the close button; a damaged and a missing file in the
#                                       game folder mended; the site down (offline play, then a damaged file
#                                       that waits for the site and is mended once it is back); a new release
#                                       published while it is open, taken at its next start; a release with a new
#                                       launcher, which replaces the running one and starts. Each stage checked
#                                       at pixels and files, with a picture in build/demo/shots (launcher-*.png).
#   bash scripts/demo.sh --burst        the road to the world under a virtual X server, then quick bursts of keys
#                                       typed through the X server (xdotool) into the game's window at 20, 40, 60
#                                       and 120 ms a key (ZQ_DEMO_BURST_PACES), the game's frames held up 30-150 ms
#                                       (ZQ_DEMO_FRAME_MS), from the world and from the open game menu; fails
#                                       unless each burst sent the demo game server the one chat line it sends
#                                       typed slowly and nothing else (no thrown-away line, no item used, no
#                                       party list). ZQ_DEMO_BURST_STARVE=1 puts a busy loop on the game's core.
#   bash scripts/demo.sh --reset        removes build/demo: the next run installs into an empty folder again.
# Ports on 127.0.0.1 (nothing listens elsewhere): 24480 update site, 24405 connect server, 24406 game server.
# They lie below the system's range for outgoing connections' own ports (32768-60999 on Linux), so that no
# connection, the game's own reconnect attempts included, can hold one while the servers restart.
# ZQ_DEMO_NPCS=0 leaves the town's NPCs and the companion the demo game server plays out of its world (and their
# stages out of the tour).
# ZQ_DEMO_SIZE=WIDTHxHEIGHT is the game's window size for the check and the soak (640x480 by default, at most the
# virtual screen's 1920x1080). The check's pictures are checked where the game lays its interface out at that size;
# the test command runs it at 640x480 and at 1366x768.
# ZQ_DEMO_BUILD=<build folder> reuses an already configured build tree (CI passes its own) instead of
# build/release. On exit or Ctrl+C everything the script started is stopped, each by its process id.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

site_port=24480
connect_port=24405
game_port=24406
demo="$root/build/demo"

demo_size="${ZQ_DEMO_SIZE:-640x480}"
if ! [[ "$demo_size" =~ ^([1-9][0-9]{2,3})x([1-9][0-9]{2,3})$ ]] || [ "${BASH_REMATCH[1]}" -gt 1920 ] ||
    [ "${BASH_REMATCH[2]}" -gt 1080 ]; then
    echo "demo: ZQ_DEMO_SIZE must be WIDTHxHEIGHT within 1920x1080 (the virtual screen), not '$demo_size'" >&2
    exit 2
fi
demo_width="${BASH_REMATCH[1]}"
demo_height="${BASH_REMATCH[2]}"

mode=show
case "${1:-}" in
"") ;;
--check) mode=check ;;
--launcher) mode=launcher ;;
--burst) mode=burst ;;
--reset)
    rm -rf "$demo"
    echo "Removed $demo: the next run starts from an empty game folder and a new demo account."
    exit 0
    ;;
*)
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
if [ "$mode" = show ] && [ "${ZQ_DEMO_PLAY:-0}" = "1" ]; then
    mode=play
fi

# --- stages: each prints its duration; a failure names the stage it happened in ---------------------------
run_started=$SECONDS
stage_name=""
stage_started=$SECONDS
stage() {
    if [ -n "$stage_name" ]; then
        echo "-- $stage_name took $((SECONDS - stage_started)) s"
    fi
    stage_name="$1"
    stage_started=$SECONDS
    [ -n "$stage_name" ] && echo "== $stage_name"
    return 0
}
fail() {
    echo "demo: FAILED at stage ${stage_name:-start}: $*" >&2
    exit 1
}

# --- what this run started, each by its process id (also listed in build/demo/run/pids for tests) ---------
run="$demo/run"
started_pids=()
launcher_group=""
game_pid=""
macro_game_pid=""
# The files of a player's play that the check and the soak set aside while they run (the game's settings and chat
# macros, the heroes the servers keep): each comes back when they end, or goes when there was none, so that the next
# play finds its own.
set_aside_files=()
remember() {
    started_pids+=("$1")
    echo "$1" >>"$run/pids"
}
# Drops a process that was stopped and waited for: its id may be given to another process from then on.
forget() {
    local kept=() pid
    for pid in "${started_pids[@]}"; do
        [ "$pid" = "$1" ] || kept+=("$pid")
    done
    started_pids=("${kept[@]}")
    grep -vx -- "$1" "$run/pids" >"$run/pids.new" || true
    mv "$run/pids.new" "$run/pids"
}
# TERM, then KILL after five seconds; $1 is a process id, or a process group as -ID.
stop_process() {
    local target="$1"
    kill -0 -- "$target" 2>/dev/null || return 0
    kill -TERM -- "$target" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 -- "$target" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL -- "$target" 2>/dev/null || true
}
write_status() {
    [ -d "$demo/site/api/launcher" ] || return 0
    cat >"$demo/site/api/launcher/status.new" <<EOF
{"online": 0, "max": 100, "servers": [
  {"name": "${server_name:-Demo}", "online": $1, "players": 0}
]}
EOF
    mv "$demo/site/api/launcher/status.new" "$demo/site/api/launcher/status"
}
cleanup() {
    local status=$?
    # A second Ctrl+C or TERM must not cut the cleanup short and leave servers running.
    trap - EXIT
    trap '' INT TERM
    # The game first (it saves its settings as it quits), then the launchers, the servers, the X server.
    if [ -z "$game_pid" ] && [ -s "$demo/game/main.pid" ]; then
        game_pid="$(cat "$demo/game/main.pid")"
    fi
    if [ -n "$game_pid" ] && [ -n "$launcher_group" ] &&
        [ "$(ps -o sid= -p "$game_pid" 2>/dev/null | tr -d ' ')" = "$launcher_group" ]; then
        stop_process "$game_pid"
    fi
    if [ -n "$launcher_group" ]; then
        stop_process "-$launcher_group"
        stop_process "$launcher_group"
    fi
    # A game the macro stage started itself (it saves its settings and macros as it quits, too).
    [ -z "$macro_game_pid" ] || stop_process "$macro_game_pid"
    write_status false 2>/dev/null || true
    local i file
    for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
        stop_process "${started_pids[i]}"
        wait "${started_pids[i]}" 2>/dev/null || true
    done
    # Once the games and the servers, which write them, have stopped.
    for file in "${set_aside_files[@]}"; do
        if [ -f "$file.before-demo" ]; then
            mv -f "$file.before-demo" "$file"
        else
            rm -f "$file" "$file.before-demo.none"
        fi
    done
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Polls a condition (a command) every tenth of a second until it holds or the overall time-out has passed.
# A failed wait adds what the file named by wait_detail says (the last picture check).
# The pause is the shell's loadable sleep, not a sleep process: on two cores, the processes that ten polls a second
# started (a sleep and a grep each) took a sixth of the CPU from the game being waited for. A timed read was the
# pause before, but this shell's read -t can take its alarm after the read has returned and abort the whole script
# ("longjmp causes uninitialized stack frame"); it stays only where the loadable is missing.
deadline=0
wait_detail=""
wait_pause=0.1
nap_fd=""
if enable -f /usr/lib/bash/sleep sleep 2>/dev/null; then
    nap() { sleep "$wait_pause"; }
else
    nap() {
        [ -n "$nap_fd" ] || exec {nap_fd}<> <(:)
        read -r -t "$wait_pause" -u "$nap_fd" _ || true
    }
fi
wait_for() {
    local what="$1"
    shift
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            fail "timed out waiting for $what${wait_detail:+ ($(tr '\n' ' ' <"$wait_detail" 2>/dev/null))}"
        fi
        nap
    done
}
# Waits on the launcher's picture: a look takes the whole screen and runs its region checks, a dozen processes,
# so it looks twice a second; ten looks a second left the launcher and the X server too little of two cores.
launcher_wait() {
    local what="$1"
    shift
    wait_detail="$run/launcher-regions.txt"
    wait_pause=0.5
    wait_for "$what" "$@"
    wait_pause=0.1
    wait_detail=""
}
log_has() { grep -q -- "$2" "$1" 2>/dev/null; }
# log_has for a log that is only ever appended to (the game's road log, which the tour's waits poll): after a
# search that found nothing, the log is searched again once it has changed, and at every tenth poll in any case.
# The marker is written, by the shell itself, before that search, and a log not older than it may have grown since.
declare -A appended_markers=() appended_skips=()
appended_log_has() {
    local key="$1|$2" marker
    marker="${appended_markers[$key]:-}"
    if [ -z "$marker" ]; then
        marker="$run/log-search-${#appended_markers[@]}"
        appended_markers[$key]="$marker"
    elif [ "${appended_skips[$key]:-0}" -lt 9 ] && [ "$marker" -nt "$1" ]; then
        appended_skips[$key]=$((${appended_skips[$key]:-0} + 1))
        return 1
    fi
    appended_skips[$key]=0
    : >"$marker"
    log_has "$1" "$2"
}
alive() { kill -0 "$1" 2>/dev/null; }
# How the programs ended: each must end with status 0 and leave no sanitizer's report in its output.
# no_sanitizer_report WHAT LOG: the run fails, naming WHAT, on a report in LOG.
no_sanitizer_report() {
    if grep -n -e "runtime error" -e "ERROR: .*Sanitizer" "$2"; then
        fail "the sanitizers reported on $1 (see $2)"
    fi
}
# stop_checked PID WHAT: stops a program of this run that quits cleanly on SIGTERM (the site, the servers) and
# waits for it; the run fails unless it ended with status 0.
stop_checked() {
    local status=0
    stop_process "$1"
    wait "$1" 2>/dev/null || status=$?
    forget "$1"
    [ "$status" = 0 ] || fail "$2 ended with status $status"
}
# How a process of the launcher's session ended ("exit 0", "signal 11"), as zq-subreaper wrote it down; nothing
# while it runs.
ended_as() { sed -n "s/^$1 .* \(exit [0-9]*\|signal [0-9]*\)\$/\1/p" "$run/exits" 2>/dev/null | tail -n 1; }
# Every process of the launchers' sessions that ended (the launchers, the game they started) ended with status 0.
launcher_exits_clean() {
    local bad
    bad="$(grep -v ' exit 0$' "$run/exits" 2>/dev/null | tr '\n' ';' || true)"
    [ -z "$bad" ] || fail "processes of the launcher's session ended badly (pid, name, how): $bad"
}

# --- pictures: regions of a PPM checked with a condition on r, g, b -----------------------------------------
# region_check FILE X Y W H CONDITION PERCENT WHAT: at least PERCENT % of the pixels satisfy CONDITION (an awk
# expression over r, g and b, written in this script).
region_check() {
    local file="$1" x="$2" y="$3" w="$4" h="$5" condition="$6" percent="$7" what="$8"
    # The pixels are taken as they stream in: kept in an array first, a large region cost the launcher waits about
    # three times the time, and they poll it.
    pnmcut -left "$x" -top "$y" -width "$w" -height "$h" "$file" | pnmtoplainpnm |
        awk -v percent="$percent" -v what="$what" "
            BEGIN { total = 0; hit = 0; sr = 0; sg = 0; sb = 0; header = 0; have = 0 }
            {
                for (i = 1; i <= NF; i++) {
                    # P3, the width, the height and the largest value come first.
                    if (header < 4) { head[header++] = \$i; continue }
                    channel[have++] = \$i
                    if (have < 3) continue
                    have = 0
                    r = channel[0] * 255 / head[3]; g = channel[1] * 255 / head[3]; b = channel[2] * 255 / head[3]
                    total++; sr += r; sg += g; sb += b
                    if ($condition) hit++
                }
            }
            END {
                if (total > 0 && hit * 100 >= total * percent) exit 0
                printf \"%s: %d%% of %d pixels match (need %d%%), mean colour %d,%d,%d\\n\", what,
                    total ? hit * 100 / total : 0, total, percent, total ? sr / total : 0, total ? sg / total : 0,
                    total ? sb / total : 0
                exit 1
            }"
}

# The launcher's 1280x720 window in the middle of the 1920x1080 virtual screen; a window's own picture comes
# with its alpha in place of a colour, so the whole screen is taken and cut.
launcher_shot() {
    xwd -silent -root >"$run/screen.xwd" &&
        xwdtopnm "$run/screen.xwd" 2>/dev/null | pnmcut -left 320 -top 180 -width 1280 -height 720 >"$1"
}
# Launcher regions in window pixels (its 640x480 interface stretched by 2 and 1.5): "Start game" gold, the
# demo server's row with its green online mark, and the world behind the left panel (above the news and below
# them), where an empty backdrop would be near black; through the world window at its top the town's trees and
# houses, where an empty far field would show only sky.
launcher_regions() {
    local file="$1" failed=0
    region_check "$file" 40 80 700 40 'r > 30 || g > 30 || b > 40' 50 "the world behind the top of the panel" || failed=1
    # A launcher that starts on an older game draws that game's world until it ends.
    if [ "$older_game_before" = no ]; then
        region_check "$file" 40 80 700 150 'g > r + 8 && g > b + 8' 10 "the town's trees in the world window" ||
            failed=1
    fi
    region_check "$file" 0 530 780 40 'r > 30 || g > 30 || b > 40' 50 "the world behind the bottom of the panel" ||
        failed=1
    region_check "$file" 1000 632 240 4 'r > 200 && g > 140 && g < 230 && b < 90' 60 \
        "the gold Start game button" || failed=1
    region_check "$file" 828 90 14 50 'g > 180 && r < 90 && b < 120' 2 "the demo server's online mark" || failed=1
    return "$failed"
}
launcher_ready() {
    launcher_shot "$run/launcher.ppm" 2>/dev/null && launcher_regions "$run/launcher.ppm" >"$run/launcher-regions.txt"
}

# Whether the game folder holds every file of the release, byte for byte (files only the game folder has do not
# count). The release's files are hashed in one pass and checked in the game folder in another: a process per file
# took most of a run's time on a loaded machine. The waits on the launcher ask it last, once the launcher shows it is
# done, so that they look at the launcher every poll.
game_equals_release() {
    local sums
    sums="$(cd "$release" && find . -type f -print0 | xargs -0 -r sha256sum)" || return 1
    [ -z "$sums" ] || (cd "$game" && sha256sum --check --status <<<"$sums") 2>/dev/null
}

mkdir -p "$demo"
rm -rf "$run"
mkdir -p "$run"
: >"$run/pids"

stage "free ports"
for port in "$site_port" "$connect_port" "$game_port"; do
    if [ -n "$(ss -Hltn "sport = :$port" 2>/dev/null)" ]; then
        fail "port $port on 127.0.0.1 is busy; the demo needs 24480, 24405 and 24406"
    fi
done

stage "setup"
bash scripts/setup.sh
if { [ "$mode" = check ] || [ "$mode" = burst ]; } && ! command -v xdotool >/dev/null; then
    fail "xdotool is missing (scripts/setup.sh installs it)"
fi

stage "build"
if [ -n "${ZQ_DEMO_BUILD:-}" ]; then
    tree="$(cd "$ZQ_DEMO_BUILD" && pwd)"
    [ -f "$tree/build.ninja" ] || fail "$ZQ_DEMO_BUILD is not a configured build folder"
else
    tree="$root/build/release"
    # Each library's files compile together, in the batches the tests' builds check.
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_BUILD_TESTS=OFF -DZQ_UNITY_LIBRARIES=ON >/dev/null
    cmake --build "$tree" -j "${ZQ_DEMO_JOBS:-$(nproc)}"
fi
# The demo launcher has the site's address built in; a tree configured when the site had another port gets
# this one's.
site_address="http://127.0.0.1:$site_port/"
if ! grep -qx "ZQ_DEMO_SITE_ADDRESS:STRING=$site_address" "$tree/CMakeCache.txt"; then
    cmake -S . -B "$tree" -DZQ_DEMO_SITE_ADDRESS="$site_address" >/dev/null
fi
cmake --build "$tree" -j "${ZQ_DEMO_JOBS:-$(nproc)}" --target main launcher zq-release zq-demo-data zq-updateserver zq-demo-servers \
    zq-close-window zq-subreaper
# The demo publisher: its secret stays in build/demo, kept across runs so that an installed game stays valid.
if [ ! -s "$demo/publisher.key" ]; then
    rm -f "$demo/publisher.key"
    "$tree/tools/release/zq-release" keygen "$demo/publisher.key" >/dev/null
fi
key="$("$tree/tools/release/zq-release" pubkey "$demo/publisher.key")"
mkdir -p "$tree/demo-deployment"
if [ "$(cat "$tree/demo-deployment/publisher-key.txt" 2>/dev/null)" != "$key" ]; then
    echo "$key" >"$tree/demo-deployment/publisher-key.txt"
fi
cmake --build "$tree" -j "${ZQ_DEMO_JOBS:-$(nproc)}" --target zq-demo-main zq-demo-launcher

stage "product binaries hold neither the driver nor the demo key"
for file in "$tree/app/main" "$tree/app/launcher"; do
    if grep -qa -- "$key" "$file"; then
        fail "$file holds the demo publisher's key"
    fi
    if grep -qa -e "ScriptedRun" -e "demo road: " "$file"; then
        fail "$file holds the scripted-run driver"
    fi
done
grep -qa -- "$key" "$tree/tools/zq-demo-launcher" || fail "the demo launcher lacks the demo key"
grep -qa -- "demo road: " "$tree/tools/zq-demo-main" || fail "the demo game lacks the driver"

stage "release"
release="$demo/release"
site="$demo/site"
game="$demo/game"
# The release is made again only when the programs that make it, or the key, changed since the last one, or when
# the site publishes another (the launcher stages' later releases): the test command's runs one after the other
# would each make the same release, which took half a minute on a loaded machine.
release_stamp="$(cat "$tree/tools/zq-demo-data" "$tree/tools/zq-demo-main" "$tree/tools/release/zq-release" \
    "$demo/publisher.key" | sha256sum) demo-1 level 1"
if [ "$(cat "$demo/release.stamp" 2>/dev/null)" = "$release_stamp" ] && [ -d "$release" ] &&
    cmp -s "$demo/release.manifest.json" "$site/patches/manifest.json" &&
    cmp -s "$demo/release.manifest.sig" "$site/patches/manifest.sig"; then
    echo "release demo-1 of the last run kept: made by the same programs" | tee "$run/release.log"
else
    rm -f "$demo/release.stamp"
    rm -rf "$release" "$site"
    mkdir -p "$release" "$site/patches"
    "$tree/tools/zq-demo-data" "$release/Data" >/dev/null
    cp "$tree/tools/zq-demo-main" "$release/main"
    "$tree/tools/release/zq-release" build --key "$demo/publisher.key" --version "demo-1" --level 1 \
        --out "$site/patches" "$release" >"$run/release.log"
    cp "$site/patches/manifest.json" "$demo/release.manifest.json"
    cp "$site/patches/manifest.sig" "$demo/release.manifest.sig"
    echo "$release_stamp" >"$demo/release.stamp"
fi
mkdir -p "$site/api/launcher" "$game"
installed_before=no
game_equals_release && installed_before=yes
older_game_before=no
[ "$installed_before" = yes ] || [ ! -d "$game/Data" ] || older_game_before=yes
characters_before=0
if [ -s "$demo/servers/characters.txt" ]; then
    characters_before="$(grep -c . "$demo/servers/characters.txt")"
fi
echo "Game folder up to date before the run: $installed_before; characters on the demo account: $characters_before"

stage "servers"
# The time-out only guards against a hang (every wait of the road is bounded by frames): following a roaming
# monster and the tour's fights take minutes of wall time on a slow machine under sanitizers and software GL.
deadline=$((SECONDS + ${ZQ_DEMO_TIMEOUT:-1800}))
server_name="Demo"
write_status false
cat >"$site/api/launcher/news" <<EOF
{"news": [
  {"date": "2026-12-10", "title": "The demo world is open", "author": "The game team", "url": "${site_address}news/demo"},
  {"date": "2026-12-02", "title": "Winter event: double rewards all week", "author": "", "url": "${site_address}news/winter"},
  {"date": "2026-11-20", "title": "Server maintenance on Thursday", "author": "Operations", "url": "${site_address}news/maintenance"}
]}
EOF
"$tree/tools/updateserver/zq-updateserver" "$site" --port "$site_port" >"$run/site.log" 2>&1 &
site_pid=$!
remember "$site_pid"
# The town's NPCs and the companion, unless asked to stay out (ZQ_DEMO_NPCS=0).
export ZQ_DEMO_NPCS="${ZQ_DEMO_NPCS:-1}"
# During the check the demo game writes its game time into this file every frame and the servers' world follows
# it: each frame is 1/60 s of game time however long the software driver takes to draw it, and on the wall's
# clock the world's respawns, roaming, blows and the companion's answers would outrun what the game sees. While
# no game runs the world stands still. Play mode keeps the wall's clock.
if [ "$mode" = check ] || [ "$mode" = burst ] || [ -n "${ZQ_DEMO_SOAK:-}" ]; then
    export ZQ_DEMO_CLOCK="$run/game-clock"
else
    unset ZQ_DEMO_CLOCK
fi
# The check's tour mixes twice at the alchemist, whose mix works at a chance below 100: its rolls are fixed so that
# the first mix works (the event takes its ticket) and the second fails. A player's mixes roll at random.
if [ "$mode" = check ]; then
    export ZQ_DEMO_MIX_ROLLS="0,99"
else
    unset ZQ_DEMO_MIX_ROLLS
fi
# The demo servers, appending to their log: the reconnect stage stops and starts them again. Each start adds
# one "ready" line.
servers_started=0
start_servers() {
    servers_log_start="$(wc -l <"$run/servers.log")"
    "$tree/tools/zq-demo-servers" "$demo/servers" "$release/Data" >>"$run/servers.log" 2>&1 &
    servers_pid=$!
    remember "$servers_pid"
    servers_started=$((servers_started + 1))
}
# Sets a file of a player's play aside (see set_aside_files above), or marks that there was none. A run that was killed
# left the player's file (or its absence) aside, and its own in its place.
set_aside() {
    set_aside_files+=("$1")
    if [ -f "$1.before-demo" ] || [ -f "$1.before-demo.none" ]; then
        rm -f "$1"
    elif [ -f "$1" ]; then
        mv -f "$1" "$1.before-demo"
    else
        mkdir -p "$(dirname "$1")"
        : >"$1.before-demo.none"
    fi
}
# The check and the soak meet the hero a new character has, at the level its character reached: the heroes the
# servers keep for a player's play are set aside.
if [ "$mode" = check ] || [ "$mode" = burst ] || [ -n "${ZQ_DEMO_SOAK:-}" ]; then
    set_aside "$demo/servers/heroes.txt"
fi
: >"$run/servers.log"
start_servers
site_up() { log_has "$run/site.log" "^serving .* at $site_address\$" || { alive "$site_pid" || fail "$(cat "$run/site.log")"; false; }; }
# What the servers said of their failure: the error line of their last start (a damaged heroes file names its line
# and the ways out), without what their world logged before it; all that start wrote when it ended without one.
servers_failure() {
    local said
    said="$(tail -n "+$((servers_log_start + 1))" "$run/servers.log")"
    grep '^zq-demo-servers: ' <<<"$said" || printf '%s\n' "$said"
}
servers_up() {
    [ "$(grep -c '^ready ' "$run/servers.log")" -ge "$servers_started" ] ||
        { alive "$servers_pid" || fail "$(servers_failure)"; false; }
}
wait_for "the update site" site_up
wait_for "the demo servers" servers_up
ready="$(grep -m1 '^ready ' "$run/servers.log")"
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$ready"; }
server_name="$(field server)"
export ZQ_DEMO_ACCOUNT ZQ_DEMO_PASSWORD
ZQ_DEMO_ACCOUNT="$(field account)"
ZQ_DEMO_PASSWORD="$(field password)"
write_status true
echo "Update site: $site_address"
echo "Servers: $ready" | sed 's/ password=[^ ]*//'
echo "Demo account: $ZQ_DEMO_ACCOUNT, password $ZQ_DEMO_PASSWORD"

stage "display"
# The demo launcher alone in the game folder; the game's window settings when it has none yet.
cp "$tree/tools/zq-demo-launcher" "$game/launcher"
rm -f "$game/main.pid" "$game/launch-ticket" "$game/demo-road.log" "$game/servers-restarted"
# The check and the soak start from their own settings: a window of ZQ_DEMO_SIZE (640 x 480 by default) drawn
# without waiting for the display.
# The settings the game had come back when they end, so that neither a player's choices (another window size, the
# interface switched off) meet the check's pictures nor the soak's clicks in the options window the next game.
if [ "$mode" = check ] || [ "$mode" = burst ] || [ -n "${ZQ_DEMO_SOAK:-}" ]; then
    set_aside "$game/Config.ini"
    printf '[Window]\nWidth=%s\nHeight=%s\nFullscreen=0\n[Graphics]\nVSync=0\nFrameRate=0\n' "$demo_width" \
        "$demo_height" >"$game/Config.ini"
elif [ ! -f "$game/Config.ini" ]; then
    printf '[Window]\nWidth=1024\nHeight=768\nFullscreen=0\n' >"$game/Config.ini"
fi
own_display=no
if [ "$mode" = check ] || [ "$mode" = burst ] || [ "$mode" = launcher ] || [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    own_display=yes
    # -noreset: without it the server resets when its last client leaves, and a connection made during that
    # reset fails; the launcher closes its window right as the game it started opens one.
    # The first free display number: Xvfb locks the number it is given (/tmp/.X<n>-lock) and ends at once when
    # another server holds it. -displayfd takes no lock, and in a network namespace of its own every number looks
    # free to it: two runs there both took :0 and re-created each other's socket in a shared /tmp. Started with
    # SIGUSR1 ignored, Xvfb sends it to its parent once it accepts connections.
    xvfb_ready=no
    trap 'xvfb_ready=yes' USR1
    xvfb_settled() { [ "$xvfb_ready" = yes ] || ! alive "$xvfb_pid"; }
    display_number=0
    while :; do
        (
            trap '' USR1
            exec Xvfb ":$display_number" -screen 0 1920x1080x24 -nolisten tcp -noreset
        ) >"$run/xvfb.log" 2>&1 &
        xvfb_pid=$!
        remember "$xvfb_pid"
        wait_for "the virtual X server" xvfb_settled
        [ "$xvfb_ready" = no ] || break
        wait "$xvfb_pid" 2>/dev/null || true
        forget "$xvfb_pid"
        grep -q -e "already active for display" -e "Cannot establish any listening sockets" "$run/xvfb.log" ||
            fail "$(cat "$run/xvfb.log")"
        display_number=$((display_number + 1))
        [ "$display_number" -lt 100 ] || fail "no free display number below 100"
    done
    export DISPLAY=":$display_number"
    unset WAYLAND_DISPLAY
    export SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1
    echo "Virtual X server on $DISPLAY"
fi
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# A sanitizer build's leak check leaves out what the system's GL, D-Bus and font libraries keep, as the tests do;
# without it every soak failed on their few bytes at the game's exit.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
export ZQ_DEMO_SHOTS="$demo/shots"
mkdir -p "$ZQ_DEMO_SHOTS"
# A soak's pictures are its own: none of an earlier one's stay among them.
[ -z "${ZQ_DEMO_SOAK:-}" ] || rm -f "$ZQ_DEMO_SHOTS"/soak-*.png

# The launcher's process group, led by the zq-subreaper that runs it (by setsid; its relaunch and the game stay in
# it); right after the start the process may not have made its group yet. The game outlives the launcher that
# started it: zq-subreaper waits for both and writes down how each ended in $run/exits.
launcher_alive() { kill -0 -- "-$launcher_group" 2>/dev/null || kill -0 "$launcher_group" 2>/dev/null; }
start_launcher() {
    setsid "$tree/tools/zq-subreaper" "$run/exits" "$game/launcher" "$@" >>"$run/launcher.log" 2>&1 &
    launcher_group=$!
    echo "$launcher_group" >>"$run/pids"
}
game_started() {
    [ -s "$game/main.pid" ] || { launcher_alive || fail "the launcher ended without starting the game"; false; }
}
road_line() { appended_log_has "$game/demo-road.log" "^stage $1 \(passed\|failed\)"; }
# Where a road (its log $1) stopped: the stage that failed and why, and where the log is.
road_failure() {
    local failed
    failed="$(sed -n 's/^stage \([^ ]*\) failed after [^:]*: /\1: /p' "$1" 2>/dev/null | head -n 1)"
    echo "the road stopped${failed:+ at its stage $failed} (the road's log: $1)"
}

# The launcher up to date (its picture kept), then its "Start game" pressed: the game runs with its ticket.
start_game_from_launcher() {
    stage "launcher (install or update, the world behind, the town in its window, the demo server online, Start game gold)"
    start_launcher
    launcher_settled() {
        launcher_alive || fail "the launcher ended: $(tail -n 5 "$run/launcher.log")"
        log_has "$run/site.log" "GET /api/launcher/status" && launcher_ready && game_equals_release
    }
    launcher_wait "the launcher to be up to date" launcher_settled
    pnmtopng "$run/launcher.ppm" >"$ZQ_DEMO_SHOTS/0-launcher.png"
    cp "$ZQ_DEMO_SHOTS/0-launcher.png" "$demo/launcher.png"
    echo "Saved $ZQ_DEMO_SHOTS/0-launcher.png"

    stage "start game (the game runs with its ticket)"
    # "Start game" in screen pixels: the button's middle in the window, plus the window's place.
    xdotool mousemove 1440 832 click 1
    wait_for "the game's process id" game_started
    game_pid="$(cat "$game/main.pid")"
    ps -o args= -p "$game_pid" | grep -q -- "--launch-ticket=" || fail "the game was started without its ticket"
}

if [ "$mode" = check ]; then
    export ZQ_DEMO_PLAY=1 ZQ_DEMO_TOUR="${ZQ_DEMO_TOUR:-1}" ZQ_DEMO_RECONNECT=1 ZQ_DEMO_QUIT=1
    start_game_from_launcher

    # The road names its stages first (the world tour's follow the world's); each is waited for in turn.
    stage "the road's plan"
    road_planned() { appended_log_has "$game/demo-road.log" "^plan " || { alive "$game_pid" || fail "the game ended"; false; }; }
    wait_for "the road's plan" road_planned
    read -r -a road_stages <<<"$(grep -m1 '^plan ' "$game/demo-road.log" | cut -d' ' -f2-)"
    echo "${road_stages[*]}"
    # The road's own steps inside a stage, or the stage's end when it failed before them.
    road_says() {
        appended_log_has "$game/demo-road.log" "^$1" || road_line "$road_stage" ||
            { alive "$game_pid" || fail "the game ended: $(tail -n 3 "$game/demo-road.log" 2>/dev/null)"; false; }
    }
    for road_stage in "${road_stages[@]}"; do
        stage "$road_stage"
        if [ "$road_stage" = world-reconnect ]; then
            # The game server goes while the hero is in the world and comes back once the game shows that it
            # reconnects; the game then reconnects on its own timers.
            wait_for "the road to let the game server stop" road_says "reconnect: stop the game server"
            if ! road_line "$road_stage"; then
                stop_checked "$servers_pid" "the demo servers"
                echo "The demo servers are stopped."
                wait_for "the reconnect message" road_says "reconnect: the reconnect message is shown"
                start_servers
                wait_for "the demo servers to come back" servers_up
                touch "$game/servers-restarted"
                echo "The demo servers are back."
            fi
        fi
        road_reached() { road_line "$road_stage" || { alive "$game_pid" || fail "the game ended: $(tail -n 3 "$game/demo-road.log" 2>/dev/null)"; false; }; }
        wait_for "the $road_stage stage" road_reached
        line="$(grep "^stage $road_stage " "$game/demo-road.log" | tail -n1)"
        echo "$line"
        case "$line" in *" passed "*) ;; *) fail "${line#*: } (the road's log: $game/demo-road.log)" ;; esac
    done

    stage "nothing listens beyond 127.0.0.1"
    ours=("${started_pids[@]}" "$game_pid")
    while read -r line; do
        for pid in "${ours[@]}"; do
            if [[ "$line" == *"pid=$pid,"* ]] && [[ "$(awk '{print $5}' <<<"$line")" != 127.0.0.1:* ]]; then
                fail "a process of the demo listens beyond 127.0.0.1: $line"
            fi
        done
    done < <(ss -Hltunp)
    ss -Hltn | awk '{print $4}' | grep -E ":($site_port|$connect_port|$game_port)\$" | sort | tr '\n' ' '
    echo

    stage "the game ended by its menu's quit (its settings saved)"
    # The road's last stage quit through the game menu: the game ends by itself and removes its process id file
    # last, after it saved its settings.
    game_gone() { [ ! -e "$game/main.pid" ] || ! alive "$game_pid"; }
    wait_for "the game to end after its menu's quit" game_gone
    appended_log_has "$game/demo-road.log" "^game closed" || fail "the game ended without closing its road"
    game_exit_known() {
        [ -n "$(ended_as "$game_pid")" ] ||
            { launcher_alive || [ -n "$(ended_as "$game_pid")" ] || fail "the game's end was not written down"; false; }
    }
    wait_for "the game's exit status" game_exit_known
    [ "$(ended_as "$game_pid")" = "exit 0" ] || fail "the game ended with $(ended_as "$game_pid")"
    no_sanitizer_report "the launcher or the game" "$run/launcher.log"
    stop_process "$game_pid"
    grep -q "^Account=$ZQ_DEMO_ACCOUNT\$" "$game/Config.ini" || fail "Config.ini does not hold the demo account"

    stage "a returning hero is taken to the town's start"
    # The servers keep where each hero left. The games that follow enter with the check's hero moved to the town's
    # west edge, whence no monster is in view and where none of the road's pictures was made: their road takes him to
    # the town's start before its world picture, and its monster stage goes up to a monster from there.
    returning_place="place 0 117 133 3"
    stop_checked "$servers_pid" "the demo servers"
    grep -q '^place ' "$demo/servers/heroes.txt" || fail "the servers kept no hero's place in $demo/servers/heroes.txt"
    sed -i "s/^place .*/$returning_place/" "$demo/servers/heroes.txt"
    start_servers
    wait_for "the demo servers to come back" servers_up
    echo "The check's hero now stands where the heroes file says: $returning_place."

    stage "macros kept at every way out"
    # The game again, straight into the world, where it sets a macro; then its window is closed (as a window
    # manager's close button asks) and, in a second game, which keeps the first one's macro, it gets SIGTERM. Each
    # time the macros are in Macro.txt once the game has ended. The player's own macros wait beside it meanwhile.
    macros="$game/Macro.txt"
    set_aside "$macros"
    running() { local state; state="$(ps -o stat= -p "$1" 2>/dev/null)" && [[ "$state" != Z* ]]; }
    # macro_game LINE WAY: the game sets the macro of the chat line LINE and is ended by WAY (close or term).
    macro_game() {
        local line="$1" way="$2" road_log="$run/macro-road-$2.log" pid status
        : >"$road_log"
        ZQ_DEMO_TOUR=0 ZQ_DEMO_RECONNECT=0 ZQ_DEMO_QUIT=0 ZQ_DEMO_MACRO="$line" ZQ_DEMO_ROAD_LOG="$road_log" \
            ZQ_DEMO_SHOTS="$run/macro-shots" "$game/main" >>"$run/launcher.log" 2>&1 &
        pid=$!
        macro_game_pid="$pid"
        remember "$pid"
        # Any stage's failure ends the wait too: the road stops there and the macro would never come.
        macro_set() {
            appended_log_has "$road_log" "^stage \(macro passed\|[^ ]* failed\)" ||
                { running "$pid" || fail "the game ended: $(tail -n 3 "$road_log")"; false; }
        }
        wait_for "the macro to be set before the game's $way" macro_set
        grep -q "^stage macro passed" "$road_log" || fail "$(road_failure "$road_log")"
        if [ "$way" = close ]; then
            "$tree/tools/zq-close-window" "$pid" || fail "the game's window could not be asked to close"
        else
            kill -TERM "$pid"
        fi
        macro_game_gone() { ! running "$pid"; }
        wait_for "the game to end by its $way" macro_game_gone
        status=0
        wait "$pid" || status=$?
        forget "$pid"
        macro_game_pid=""
        [ "$status" = 0 ] || fail "the game ended by its $way with status $status"
        grep -q "^game closed" "$road_log" || fail "the game ended by its $way without closing its road"
    }
    # Short lines: the chat line takes as much as its field shows.
    close_line="kept at the close"
    term_line="kept at SIGTERM"
    macro_game "/1 $close_line" close
    grep -q "^the hero entered at (117, 133) on map 0: the move command takes him to the town's start" \
        "$run/macro-road-close.log" || fail "the returning hero did not enter where the heroes file placed him"
    [ "$(sed -n 1p "$macros" 2>/dev/null)" = "$close_line" ] ||
        fail "Macro.txt lacks the macro set before the window's close: $(head -c 200 "$macros" 2>/dev/null)"
    macro_game "/2 $term_line" term
    [ "$(sed -n 1,2p "$macros")" = "$close_line"$'\n'"$term_line" ] && [ "$(wc -l <"$macros")" = 10 ] ||
        fail "Macro.txt lacks the macros set before the window's close and SIGTERM: $(head -c 200 "$macros")"
    echo "Macro.txt kept the macro set before the window's close and the one set before SIGTERM."

    stage "every text the game asked for is in the demo text table"
    # The game says each id it asked for and did not find once; its output goes to the launcher's log.
    missing="$(sed -n 's/.*Game text \(-\{0,1\}[0-9]*\) is missing from the text table.*/\1/p' "$run/launcher.log" |
        sort -n -u | tr '\n' ' ')"
    [ -z "$missing" ] || fail "the demo text table lacks the game texts $missing"

    stage "every picture and model the game and the launcher asked for is in the demo Data"
    # The texture cache and the model library say each file they were asked for and the Data folder lacks, once.
    missing="$(sed -n 's/.*Data file \(.*\) is missing$/\1/p' "$run/launcher.log" | sort -u | tr '\n' ' ')"
    [ -z "$missing" ] || fail "the demo Data lacks $(echo "$missing" | wc -w) files the game asked for: $missing"

    stage "logs and files"
    # The servers saw the road in order: the list, the address, the enciphered login, the characters, the
    # selection of the character.
    # log_in_order LINE PATTERN...: the patterns match lines of the servers' log after line LINE, in this order.
    log_in_order() {
        local at="$1" pattern found
        shift
        for pattern in "$@"; do
            found="$(tail -n "+$((at + 1))" "$run/servers.log" | grep -n -m1 -- "$pattern" | cut -d: -f1 || true)"
            [ -n "$found" ] || fail "the servers' log lacks '$pattern' after line $at"
            at=$((at + found))
        done
    }
    relogin=("game C1 F1 01 enciphered account=$ZQ_DEMO_ACCOUNT" "game C1 F3 00 " "game C1 F3 03 .* name=")
    log_in_order 0 "connect C1 F4 02 " "connect C1 F4 03 " "${relogin[@]}"
    # The game reached the game server over its first connection to the connect server: one more would mean the
    # login scene lost it and showed the reconnect box.
    first_game="$(grep -n -m1 '^game: client connected' "$run/servers.log" | cut -d: -f1 || true)"
    [ -n "$first_game" ] || fail "the servers' log lacks the game server's first connection"
    connects="$(head -n "$first_game" "$run/servers.log" | grep -c '^connect: client connected' || true)"
    [ "$connects" = 1 ] || fail "the connect server saw $connects connections before the game server's first"
    # After the restart of the reconnect stage, the game logged in again by itself and re-entered the world.
    restart="$(grep -n '^ready ' "$run/servers.log" | sed -n 2p | cut -d: -f1)"
    [ -n "$restart" ] || fail "the servers' log lacks the restart of the reconnect stage"
    log_in_order "$restart" "${relogin[@]}"
    if [ "$characters_before" -eq 0 ]; then
        log_has "$run/servers.log" "game C1 F3 01 " || fail "no character was created on the first run"
    elif log_has "$run/servers.log" "game C1 F3 01 "; then
        fail "a character was created although the account had one"
    fi
    # The site: the manifest and its signature first; chunks only when the game folder was not up to date.
    manifest="$(grep -n -m1 'GET /patches/manifest.json' "$run/site.log" | cut -d: -f1)"
    signature="$(grep -n -m1 'GET /patches/manifest.sig' "$run/site.log" | cut -d: -f1)"
    chunk="$(grep -n -m1 'GET /patches/chunks/' "$run/site.log" | cut -d: -f1 || true)"
    [ -n "$manifest" ] && [ -n "$signature" ] && [ "$manifest" -lt "$signature" ] ||
        fail "the site's log lacks manifest.json before manifest.sig"
    if [ "$installed_before" = yes ]; then
        [ -z "$chunk" ] || fail "the launcher fetched chunks although the game was up to date"
    else
        [ -n "$chunk" ] && [ "$chunk" -gt "$signature" ] || fail "no chunk was fetched after the signature"
    fi
    game_equals_release || fail "the game folder is not the release"
    echo "The game folder holds the release; the servers and the site saw the road in order."

    stage "every program ended with status 0 and no sanitizer's report"
    stop_checked "$site_pid" "the update site"
    stop_checked "$servers_pid" "the demo servers"
    launcher_exits_clean
    no_sanitizer_report "the launcher or the games" "$run/launcher.log"
    no_sanitizer_report "the update site" "$run/site.log"
    no_sanitizer_report "the demo servers" "$run/servers.log"
    stage ""
    echo "== demo check passed in $((SECONDS - run_started)) s (pictures in $ZQ_DEMO_SHOTS)"
    exit 0
fi

if [ "$mode" = burst ]; then
    # Keys typed through the X server (XTest, by xdotool) into the game's window in quick bursts, with the game's
    # frames slowed, and what reached the demo game server counted: a burst must do at any frame rate what it does
    # typed slowly. Each round types one burst at one pace; between rounds the road puts away what a stray key left
    # open (the file typing-reset), so that a round that went wrong does not send the next one wrong.
    export ZQ_DEMO_PLAY=1 ZQ_DEMO_TOUR=0 ZQ_DEMO_RECONNECT=0 ZQ_DEMO_QUIT=0
    export ZQ_DEMO_FRAME_MS="${ZQ_DEMO_FRAME_MS:-30-150}"
    burst_paces="${ZQ_DEMO_BURST_PACES:-20 40 60 120}"
    burst_rounds="${ZQ_DEMO_BURST_ROUNDS:-2}"
    start_game_from_launcher

    stage "the road into the world"
    road_end() {
        appended_log_has "$game/demo-road.log" "^road " ||
            { alive "$game_pid" || fail "the game ended before the road's end (the road's log: $game/demo-road.log)"; false; }
    }
    wait_for "the road" road_end
    appended_log_has "$game/demo-road.log" "^road done" || fail "$(road_failure "$game/demo-road.log")"

    stage "bursts typed through the X server at ${burst_paces// /, } ms a key, frames of $ZQ_DEMO_FRAME_MS ms"
    window="$(xdotool search --onlyvisible --pid "$game_pid" | head -n 1)"
    [ -n "$window" ] || fail "the game's window was not found"
    xdotool mousemove --window "$window" 320 150 windowfocus --sync "$window"
    # The requests of the server's log after line $1 that a burst may send: public lines, items used (the item
    # keys) and the party's list (its window's key).
    burst_requests() {
        tail -n "+$(($1 + 1))" "$run/servers.log" | grep -e '^game C[1-4] 00 .* text=' -e '^game C[1-4] 26 ' \
            -e '^game C[1-4] 42 ' || true
    }
    typing_reset() {
        local resets
        resets="$(grep -c '^typing reset: ' "$game/demo-road.log" || true)"
        : >"$game/typing-reset"
        reset_done() { [ "$(grep -c '^typing reset: ' "$game/demo-road.log" || true)" -gt "$resets" ]; }
        wait_for "the road to put away what the round left open" reset_done
        grep '^typing reset: ' "$game/demo-road.log" | tail -n 1
    }
    # burst PACE EXPECTED KEY...: types the keys at PACE ms a key; the one public line EXPECTED must reach the
    # server and nothing else that the burst could send.
    burst_failed=0
    burst_total=0
    burst() {
        local pace="$1" expected="$2" from requests until
        shift 2
        from="$(wc -l <"$run/servers.log")"
        xdotool key --delay "$pace" "$@"
        # Requests reach the server in the order the game sent them: once the expected line is there, what the keys
        # before its Enter sent is there too. A round without it has the time the game takes for the burst.
        until=$((SECONDS + 6))
        until burst_requests "$from" | grep -q -- " text=$expected\$" || [ "$SECONDS" -ge "$until" ]; do
            nap
        done
        requests="$(burst_requests "$from")"
        burst_total=$((burst_total + 1))
        if [ "$requests" = "$(burst_requests "$from" | grep -- " text=$expected\$")" ] &&
            [ "$(grep -c . <<<"$requests")" = 1 ]; then
            echo "$pace ms, from the $start: $* -> the line \"$expected\" alone"
        else
            burst_failed=$((burst_failed + 1))
            echo "$pace ms, from the $start: $* -> FAILED, the server got: $(sed 's/^game //' <<<"$requests" |
                tr '\n' ';')"
        fi
        [ "${ZQ_DEMO_BURST_RESET:-1}" = 0 ] || typing_reset
        # The chat's flood guard lets a line through 0.8 s after the last one.
        sleep 1
    }
    typing_reset
    if [ "${ZQ_DEMO_BURST_STARVE:-0}" = 1 ]; then
        # The game's threads and a busy loop share one core: the game is starved of its time.
        taskset -a -p -c 1 "$game_pid" >/dev/null
        taskset -c 1 bash -c 'while :; do :; done' &
        remember $!
    fi
    # Each burst from the world with nothing open, and with the game menu opened first by an Escape of its own: the
    # burst's Enter then opens the line over the menu, and its Escape must still drop that line.
    for pace in $burst_paces; do
        for ((i = 0; i < burst_rounds; i++)); do
            for start in world menu; do
                n=$(((i + pace) % 10))
                if [ "$start" = menu ]; then
                    xdotool key Escape
                    sleep 0.5
                fi
                burst "$pace" "pq$n" Return x "$n" Escape Return p q "$n" Return
                [ "$start" = world ] || { xdotool key Escape && sleep 0.5; }
                burst "$pace" "m$n" Return k "$n" Tab Up Down Escape Return m "$n" Return
            done
        done
    done
    echo "$burst_failed of $burst_total bursts went wrong"
    [ "$burst_failed" = 0 ] || fail "$burst_failed of $burst_total bursts did not send what they send typed slowly"

    stage "every program ended with status 0 and no sanitizer's report"
    stop_process "$game_pid"
    stop_checked "$site_pid" "the update site"
    stop_checked "$servers_pid" "the demo servers"
    no_sanitizer_report "the launcher or the game" "$run/launcher.log"
    no_sanitizer_report "the demo servers" "$run/servers.log"
    stage ""
    echo "== demo bursts passed in $((SECONDS - run_started)) s"
    exit 0
fi

if [ "$mode" = launcher ]; then
    # A point of the launcher's 640 x 480 interface, on the screen: stretched by 2 and 1.5 in the window at
    # (320, 180).
    launcher_click() { xdotool mousemove "$((320 + $1 * 2))" "$((180 + $2 * 3 / 2))" click 1; }
    # The launcher's last picture, kept in the shots.
    launcher_keep() {
        pnmtopng "$run/launcher.ppm" >"$ZQ_DEMO_SHOTS/$1"
        echo "Saved $ZQ_DEMO_SHOTS/$1"
    }
    # launcher_shows REGION...: the launcher runs and its picture passes every region check, each given as
    # "X Y W H CONDITION PERCENT WHAT" (window pixels, as region_check takes them); what failed goes to the
    # wait's detail.
    launcher_shows() {
        launcher_alive || fail "the launcher ended: $(tail -n 5 "$run/launcher.log")"
        launcher_shot "$run/launcher.ppm" 2>/dev/null || return 1
        local spec failed=0
        : >"$run/launcher-regions.txt"
        for spec in "$@"; do
            eval "region_check \"\$run/launcher.ppm\" $spec" >>"$run/launcher-regions.txt" || failed=1
        done
        return "$failed"
    }
    gold_start="1000 632 240 4 'r > 200 && g > 140 && g < 230 && b < 90' 60 'the gold Start game button'"
    grey_start="1000 632 240 4 'r < 90 && g < 90 && b < 110' 90 'the grey Start game button'"
    online_mark="828 90 14 50 'g > 180 && r < 90 && b < 120' 2 \"the demo server's online mark\""
    offline_mark="828 90 14 50 'r > 150 && g < 80 && b < 80' 2 \"the demo server's offline mark\""
    no_online_mark="828 90 14 50 '!(g > 180 && r < 90 && b < 120)' 100 'no online mark'"
    red_status="32 610 900 36 'r > 150 && g < 80 && b < 80' 1 'the red status line'"
    no_red_status="32 610 900 36 '!(r > 150 && g < 80 && b < 80)' 100 'no red status line'"
    launcher_waits() {
        local what="$1"
        shift
        launcher_wait "$what" launcher_shows "$@"
    }
    # Whether the site was asked for a chunk after line $1 of its log.
    chunk_after() { tail -n "+$(($1 + 1))" "$run/site.log" | grep -q 'GET /patches/chunks/'; }
    site_lines() { grep -c . "$run/site.log" || true; }
    launcher_gone() { ! launcher_alive; }
    # The pointer then rests on the empty part of the right panel, where the next launcher's window has nothing
    # to light up.
    close_launcher() {
        launcher_click 628 15
        wait_for "the launcher to end by its close button" launcher_gone
        xdotool mousemove 1320 750
    }
    # A file of the game that the release holds, overwritten at its start with as many other bytes.
    damage() {
        printf 'damaged' | dd of="$game/$1" bs=1 seek=0 conv=notrunc status=none
        cmp -s "$release/$1" "$game/$1" && fail "$1 could not be damaged"
        return 0
    }
    damaged_file="Data/Interface/Cursor.OZT"
    missing_file="Data/Logo/0Box.OZJ"
    # A stand-in for the browser: the page a news link opens is written down, not shown.
    mkdir -p "$run/bin"
    printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/opened-pages"\n' "$run" >"$run/bin/xdg-open"
    chmod +x "$run/bin/xdg-open"
    export PATH="$run/bin:$PATH"
    rm -f "$ZQ_DEMO_SHOTS"/launcher-*.png
    # The releases the last two stages publish: demo-2 with one file changed and one added, then demo-3 with the
    # same files and a new launcher. The new launcher is the demo launcher with its version after its end (the
    # loader reads only what the file's headers name), so that it differs from the one in the game folder.
    next="$demo/release-2"
    new_launcher="$demo/launcher-3/launcher"
    staged="$demo/staged"
    prepare_releases() {
        rm -rf "$next" "$staged" "$demo/launcher-3"
        cp -a "$release" "$next"
        echo "demo-2" >"$next/Data/Release.txt"
        printf 'demo-2' | dd of="$next/$missing_file" bs=1 seek=0 conv=notrunc status=none
        mkdir -p "$demo/launcher-3" "$staged/2" "$staged/3"
        cp "$tree/tools/zq-demo-launcher" "$new_launcher"
        printf '\nzq-demo-launcher demo-launcher-3\n' >>"$new_launcher"
        ln -s "$site/patches/chunks" "$staged/2/chunks"
        ln -s "$site/patches/chunks" "$staged/3/chunks"
        # Numbered as the tool numbers a release, by the time, each after the one before.
        local sequence
        sequence="$(date +%s)"
        "$tree/tools/release/zq-release" build --key "$demo/publisher.key" --version "demo-2" --level 1 \
            --sequence "$sequence" --out "$staged/2" "$next"
        "$tree/tools/release/zq-release" build --key "$demo/publisher.key" --version "demo-3" --level 1 \
            --sequence "$((sequence + 1))" --launcher "linux=$new_launcher" --launcher-version "demo-launcher-3" \
            --out "$staged/3" "$next"
    }
    releases_built() {
        if [ -n "$releases_pid" ]; then
            wait "$releases_pid" || fail "the next releases could not be made (see $run/release.log)"
            forget "$releases_pid"
            releases_pid=""
        fi
    }
    # The manifest first and its signature last, as the tool writes them.
    publish_release() {
        mv -f "$staged/$1/manifest.json" "$site/patches/manifest.json"
        mv -f "$staged/$1/manifest.sig" "$site/patches/manifest.sig"
    }

    stage "launcher: install or update, the demo server online"
    start_launcher
    launcher_settled() { log_has "$run/site.log" "GET /api/launcher/status" && launcher_ready && game_equals_release; }
    launcher_wait "the launcher to be up to date" launcher_settled
    launcher_keep launcher-1-ready.png

    stage "launcher: a news link opens its page on the site"
    news_opened() { log_has "$run/opened-pages" .; }
    launcher_click 200 262
    wait_for "the first news item's page" news_opened
    [ "$(cat "$run/opened-pages")" = "${site_address}news/demo" ] ||
        fail "the first news item opened $(tr '\n' ' ' <"$run/opened-pages")"

    stage "launcher: the demo server goes offline and comes back while it is open"
    # The releases of the last two stages are made meanwhile: the open launcher looks at the status only every
    # 30 seconds. They wait in folders of their own, their chunks already on the site (where no manifest names them
    # yet), until their stages publish them.
    releases_pid=""
    prepare_releases >>"$run/release.log" 2>&1 &
    releases_pid=$!
    remember "$releases_pid"
    # Each change shows at the launcher's next fetch of the status; its picture is looked at from then on.
    status_fetched() { tail -n "+$(($1 + 1))" "$run/site.log" | grep -q 'GET /api/launcher/status'; }
    write_status false
    mark="$(site_lines)"
    wait_for "the launcher to fetch the status again" status_fetched "$mark"
    launcher_waits "the demo server's row to go offline" "$offline_mark" "$no_online_mark" "$gold_start"
    launcher_keep launcher-2-server-offline.png
    write_status true
    mark="$(site_lines)"
    wait_for "the launcher to fetch the status again" status_fetched "$mark"
    launcher_waits "the demo server's row to come back online" "$online_mark" "$gold_start"

    stage "launcher: the close button ends it without starting the game"
    close_launcher
    [ ! -s "$game/main.pid" ] || fail "the close button started the game"

    stage "launcher: a damaged file and a missing one in the game folder are mended"
    damage "$damaged_file"
    rm -f "$game/$missing_file"
    mark="$(site_lines)"
    start_launcher
    mended() { chunk_after "$mark" && launcher_shows "$gold_start" "$online_mark" "$no_red_status" && game_equals_release; }
    launcher_wait "the game folder to be mended" mended
    launcher_keep launcher-3-mended.png
    close_launcher

    stage "launcher: the site down, the files whole: offline play"
    stop_checked "$site_pid" "the update site"
    start_launcher
    launcher_waits "offline play" "$gold_start" "$no_online_mark" "$no_red_status"
    launcher_keep launcher-4-offline.png
    close_launcher

    stage "launcher: the site down and a file damaged: it tries again until the site is back"
    damage "$damaged_file"
    start_launcher
    launcher_waits "the failure and its retry" "$grey_start" "$red_status"
    launcher_keep launcher-5-site-down.png
    mark="$(site_lines)"
    "$tree/tools/updateserver/zq-updateserver" "$site" --port "$site_port" >>"$run/site.log" 2>&1 &
    site_pid=$!
    remember "$site_pid"
    launcher_wait "the game folder to be mended once the site is back" mended
    launcher_keep launcher-6-site-back.png

    stage "launcher: a new release published while it is open comes with its next start"
    releases_built
    publish_release 2
    # This run found the release when it started and keeps it; the picture is the same "ready to play".
    launcher_shows "$gold_start" "$online_mark" "$no_red_status" || fail "the open launcher changed with the new release"
    close_launcher
    release="$next"
    mark="$(site_lines)"
    start_launcher
    launcher_wait "the new release" mended
    launcher_keep launcher-7-new-release.png
    close_launcher

    stage "launcher: a new release carries a new launcher, which replaces the running one and starts"
    publish_release 3
    mark="$(site_lines)"
    start_launcher
    # The launcher started again with "--self-updated" from the game folder, running the new file.
    relaunched() {
        local pid args
        while read -r pid args; do
            [[ "$args" == *--self-updated* ]] && [ "$(readlink "/proc/$pid/exe")" = "$game/launcher" ] && return 0
        done < <(ps -o pid=,args= -s "$launcher_group" 2>/dev/null)
        return 1
    }
    self_updated() {
        cmp -s "$game/launcher" "$new_launcher" && [ ! -e "$game/launcher.old" ] && relaunched &&
            grep -q '"version": "demo-3"' "$game/launcher-state.json" 2>/dev/null &&
            launcher_shows "$gold_start" "$online_mark" "$no_red_status"
    }
    launcher_wait "the new launcher to replace the old one and start" self_updated
    chunk_after "$mark" || fail "the new launcher was not fetched from the site"
    game_equals_release || fail "the game folder is not the release after the launcher's update"
    echo "The launcher is $(tail -n 1 "$game/launcher") and runs with --self-updated."
    launcher_keep launcher-8-self-update.png
    close_launcher
    for left in launcher.new launcher.new.part launcher.old launcher.probe; do
        [ ! -e "$game/$left" ] || fail "the launcher's update left $left behind"
    done

    stage "launcher: every program ended with status 0 and no sanitizer's report"
    stop_checked "$site_pid" "the update site"
    stop_checked "$servers_pid" "the demo servers"
    launcher_exits_clean
    no_sanitizer_report "the launchers" "$run/launcher.log"
    no_sanitizer_report "the update site" "$run/site.log"
    no_sanitizer_report "the demo servers" "$run/servers.log"
    stage ""
    echo "== demo launcher passed in $((SECONDS - run_started)) s (pictures in $ZQ_DEMO_SHOTS)"
    exit 0
fi

arguments=()
if [ "$mode" = play ]; then
    export ZQ_DEMO_PLAY=1
    arguments+=(--play)
fi
stage "launcher"
start_launcher "${arguments[@]}"
road_stopped=""
if [ "$mode" = play ]; then
    wait_for "the game's process id" game_started
    game_pid="$(cat "$game/main.pid")"
    echo "The game runs with its ticket (process $game_pid); it drives the road to the world."
    road_end() {
        appended_log_has "$game/demo-road.log" "^road " ||
            { alive "$game_pid" || fail "the game ended before the road's end (the road's log: $game/demo-road.log)"; false; }
    }
    wait_for "the road" road_end
    grep "^stage " "$game/demo-road.log"
    if [ -n "${ZQ_DEMO_SOAK:-}" ]; then
        # The soak's last steps, and what the sanitizers said about the game in its output (the launcher's log).
        stop_process "$game_pid"
        grep "^soak " "$game/demo-road.log" | tail -n 5
        if grep -n -e "runtime error" -e "==$game_pid==" "$run/launcher.log"; then
            fail "the sanitizers reported on the soak (see $run/launcher.log)"
        fi
    fi
    if ! appended_log_has "$game/demo-road.log" "^road done"; then
        road_stopped="$(road_failure "$game/demo-road.log")"
        # On the player's own display the game stays, to be played on by hand; the failure is said now and again
        # when the demo ends.
        [ "$own_display" = no ] || fail "$road_stopped"
        echo "demo: $road_stopped; the game stays open to be played by hand" >&2
    fi
fi
if [ "$own_display" = no ]; then
    echo "The launcher runs from $game; close its window (and the game's) to end the demo."
    # The relaunched launcher and the game stay in the launcher's process group.
    while launcher_alive; do
        sleep 0.5
    done
    [ -z "$road_stopped" ] || fail "$road_stopped"
elif [ "$mode" != play ]; then
    launcher_settled() {
        launcher_alive || fail "the launcher ended: $(tail -n 5 "$run/launcher.log")"
        launcher_ready && game_equals_release
    }
    launcher_wait "the launcher to be up to date" launcher_settled
    pnmtopng "$run/launcher.ppm" >"$demo/launcher.png"
    echo "Saved $demo/launcher.png"
fi
stage ""
if game_equals_release; then
    echo "The game folder holds release demo-1: $(find "$release" -type f | wc -l) files, all equal."
else
    fail "the game folder is not the release"
fi
