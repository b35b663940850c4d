#!/usr/bin/env bash
# Runs every fuzz target of a build within one time budget: bash scripts/fuzz.sh <build folder> <seconds>.
# fuzz/fuzz-settings.txt may give a target its largest input ("<target> <max_len> <weight>"; the weight is its
# share of the budget, 1 when the target is not listed). The committed seeds under fuzz/corpus/<target> are
# read; what the run finds goes to <build folder>/fuzz-corpus/<target>. Prints each target's runs per second, and
# at the end the targets that ran fewer than few_runs inputs: a set-up that eats a target's share of the budget
# (once per process) fuzzes nothing, yet passes. The counts depend on the machine's load, so they never fail it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
budget="$2"
settings="$root/fuzz/fuzz-settings.txt"

# A fuzz stage with nothing to fuzz would pass while it checks nothing.
if [ ! -f "$build/fuzz-targets.txt" ]; then
    echo "fuzz: $build/fuzz-targets.txt is missing: the build was configured without its fuzz targets" >&2
    exit 1
fi
mapfile -t fuzzers < <(grep -v '^$' "$build/fuzz-targets.txt" || true)
if [ ${#fuzzers[@]} -eq 0 ]; then
    echo "fuzz: $build/fuzz-targets.txt names no fuzz target" >&2
    exit 1
fi

declare -A max_len weight
if [ -f "$settings" ]; then
    while read -r name len share _; do
        case "$name" in "" | "#"*) continue ;; esac
        max_len[$name]="$len"
        weight[$name]="${share:-1}"
    done < "$settings"
fi

few_runs=100
few=()
total=0
for f in "${fuzzers[@]}"; do
    total=$((total + ${weight[$f]:-1}))
done

for f in "${fuzzers[@]}"; do
    seconds=$((budget * ${weight[$f]:-1} / total))
    [ "$seconds" -ge 2 ] || seconds=2
    corpus="$build/fuzz-corpus/$f"
    mkdir -p "$corpus"
    args=(-max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 -print_funcs=0)
    [ -n "${max_len[$f]:-}" ] && args+=(-max_len="${max_len[$f]}")
    seeds=()
    [ -d "$root/fuzz/corpus/$f" ] && seeds=("$root/fuzz/corpus/$f")
    log="$build/$f.log"
    if ! "$build/fuzz/$f" "${args[@]}" "$corpus" "${seeds[@]}" 2>"$log"; then
        tail -50 "$log"
        exit 1
    fi
    rate=$(sed -n 's/^stat::average_exec_per_sec:[[:space:]]*//p' "$log" | tail -1)
    runs=$(sed -n 's/^stat::number_of_executed_units:[[:space:]]*//p' "$log" | tail -1)
    echo "fuzz $f: ${seconds} s, ${runs:-?} runs, ${rate:-?} runs/s"
    [ "${runs:-0}" -ge "$few_runs" ] || few+=("$f: ${runs:-?} runs")
done
if [ ${#few[@]} -gt 0 ]; then
    echo "fuzz: fewer than $few_runs runs in their share of the budget:"
    printf '  %s\n' "${few[@]}"
fi
