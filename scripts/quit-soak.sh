#!/usr/bin/env bash
# scripts/quit-soak.sh [ROUNDS]: quits the demo game at seeded random moments, from its start (the data load, the
# logo, the login) to ZQ_SOAK_SPAN seconds after it entered the world, in ROUNDS rounds (20), each with a fresh
# game and fresh demo servers, and fails on any round where the game did not end cleanly: a crash (a signal, a
# core file), a sanitizer's report in its output, an exit status other than 0 or 3 (3: the demo road was cut short
# by the quit), a game still running ZQ_SOAK_HANG seconds (60) after it was asked (its threads' stacks are printed
# and it is killed), or an end that took longer than its bound.
# Each round picks, from the seed:
#   the window  640 x 480 with unpaced frames (the demo check's) or 1024 x 768 with the settings' defaults (vsync);
#               ZQ_SOAK_WINDOWS changes the list
#   the way     term (SIGTERM), int (SIGINT, its default action restored as in a terminal), close (the window
#               manager's close request), menu (Escape, then the game menu's "Quit the game"; in the world only) or
#               box (clicks on the reconnect box's OK until the game ends; with ZQ_SOAK_RIVAL only, at the loss,
#               under the box or up to 8 s after the new connection: the box goes at the re-entry)
#   the servers answering, stopped (SIGSTOP: connections stay open and nothing is read or answered) or gone
#               (killed: connections closed, nothing listens), changed at a moment before the quit
#   the moment  after the game's start, anywhere on the way to the world, or after it entered the world (the demo
#               road's "stage world passed"), up to ZQ_SOAK_SPAN seconds (30)
# and prints one line: the round, its choices, how the game ended and the milliseconds from the request to the
# end of its process. The summary gives the figures per way and server state.
# Settings (environment):
#   ZQ_SOAK_BUILD     the build tree (build/release) holding tools/zq-demo-main, zq-demo-servers, zq-demo-data and
#                     zq-close-window (scripts/demo.sh builds them; zq-demo-main needs the file
#                     demo-deployment/publisher-key.txt: 64 hexadecimal digits, any for this soak). Sanitizer
#                     builds work: their reports are looked for in the game's output.
#   ZQ_SOAK_SEED      the seed (printed at the start; a random one by default); the same seed makes the same choices
#   ZQ_SOAK_WAYS      the ways to choose from ("term int close menu")
#   ZQ_SOAK_SERVERS   the server states to choose from ("answering stopped gone")
#   ZQ_SOAK_MOMENT    start:MS or world:MS fixes the moment of every round: MS milliseconds after the game's start or
#                     after it entered the world; with ZQ_SOAK_RIVAL also loss:MS, lost:MS, connected:MS, login:MS
#                     or entered:MS, after that step of the game's reconnect (below)
#   ZQ_SOAK_RIVAL=1   a second game (the rival) plays the same account at the same servers in every round, as a
#                     game left running beside a new one does: from the same folder, on the same display (its
#                     window moved to the screen's far corner; its output in round-N/rival/). Started once the
#                     soaked game is in the world, it takes the game server's one connection from it (the demo
#                     servers hold one each): the soaked game loses it and shows the reconnect box, connects again
#                     30 s later (pushing the rival out in turn), logs in 10 s after that, selects its hero and
#                     re-enters the world (the map reloaded, the hero made anew). The moment is then taken in one
#                     of those steps, as the demo servers' log shows them: loss (0 to 1.5 s after the loss: the
#                     close taken in, the box put up, the world's state cleared), lost (0 to 32 s after it: the
#                     box, the wait, the attempt), connected (0 to 11 s after the new connection: the login's wait
#                     and the login), login (0 to 1.5 s after the login: the character list, the selection, the
#                     entry) or entered (0 to 10 s after the selection: the map's reload and the first seconds
#                     back); a step not seen within ZQ_SOAK_RIVAL_WAIT seconds (240) anchors where the soak gave
#                     up waiting. The ways default to "term int close box" (a menu quit does not reach a menu under
#                     the reconnect box). The round's line names the steps seen before the request; a crash or a
#                     sanitizer's report of the rival fails the round too.
#   ZQ_SOAK_BOUND_MS  the longest a term, int or close quit may take (2000)
#   ZQ_SOAK_MENU_BOUND_MS  the longest a menu quit may take (ZQ_SOAK_BOUND_MS + 6000): it counts down 5 s of game
#                     time and waits up to 3 s for the server's answer (a sanitizer build's slow frames slow the
#                     game's time down)
#   ZQ_SOAK_MENU_PAUSE  the seconds between the menu quit's Escape and its click (0.3); longer than a frame of the
#                     build: the thread sanitizer's frames take a second and more
#   ZQ_SOAK_NPCS=0    leaves the town's NPCs and the companion out of the demo world (ZQ_DEMO_NPCS)
#   ZQ_SOAK_FLOOD=N   the demo game server floods the hero in the world with N messages a second (ZQ_DEMO_FLOOD)
#   ZQ_SOAK_AUDIO     the game's audio driver (dummy); "system" leaves SDL_AUDIODRIVER unset, so that SDL tries the
#                     machine's own drivers as on a player's machine (where none opens, the game runs silent)
#   ZQ_SOAK_WINDOWS   the windows to choose from ("640x480 1024x768"; 1366x768 also): 640 x 480 runs its frames
#                     unpaced, the others keep the settings' defaults (vsync)
#   ZQ_SOAK_CPUS      a CPU list (taskset's, e.g. "7"): the game and the servers run on those CPUs only
#   ZQ_SOAK_BUSY=N    N busy loops at the game's own priority run through the soak (on ZQ_SOAK_CPUS when set): a
#                     starved machine, where the threads' turns at the end come in other orders
#   ZQ_SOAK_KEEP=1    keeps every round's folder (the game's and the servers' output, the road's log), not only
#                     those of the rounds that failed
#   ZQ_SOAK_WORK      the work folder (<build>/quit-soak), emptied first: the game folder, the servers' folder and
#                     round-N/ for each round kept (with the game's core file after a crash: `gdb <work>/game/main
#                     <work>/round-N/core`)
# The demo servers listen on their fixed ports (24405, 24406): run it where nothing else does, in a network namespace
# of its own (`unshare --net bash scripts/quit-soak.sh`, or `ip netns exec <name> ...` with its loopback up). Needs
# Xvfb and xdotool (scripts/setup.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tree="$(cd "${ZQ_SOAK_BUILD:-$root/build/release}" && pwd)"
rounds="${1:-20}"
seed="${ZQ_SOAK_SEED:-$((RANDOM * 32768 + RANDOM))}"
rival="${ZQ_SOAK_RIVAL:-0}"
[[ "$rival" =~ ^[01]$ ]] || { echo "quit-soak: ZQ_SOAK_RIVAL=$rival is not 0 or 1" >&2; exit 2; }
default_ways="term int close menu"
[ "$rival" = 0 ] || default_ways="term int close box"
read -r -a ways <<<"${ZQ_SOAK_WAYS:-$default_ways}"
for way in "${ways[@]}"; do
    case "$way" in
    term | int | close | menu) ;;
    box) [ "$rival" = 1 ] || { echo "quit-soak: the way box needs ZQ_SOAK_RIVAL=1" >&2; exit 2; } ;;
    *) echo "quit-soak: $way is not a way to quit" >&2; exit 2 ;;
    esac
