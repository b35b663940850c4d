#!/usr/bin/env bash
# bench/quit-bench.sh [TRIES]: how long the game takes to end once asked, from the request to the end of its
# process. The demo game (zq-demo-main) walks the demo road to the world against the demo servers under a virtual
# X server, and once the road is over it is asked to quit by SIGTERM or by a window close (the window manager's close request); each of
# the four cases (SIGTERM and window close, idle and under a flood of the game server's messages) runs TRIES (5)
# times, with fresh servers and a fresh game each time. Prints one line per try and a summary per case:
# the time from the request to the process's end, the load average, and how busy the game's cores were in the two
# seconds before the request (every process on them, the game's own work included).
#   ZQ_BENCH_BUILD       the build tree (build/rel), configured with -DCMAKE_BUILD_TYPE=Release, in which
#                        zq-demo-main, zq-demo-servers and zq-demo-data are built (zq-demo-main needs
#                        demo-deployment/publisher-key.txt: 64 hexadecimal digits, any for the bench)
#   ZQ_BENCH_GAME_CORES  the cores the game runs on (taskset list, e.g. 6,7; default: unpinned)
#   ZQ_BENCH_FLOOD       the flood's messages a second (10000)
#   ZQ_BENCH_CASES       the cases to run ("idle-term idle-close flood-term flood-close")
#   ZQ_BENCH_TRACE=1     also prints the game's threads still alive every 250 ms after the request
# The demo servers listen on their fixed ports (24405, 24406): run it where nothing else does, e.g. in a network
# namespace of its own (unshare --net). Needs Xvfb, xdotool and python3.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tree="$(cd "${ZQ_BENCH_BUILD:-$root/build/rel}" && pwd)"
tries="${1:-5}"
flood_rate="${ZQ_BENCH_FLOOD:-10000}"
cases="${ZQ_BENCH_CASES:-idle-term idle-close flood-term flood-close}"
pin=()
[ -z "${ZQ_BENCH_GAME_CORES:-}" ] || pin=(taskset -c "$ZQ_BENCH_GAME_CORES")
work="$tree/quit-bench"

for program in zq-demo-main zq-demo-servers zq-demo-data; do
    [ -x "$tree/tools/$program" ] || { echo "quit-bench: build $program in $tree first" >&2; exit 2; }
done

started=()
cleanup() {
    for pid in "${started[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT
# wait_for SECONDS WHAT COMMAND...: polls the command every 50 ms.
wait_for() {
    local deadline=$((SECONDS + $1)) what="$2"
    shift 2
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "quit-bench: timed out waiting for $what" >&2; exit 1; }
        sleep 0.05
    done
}

rm -rf "$work"
mkdir -p "$work/game" "$work/servers"
"$tree/tools/zq-demo-data" "$work/game/Data" >/dev/null
cp "$tree/tools/zq-demo-main" "$work/game/main"

