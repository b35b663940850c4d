#!/usr/bin/env bash
# Sets everything up and runs every check: formatting, the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded tests under ThreadSanitizer, each benchmark once, and the fuzz
# targets within one shared time budget (ZQ_FUZZ_BUDGET seconds, 120 by default).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
source scripts/env.sh
jobs="$(nproc)"
export XDG_DATA_HOME="$root/build/xdg-data"
mkdir -p "$XDG_DATA_HOME"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
# The leak checker's record of dynamic TLS blocks goes wrong with this glibc once enough libraries are loaded
# (its tracer then crashes on a bogus block at exit); without the interception those blocks are simply not scanned.
export ASAN_OPTIONS="$ASAN_OPTIONS:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

echo "== formatting"
mapfile -t sources < <(git ls-files '*.cpp' '*.hpp')
if [ ${#sources[@]} -gt 0 ]; then
    clang-format --dry-run --Werror "${sources[@]}"
fi

echo "== build (address + undefined sanitizers)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DZQ_SANITIZE=address,undefined -DZQ_WERROR=ON -DZQ_BUILD_BENCH=ON >/dev/null
cmake --build build/asan -j "$jobs"

echo "== benchmarks (each once, as a smoke run)"
if [ -f build/asan/bench-targets.txt ]; then
    while read -r bench; do
        [ -n "$bench" ] || continue
        "build/asan/bench/$bench" --benchmark_min_time=0.001 >/dev/null
    done < build/asan/bench-targets.txt
fi

echo "== build (thread sanitizer, threaded tests only)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DZQ_SANITIZE=thread -DZQ_WERROR=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target threaded_tests
if ctest --test-dir build/tsan -N -L threaded | grep -q "Total Tests: [1-9]"; then
    echo "== threaded tests under thread sanitizer"
    ctest --test-dir build/tsan -L threaded -j "$jobs" --output-on-failure
fi

echo "== fuzz targets (clang + libFuzzer)"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_all
mapfile -t fuzzers < <(grep -v '^$' build/fuzz/fuzz-targets.txt || true)
if [ ${#fuzzers[@]} -gt 0 ]; then
    budget="${ZQ_FUZZ_BUDGET:-120}"
    each=$(( budget / ${#fuzzers[@]} ))
    [ "$each" -ge 2 ] || each=2
    for f in "${fuzzers[@]}"; do
        mkdir -p "build/fuzz/corpus/$f"
        echo "fuzz $f for ${each}s"
        "build/fuzz/fuzz/$f" -max_total_time="$each" -rss_limit_mb=2048 -print_final_stats=0 \
            "build/fuzz/corpus/$f" 2>"build/fuzz/$f.log" || { tail -50 "build/fuzz/$f.log"; exit 1; }
    done
fi

echo "== tests (address + undefined sanitizers)"
ctest --test-dir build/asan -j "$jobs" --output-on-failure