done
rival_wait_s="${ZQ_SOAK_RIVAL_WAIT:-240}"
read -r -a server_states <<<"${ZQ_SOAK_SERVERS:-answering stopped gone}"
read -r -a windows <<<"${ZQ_SOAK_WINDOWS:-640x480 1024x768}"
for window_size in "${windows[@]}"; do
    [[ "$window_size" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "quit-soak: $window_size is not a window size" >&2; exit 2; }
done
audio="${ZQ_SOAK_AUDIO:-dummy}"
busy="${ZQ_SOAK_BUSY:-0}"
[[ "$busy" =~ ^[0-9]+$ ]] || { echo "quit-soak: ZQ_SOAK_BUSY=$busy is not a count" >&2; exit 2; }
# The game's and the servers' command prefix: on the CPUs named, or anywhere.
pinned=()
if [ -n "${ZQ_SOAK_CPUS:-}" ]; then
    command -v taskset >/dev/null || { echo "quit-soak: taskset is missing" >&2; exit 2; }
    taskset -c "$ZQ_SOAK_CPUS" true || { echo "quit-soak: ZQ_SOAK_CPUS=$ZQ_SOAK_CPUS is not a CPU list" >&2; exit 2; }
    pinned=(taskset -c "$ZQ_SOAK_CPUS")
fi
span_ms=$((${ZQ_SOAK_SPAN:-30} * 1000))
bound_ms="${ZQ_SOAK_BOUND_MS:-2000}"
menu_bound_ms="${ZQ_SOAK_MENU_BOUND_MS:-$((bound_ms + 6000))}"
hang_s="${ZQ_SOAK_HANG:-60}"
menu_pause="${ZQ_SOAK_MENU_PAUSE:-0.3}"
# Absolute: each round's game runs in its round's folder.
work="$(realpath -m "${ZQ_SOAK_WORK:-$tree/quit-soak}")"

for program in zq-demo-main zq-demo-servers zq-demo-data zq-close-window; do
    [ -x "$tree/tools/$program" ] || { echo "quit-soak: build $program in $tree first" >&2; exit 2; }
done
for port in 24405 24406; do
    if [ -n "$(ss -Hltn "sport = :$port" 2>/dev/null)" ]; then
        echo "quit-soak: port $port is busy; run the soak in a network namespace of its own" >&2
        exit 2
    fi
done
command -v xdotool >/dev/null || { echo "quit-soak: xdotool is missing (scripts/setup.sh)" >&2; exit 2; }

# The shell's loadable sleep: a sleep process ten times a second would take the game's cores.
enable -f /usr/lib/bash/sleep sleep 2>/dev/null || true
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# What this run started and has not yet waited for, each stopped by its id at the end.
started=()
forget() {
    local kept=() pid
    for pid in "${started[@]}"; do
        [ "$pid" = "$1" ] || kept+=("$pid")
    done
    started=("${kept[@]}")
}
round=0
cleanup() {
    local status=$? pid
    # A second Ctrl+C or TERM must not cut the cleanup short and leave servers running.
    trap - EXIT
    trap '' INT TERM
    [ "$status" = 0 ] || [ "$status" = 1 ] || echo "quit-soak: stopped in round $round with status $status" >&2
    for pid in "${started[@]}"; do
        kill -CONT "$pid" 2>/dev/null || true
        kill -KILL "$pid" 2>/dev/null || true
    done
    { wait; } 2>/dev/null || true
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Only a folder this script made is emptied.
if [ -e "$work" ] && [ ! -e "$work/.quit-soak" ] && [ -n "$(ls -A "$work")" ]; then
    echo "quit-soak: $work is not a folder of an earlier soak; name an empty or new one" >&2
    exit 2
fi
rm -rf "$work"
mkdir -p "$work/game" "$work/servers"
: >"$work/.quit-soak"
"$tree/tools/zq-demo-data" "$work/game/Data" >/dev/null
cp "$tree/tools/zq-demo-main" "$work/game/main"

# The first free display: Xvfb writes its number into the pipe.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
started+=($!)
read -r -t 30 display_number <"$work/display" || { echo "quit-soak: no Xvfb: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$display_number" SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1
if [ "$audio" = system ]; then
    unset SDL_AUDIODRIVER
else
    export SDL_AUDIODRIVER="$audio"
fi
export ZQ_DEMO_PLAY=1 ZQ_DEMO_ACCOUNT=demo ZQ_DEMO_PASSWORD=demo1234 ZQ_DEMO_NPCS="${ZQ_SOAK_NPCS:-1}"
export ZQ_DEMO_FLOOD="${ZQ_SOAK_FLOOD:-0}"
unset ZQ_DEMO_TOUR ZQ_DEMO_QUIT ZQ_DEMO_RECONNECT ZQ_DEMO_CLOCK ZQ_DEMO_SOAK ZQ_DEMO_MACRO
# Sanitizer builds: the system libraries' leaks left out as in the tests; the software GL driver's own threads
# sync in ways the thread sanitizer cannot see, so its races are left out whatever options the caller gave.
printf 'race:swrast_dri.so\nrace:libgallium\n' >"$work/tsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=0:second_deadlock_stack=1}:suppressions=$work/tsan.supp"
ulimit -c unlimited 2>/dev/null || true

for _ in $(seq "$busy"); do
    "${pinned[@]}" bash -c 'while :; do :; done' &
    started+=($!)
done

servers=""
servers_shell=""
# The servers run under a shell of their own that waits for them, so that their death by SIGKILL is told in their
# log, not in this script's output.
start_servers() {
    : >"$1/servers.log"
    rm -f "$work/servers.pid"
    (
        "${pinned[@]}" "$tree/tools/zq-demo-servers" "$work/servers" "$work/game/Data" &
        echo "$!" >"$work/servers.pid"
        wait
    ) >>"$1/servers.log" 2>&1 &
    servers_shell=$!
    started+=("$servers_shell")
    local deadline=$((SECONDS + 60))
    until grep -q '^ready ' "$1/servers.log"; do
        kill -0 "$servers_shell" 2>/dev/null || { echo "quit-soak: the demo servers ended: $(cat "$1/servers.log")" >&2; exit 1; }
        [ "$SECONDS" -lt "$deadline" ] || { echo "quit-soak: the demo servers never got ready" >&2; exit 1; }
        sleep 0.05
    done
    servers="$(cat "$work/servers.pid")"
    started+=("$servers")
}
stop_servers() {
    [ -n "$servers" ] || return 0
    kill -CONT "$servers" 2>/dev/null || true
    kill -TERM "$servers" 2>/dev/null || true
    { wait "$servers_shell"; } 2>/dev/null || true
    forget "$servers"
    forget "$servers_shell"
    servers=""
}

# Whether process $1 has a handler for signal $2 (term or int), from the caught-signal mask in its status.
catches() {
    local mask number
    mask="$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null)"
    number="$(kill -l "${2^^}")"
    if [ -n "$mask" ] && (((16#$mask >> (number - 1)) & 1)); then echo yes; else echo no; fi
}
# The game's window, once it has one (its id on stdout).
game_window() { { xdotool search --onlyvisible --pid "$1" 2>/dev/null || true; } | head -n 1; }
# The game menu's "Quit the game": Escape, then a click on the menu's first button, at (320, 71) of the 640 x 480
# interface stretched over the window. The window is raised over a rival's and the pointer goes over it first:
# without a window manager the keyboard follows the pointer.
menu_quit() {
    local window="$1" x y WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    x=$((X + WIDTH / 2))
    y=$((Y + HEIGHT / 2))
    xdotool windowraise "$window" mousemove "$x" "$y" key Escape
    # A click that reaches the game in the frame that takes the Escape comes before the menu it was meant for.
    sleep "$menu_pause"
    xdotool mousemove $((X + WIDTH * 320 / 640)) $((Y + HEIGHT * 71 / 480)) click 1
}
# The reconnect box's OK at (319, 108), clicked until the game ends: the box comes a frame or two after the loss,
# so the first click may find none (it lands in the world). The rounds of this way end before the login, while the
# box stands.
box_quit() {
    local window="$1" game="$2" until=$((SECONDS + hang_s)) WINDOW X Y WIDTH HEIGHT SCREEN
    while kill -0 "$game" 2>/dev/null && [ "$SECONDS" -lt "$until" ]; do
        eval "$(xdotool getwindowgeometry --shell "$window")"
        xdotool windowraise "$window" mousemove $((X + WIDTH * 319 / 640)) $((Y + HEIGHT * 108 / 480)) click 1
        sleep "$menu_pause"
    done
}
# How far the soaked game's reconnect has come, from the servers' log after line $2 of $1 (the rival's start): 0
# nothing yet, 1 lost (a connection took the place of the game's: the rival's), 2 connected (the next connection:
# the game's own again), 3 login (its login), 4 entered (its selection of the hero, answered by the entry).
reconnect_step() {
    awk -v from="$2" 'NR > from {
        if (step == 0 && /^game: a new connection takes the place/) { step = 1; own = 1 }
        else if (step == 1 && /^game: client connected/) { if (own) own = 0; else step = 2 }
        else if (step == 2 && /^game C[13] F1 01/) step = 3
        else if (step == 3 && /^game C[13] F3 03/) step = 4
    } END { print step + 0 }' "$1" 2>/dev/null || echo 0
}
step_names=(none lost connected login entered)
declare -A step_index=([loss]=1 [lost]=1 [connected]=2 [login]=3 [entered]=4)
declare -A step_span_ms=([loss]=1500 [lost]=32000 [connected]=11000 [login]=1500 [entered]=10000)
rival_steps=(loss lost connected login entered)

RANDOM="$seed"
# Both set `picked` in this shell: RANDOM in a command substitution's subshell is seeded afresh, not from the seed.
pick() { local -n list="$1"; picked="${list[RANDOM % ${#list[@]}]}"; }
# Milliseconds from 0 to $1, uniform enough for a soak.
pick_ms() { picked=$(((RANDOM * 32768 + RANDOM) % ($1 + 1))); }
# Tenths of a second as text.
tenths() {
    local t=$(($1 / 100)) sign=""
    [ "$t" -ge 0 ] || { sign=-; t=$((-t)); }
    echo "$sign$((t / 10)).$((t % 10))"
}
change_servers() {
    case "$state" in
    stopped) kill -STOP "$servers" 2>/dev/null || true ;;
    gone) kill -KILL "$servers" 2>/dev/null || true ;;
    esac
}

rival_said=""
[ "$rival" = 0 ] || rival_said=", a rival game"
echo "quit-soak: $rounds rounds, seed $seed, ways ${ways[*]}, servers ${server_states[*]}, windows ${windows[*]}," \
    "audio $audio, CPUs ${ZQ_SOAK_CPUS:-all}, $busy busy loops$rival_said, build $tree"
world_ms=15000 # the way to the world, followed by the rounds that get there
failures=0
uncounted=0
declare -A figures
for round in $(seq "$rounds"); do
    folder="$work/round-$round"
    mkdir -p "$folder"
    pick ways
    way="$picked"
    pick server_states
    state="$picked"
    anchor=start
    if [ "$rival" = 1 ]; then
        pick rival_steps
        anchor="$picked"
        pick_ms "${step_span_ms[$anchor]}"
        delay="$picked"
        # The box goes at the re-entry, which follows the login at once: the box's rounds end 2 s before the login
        # is sent (10 s after the connection).
        if [ "$way" = box ]; then
            case "$anchor" in
            connected) delay=$((delay % 8000)) ;;
            login | entered)
                anchor=lost
                pick_ms "${step_span_ms[lost]}"
                delay="$picked"
                ;;
            esac
        fi
    elif [ "$way" = menu ] || [ $((RANDOM % 10)) -ge 4 ]; then
        anchor=world
        pick_ms "$span_ms"
        delay="$picked"
    else
        pick_ms "$world_ms"
        delay="$picked"
    fi
    if [ -n "${ZQ_SOAK_MOMENT:-}" ]; then
        anchor="${ZQ_SOAK_MOMENT%%:*}"
        delay="${ZQ_SOAK_MOMENT#*:}"
        case "$anchor" in
        start | world) ;;
        loss | lost | connected | login | entered)
            [ "$rival" = 1 ] || { echo "quit-soak: $anchor:MS needs ZQ_SOAK_RIVAL=1" >&2; exit 2; } ;;
        *) echo "quit-soak: ZQ_SOAK_MOMENT=$ZQ_SOAK_MOMENT names no moment" >&2; exit 2 ;;
        esac
    fi
    # The servers change at a moment between the anchor and the request; for a menu quit with the servers gone,
    # after the click (up to 3 s later): a connection lost before it puts the reconnect's box over the menu.
    pick_ms "$delay"
    change="$picked"
    if [ "$way" = menu ] && [ "$state" = gone ]; then
        pick_ms 3000
        change=$((delay + picked))
    fi
    # The check's window (640 x 480, frames unpaced) or a player's first one (1024 x 768, the defaults: vsync on).
    pick windows
    window_size="$picked"
    if [ "$window_size" = 640x480 ]; then
        window_kind="640x480 unpaced"
        printf '[Window]\nWidth=640\nHeight=480\nFullscreen=0\n[Graphics]\nVSync=0\nFrameRate=0\n' >"$work/game/Config.ini"
    else
        window_kind="$window_size vsync"
        printf '[Window]\nWidth=%d\nHeight=%d\nFullscreen=0\n' "${window_size%x*}" "${window_size#*x}" >"$work/game/Config.ini"
    fi
    start_servers "$folder"

    # SIGINT and SIGQUIT are ignored in a background job of a script: a terminal's Ctrl+C would reach the game.
    (cd "$folder" && exec env --default-signal=INT ZQ_DEMO_ROAD_LOG="$folder/road.log" \
        ZQ_DEMO_SHOTS="$folder/shots" "${pinned[@]}" "$work/game/main") >"$folder/game.log" 2>&1 &
    game=$!
    started+=("$game")
    game_start="$(now_ms)"
    world_at=""
    note_world() {
        if [ -z "$world_at" ] && grep -q '^stage world passed' "$folder/road.log" 2>/dev/null; then
            world_at="$(now_ms)"
        fi
    }
    rival_game=""
    rival_window=""
    rival_from=0
    steps_seen=0
    step_at=()
    # The rival's window goes to the screen's far corner, out of the soaked game's way.
    note_steps() {
        [ -n "$rival_game" ] || return 0
        local reached
        reached="$(reconnect_step "$folder/servers.log" "$rival_from")"
        while [ "$steps_seen" -lt "$reached" ]; do
            steps_seen=$((steps_seen + 1))
            step_at[$steps_seen]="$(now_ms)"
        done
        if [ -z "$rival_window" ]; then
            rival_window="$(game_window "$rival_game")"
            [ -z "$rival_window" ] || xdotool windowmove "$rival_window" 640 544 >/dev/null 2>&1 || true
        fi
    }
    # The anchor: the start, or the world (at most three minutes; a road that failed or a game that ended
    # anchors where it is), or a step of the reconnect the rival causes.
    anchored="$game_start"
    if [ "$anchor" != start ] || [ "$rival" = 1 ]; then
        deadline=$((SECONDS + 180))
        until [ -n "$world_at" ] || ! kill -0 "$game" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ] ||
            grep -q '^stage [^ ]* failed' "$folder/road.log" 2>/dev/null; do
            sleep 0.02
            note_world
        done
        anchored="$(now_ms)"
    fi
    if [ "$rival" = 1 ] && [ -n "$world_at" ]; then
        rival_from="$(wc -l <"$folder/servers.log")"
        mkdir -p "$folder/rival"
        # From the same folder, as a game left running beside a new one is: the same settings and files.
        (cd "$folder/rival" && exec env ZQ_DEMO_ROAD_LOG="$folder/rival/road.log" ZQ_DEMO_SHOTS="$folder/rival/shots" \
            "${pinned[@]}" "$work/game/main") >"$folder/rival/game.log" 2>&1 &
        rival_game=$!
        started+=("$rival_game")
        if [ -n "${step_index[$anchor]:-}" ]; then
            deadline=$((SECONDS + rival_wait_s))
            until [ "$steps_seen" -ge "${step_index[$anchor]}" ] || ! kill -0 "$game" 2>/dev/null ||
                [ "$SECONDS" -ge "$deadline" ]; do
                sleep 0.01
                note_steps
            done
            anchored="$(now_ms)"
            [ "$steps_seen" -lt "${step_index[$anchor]}" ] || anchored="${step_at[${step_index[$anchor]}]}"
        fi
    fi
    changed=no
    while [ "$(now_ms)" -lt $((anchored + delay)) ] && kill -0 "$game" 2>/dev/null; do
        if [ "$changed" = no ] && [ "$(now_ms)" -ge $((anchored + change)) ]; then
            changed=yes
            change_servers
        fi
        note_world
        note_steps
        sleep 0.01
    done
    note_world
    note_steps
    if [ "$changed" = no ] && [ "$change" -le "$delay" ]; then
        changed=yes
        change_servers
    fi
    at="$(now_ms)"
    where="start+$(tenths $((at - game_start))) s"
    if [ -n "$world_at" ]; then
        where="$where (world+$(tenths $((at - world_at))) s)"
        world_ms=$(((world_ms * 3 + world_at - game_start) / 4))
    fi
    if [ -n "$rival_game" ]; then
        seen=""
        for i in $(seq "$steps_seen"); do
            seen="$seen ${step_names[$i]}+$(tenths $((at - step_at[i])))"
        done
        where="$where, reconnect:${seen:- no step seen} (moment $anchor+$(tenths "$delay") s)"
    fi

    asked=""
    caught=yes
    if kill -0 "$game" 2>/dev/null; then
        case "$way" in
        term | int)
            # Before SDL starts the game has no handler yet: the signal's default action ends it then.
            caught="$(catches "$game" "$way")"
            asked="$(now_ms)"
            kill "-${way^^}" "$game" 2>/dev/null || true
            ;;
        close | menu | box)
            # The window comes after the data load: the request goes out once there is one.
            window=""
            until [ -n "$window" ] || ! kill -0 "$game" 2>/dev/null; do
                window="$(game_window "$game")"
                [ -n "$window" ] || sleep 0.01
            done
            if [ -n "$window" ]; then
                asked="$(now_ms)"
                case "$way" in
                close) "$tree/tools/zq-close-window" "$game" >/dev/null 2>&1 || true ;;
                menu) menu_quit "$window" >/dev/null 2>&1 || true ;;
                box) box_quit "$window" "$game" >/dev/null 2>&1 || true ;;
                esac
            fi
            ;;
        esac
    fi
    if [ "$changed" = no ]; then
        while [ "$(now_ms)" -lt $((anchored + change)) ] && kill -0 "$game" 2>/dev/null; do
            sleep 0.01
        done
        change_servers
    fi
    # A watchdog takes the threads' stacks and the screen of a game that does not end, and kills it.
    (
        sleep "$hang_s"
        if kill -0 "$game" 2>/dev/null; then
            echo "hang: the game still ran $hang_s s after the request; its threads:" >"$folder/hang.txt"
            xwd -silent -root 2>/dev/null | xwdtopnm 2>/dev/null | pnmtopng >"$folder/hang.png" 2>/dev/null || true
            gdb -p "$game" -batch -ex 'thread apply all bt' >>"$folder/hang.txt" 2>&1 || true
            kill -KILL "$game" 2>/dev/null || true
        fi
    ) &
    watchdog=$!
    started+=("$watchdog")
    status=0
    { wait "$game"; } 2>/dev/null || status=$?
    ended="$(now_ms)"
    forget "$game"
    kill "$watchdog" 2>/dev/null || true
    { wait "$watchdog"; } 2>/dev/null || true
    forget "$watchdog"
    # The rival is not the one soaked, but it lived through the same losses: a crash of its own counts too.
    rival_status=""
    if [ -n "$rival_game" ]; then
        rival_lived=yes
        kill -0 "$rival_game" 2>/dev/null || rival_lived=no
        kill -KILL "$rival_game" 2>/dev/null || true
        rival_status=0
        { wait "$rival_game"; } 2>/dev/null || rival_status=$?
        forget "$rival_game"
        [ "$rival_lived" = yes ] || rival_status="ended $rival_status"
    fi
    stop_servers

    took="-"
    [ -z "$asked" ] || took=$((ended - asked))
    reasons=()
    if [ -s "$folder/hang.txt" ]; then
        reasons+=("hang")
    elif [ "$status" -gt 128 ]; then
        if [ "$caught" = yes ] || [ "$status" != $((128 + $(kill -l "${way^^}"))) ]; then
            reasons+=("signal $((status - 128))")
        fi
    elif [ "$status" != 0 ] && [ "$status" != 3 ]; then
        reasons+=("exit $status")
    fi
    [ -z "$(ls "$folder"/core* 2>/dev/null)" ] || reasons+=("core file")
    case "$rival_status" in
    "ended "*) reasons+=("the rival $rival_status") ;;
    esac
    [ -z "$(ls "$folder"/rival/core* 2>/dev/null)" ] || reasons+=("the rival's core file")
    if [ -n "$rival_game" ] &&
        grep -q -e "runtime error" -e "ERROR: .*Sanitizer" -e "WARNING: ThreadSanitizer" "$folder/rival/game.log"; then
        reasons+=("the rival's sanitizer report")
    fi
    if grep -q -e "runtime error" -e "ERROR: .*Sanitizer" -e "WARNING: ThreadSanitizer" "$folder/game.log"; then
        reasons+=("sanitizer report")
    fi
    if [ -z "$asked" ]; then
        # With the servers gone before the request, the scripted road may fail its next stage and its input then
        # answer the login's lost-connection box, which ends the game by design: that quit was not this round's.
        if [ "$state" != answering ] && [ "$change" -lt "$delay" ] && { [ "$status" = 0 ] || [ "$status" = 3 ]; } &&
            grep -q "^demo road: road stopped" "$folder/game.log"; then
            uncounted=$((uncounted + 1))
            printf 'round %d: %-5s at %s: ended by its road after the servers went, before the request: not counted\n' \
                "$round" "$way" "$where"
            [ "${ZQ_SOAK_KEEP:-0}" = 1 ] || rm -rf "$folder"
            continue
        fi
        reasons+=("ended before the request")
    else
        limit="$bound_ms"
        [ "$way" != menu ] && [ "$way" != box ] || limit="$menu_bound_ms"
        [ "$took" -le "$limit" ] || reasons+=("took over ${limit} ms")
    fi
    verdict=ok
    if [ ${#reasons[@]} -gt 0 ]; then
        verdict="FAILED: $(IFS=,; echo "${reasons[*]}")"
        failures=$((failures + 1))
    fi
    servers_were="$state"
    [ "$state" = answering ] || servers_were="$state $(tenths $((change - delay))) s from the request"
    printf 'round %d: %-5s at %s, servers %s, %s: status %d, %s ms: %s\n' "$round" "$way" "$where" "$servers_were" \
        "$window_kind" "$status" "$took" "$verdict"
    if [ "$verdict" = ok ]; then
        key="$way/$state"
        [ -z "$rival_game" ] || key="$key/$anchor"
        figures[$key]+="$took "
        [ "${ZQ_SOAK_KEEP:-0}" = 1 ] || rm -rf "$folder"
    else
        grep -n -m 20 -e "runtime error" -e "ERROR: .*Sanitizer" -e "ThreadSanitizer" -e "SUMMARY" "$folder/game.log" \
            "$folder"/rival/game.log 2>/dev/null || true
        echo "  kept in $folder"
    fi
done

echo "summary (ms from the request to the end of the process; median and most per way and server state):"
for key in $(printf '%s\n' "${!figures[@]}" | sort); do
    read -r -a list <<<"$(tr ' ' '\n' <<<"${figures[$key]}" | sed '/^$/d' | sort -n | tr '\n' ' ')"
    printf '  %-16s %3d rounds: median %5d, most %5d\n' "$key" "${#list[@]}" "${list[$((${#list[@]} / 2))]}" \
        "${list[$((${#list[@]} - 1))]}"
done
echo "quit-soak: $rounds rounds, $failures failed, $uncounted not counted (seed $seed)"
[ "$failures" = 0 ]
