#!/usr/bin/env bash
# Interrupts `scripts/demo.sh --check` with SIGINT at each of its stages in turn (a fresh run for each) and
# fails when any process the demo started is still there afterwards: the update site, the demo servers, the
# virtual X server, the launchers or the game. Arguments: stage names to interrupt at (default: all that start
# processes). ZQ_DEMO_BUILD passes through to the demo. Takes a few minutes: not part of scripts/test.sh.
set -euo pipefail
# Job control: the demo runs in a process group of its own with SIGINT not ignored, as in a terminal, where
# Ctrl+C reaches the whole group.
set -m
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
demo="$root/build/demo"

stages=("$@")
if [ ${#stages[@]} -eq 0 ]; then
    stages=(servers display launcher "start game" logo server-list login-form character world world-reconnect "nothing listens"
        "macros kept")
fi

failed=0
for at in "${stages[@]}"; do
    output="$(mktemp)"
    bash scripts/demo.sh --check >"$output" 2>&1 &
    script=$!
    # Waits for the stage's heading in the demo's output, at most ten minutes.
    reached=""
    for _ in $(seq 6000); do
        if grep -q "^== $at" "$output"; then
            reached=yes
            break
        fi
        kill -0 "$script" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$reached" ]; then
        echo "interrupt at '$at': the demo never reached it" >&2
        tail -n 5 "$output" >&2
        kill -TERM "$script" 2>/dev/null || true
        wait "$script" 2>/dev/null || true
        failed=1
        rm -f "$output"
        continue
    fi
    kill -INT -- "-$script"
    status=0
    wait "$script" || status=$?
    left=()
    while read -r pid; do
        [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && left+=("$pid")
    done <"$demo/run/pids"
    # The launcher's session holds the relaunched launcher and the game.
    while read -r pid sid; do
        grep -qx "$sid" "$demo/run/pids" && left+=("$pid")
    done < <(ps -eo pid=,sid=)
    if [ ${#left[@]} -gt 0 ]; then
        echo "interrupt at '$at' (exit $status): still running: $(ps -o pid=,args= -p "$(IFS=,; echo "${left[*]}")")" >&2
        failed=1
    else
        echo "interrupt at '$at' (exit $status): nothing left"
    fi
    [ -z "${ZQ_DEMO_INTERRUPT_VERBOSE:-}" ] || tail -n 4 "$output"
    rm -f "$output"
done
exit "$failed"