# The first free display: Xvfb writes its number into the pipe.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
started+=($!)
read -r -t 10 display_number <"$work/display" || { echo "quit-bench: no Xvfb: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$display_number" SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
export ZQ_DEMO_PLAY=1 ZQ_DEMO_ACCOUNT=demo ZQ_DEMO_PASSWORD=demo1234 ZQ_DEMO_ROAD_LOG="$work/road.log"
unset ZQ_DEMO_TOUR ZQ_DEMO_QUIT ZQ_DEMO_RECONNECT ZQ_DEMO_CLOCK ZQ_DEMO_SOAK

# Busy jiffies and all jiffies of the listed cores (the game's, or every core).
core_ticks() {
    local list="${ZQ_BENCH_GAME_CORES:-}" busy=0 all=0 name user nice system idle iowait irq softirq steal rest
    while read -r name user nice system idle iowait irq softirq steal rest; do
        [[ "$name" =~ ^cpu[0-9]+$ ]] || continue
        if [ -n "$list" ] && ! [[ ",$list," == *",${name#cpu},"* ]]; then continue; fi
        busy=$((busy + user + nice + system + irq + softirq + steal))
        all=$((all + user + nice + system + idle + iowait + irq + softirq + steal))
    done </proc/stat
    echo "$busy $all"
}

echo "quit-bench: $tries tries a case; game cores ${ZQ_BENCH_GAME_CORES:-all}; flood $flood_rate messages/s; $(nproc) cores"
declare -A figures
for case in $cases; do
    how="${case#*-}"
    for try in $(seq "$tries"); do
        rm -f "$work/road.log" "$work/servers.log" "$work/game/Config.ini"
        printf '[Window]\nWidth=640\nHeight=480\nFullscreen=0\n[Graphics]\nVSync=0\n' >"$work/game/Config.ini"
        flood=0
        [ "${case%%-*}" = flood ] && flood="$flood_rate"
        ZQ_DEMO_NPCS=0 ZQ_DEMO_FLOOD="$flood" "$tree/tools/zq-demo-servers" "$work/servers" "$work/game/Data" \
            >"$work/servers.log" 2>&1 &
        servers=$!
        started+=("$servers")
        wait_for 30 "the demo servers" grep -q '^ready ' "$work/servers.log"
        "${pin[@]}" "$work/game/main" >"$work/game.log" 2>&1 &
        game=$!
        started+=("$game")
        # The road into the world and its look at a monster, over (under a flood the monster may go out of
        # view first, which stops the road); the game then waits in the world for the player.
        road_over() {
            kill -0 "$game" 2>/dev/null || { echo "quit-bench: the game ended: $(tail -n 5 "$work/game.log")" >&2; exit 1; }
            grep -q '^road \(done\|stopped\)' "$work/road.log" 2>/dev/null
        }
        wait_for 300 "the game to reach the world" road_over
        grep -q '^stage world passed' "$work/road.log" || { echo "quit-bench: the road did not reach the world" >&2; exit 1; }
        if [ "$flood" -gt 0 ]; then
            wait_for 30 "the flood" grep -q '^game: flood sent .* in 1 s' "$work/servers.log"
        fi
        read -r busy0 all0 < <(core_ticks)
        sleep 2
        read -r busy1 all1 < <(core_ticks)
        load="$(cut -d' ' -f1-3 /proc/loadavg)"
        asked="$(python3 "$root/bench/quit-request.py" "$how" "$game")"
        if [ "${ZQ_BENCH_TRACE:-0}" = 1 ]; then
            (
                while kill -0 "$game" 2>/dev/null; do
                    echo "  +$(( ($(date +%s%N) - asked) / 1000000 )) ms: $(ps -L -o comm= -p "$game" 2>/dev/null | sort | uniq -c | tr -s ' \n' ' ')"
                    sleep 0.25
                done
            ) &
            tracer=$!
        fi
        wait "$game" || true
        ended="$(date +%s%N)"
        [ "${ZQ_BENCH_TRACE:-0}" != 1 ] || wait "$tracer" 2>/dev/null || true
        ms=$(((ended - asked) / 1000000))
        busy=$(((busy1 - busy0) * 100 / (all1 - all0 > 0 ? all1 - all0 : 1)))
        sent=""
        [ "$flood" -eq 0 ] || sent=", flood sent $(grep '^game: flood sent' "$work/servers.log" | tail -n1 | cut -d' ' -f4) messages"
        printf '%-12s try %d: %5d ms from the request to the end of the process (load %s, game cores %d%% busy%s)\n' \
            "$case" "$try" "$ms" "$load" "$busy" "$sent"
        figures[$case]+="$ms "
        kill -TERM "$servers" 2>/dev/null || true
        wait "$servers" 2>/dev/null || true
    done
done
echo "summary (ms from the request to the end of the process; each try, then the most):"
for case in $cases; do
    most=0
    for ms in ${figures[$case]}; do [ "$ms" -gt "$most" ] && most=$ms; done
    printf '  %-12s %s| most %d ms\n' "$case" "${figures[$case]}" "$most"
done
