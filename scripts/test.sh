#!/usr/bin/env bash
# Sets everything up and runs every check: formatting, one clang build with AddressSanitizer,
# UndefinedBehaviorSanitizer and the fuzzer's coverage hooks (the tests, the benchmarks and the fuzz targets
# all come from it), the tests, the SHA-256 code of arm64 builds (cross-compiled, run under the emulator), each
# benchmark once, the fuzz targets within one shared time budget (ZQ_FUZZ_BUDGET seconds, 120 by default,
# shared as fuzz/fuzz-settings.txt weighs them), and the threaded tests again under ThreadSanitizer (a GCC
# build, which checks GCC's warnings in every file too), and the demo's road from the launcher to the world and on
# through the world tour twice (scripts/demo.sh --check on the clang build; the first run in a 640 x 480 window,
# the second in a wide 1366 x 768 one), then what a player does in the launcher (scripts/demo.sh --launcher),
# quick bursts of keys typed through the X server into the slowed game (scripts/demo.sh --burst), and last a few
# rounds of quits at random moments (scripts/quit-soak.sh), on the clang build and on the thread-sanitizer one, and
# one on the clang build while a second game pushes the first out and it reconnects.
# Each stage prints its duration; the whole run must stay well inside CI's 90 minutes on two cores.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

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

stage "setup"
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
# Test programs share GoogleTest's headers through a precompiled header; ccache keeps those only when told
# that their build time and embedded macros may differ.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"

# A case GoogleTest skipped for want of something on this machine (root rights, a session bus, Xvfb, ICMP, the
# processor's SHA instructions) passes with its program: each is listed after its stage, with its program and the
# reason it gave, so that a check this machine could not make is never silent. $1 is the build folder of the run.
list_skipped() {
    local skipped
    skipped="$(awk '
        /^[0-9]+\/[0-9]+ Test: / { program = $3 }
        /: Skipped$/ { reason = ""; getline reason }
        /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
            print "  " program ": " $4 (reason != "" ? " (" reason ")" : "")
            reason = ""
        }' "$1/Testing/Temporary/LastTest.log")"
    echo "skipped test cases: $(grep -c . <<<"$skipped" || true)"
    [ -z "$skipped" ] || echo "$skipped"
}

stage "formatting"
mapfile -t sources < <(git ls-files '*.cpp' '*.hpp')
if [ ${#sources[@]} -gt 0 ]; then
    clang-format --dry-run --Werror "${sources[@]}"
fi

stage "build (clang: address + undefined sanitizers, fuzzer hooks; tests, benchmarks, fuzz targets)"
# The preset "ci" of CMakePresets.json, in build/ci. The libraries compile against precompiled standard headers
# there, and each library's files and each test program's files compile together (cmake/ZqHelpers.cmake,
# ZQ_UNITY_LIBRARIES and ZQ_UNITY_TESTS). Debug information is line tables only: the sanitizers' reports name files
# and lines from them, and the build is a quarter cheaper than with -g.
# Warnings are errors in every build (ZQ_WERROR). Clang reports here what GCC's -Wshadow does for a lambda's
# parameter or local over a local it does not capture and a constructor's parameter over a member (-Wshadow-all,
# cmake/ZqHelpers.cmake); what GCC alone reports it reports in the thread-sanitizer stage below, for every program.
# The configure stops when a test program links a library above its folder's layer (zq_check_test_layers in
# cmake/ZqHelpers.cmake), naming the program and the chain of links that brings the library in.
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"

stage "tests (address + undefined sanitizers)"
# One program more than there are cores: the tests wait on their servers, sockets and child processes for about a
# tenth of their time, and the extra one fills it (the stage took 12 % less on two cores).
tests_status=0
ctest --test-dir build/ci -j "$((jobs + 1))" --output-on-failure --no-tests=error || tests_status=$?
list_skipped build/ci
[ "$tests_status" = 0 ] || exit "$tests_status"

stage "arm64 SHA-256 (cross-compiled, emulated with and without the SHA-2 instructions)"
bash scripts/arm64-sha256.sh

stage "benchmarks (each once, as a smoke run, as many at a time as there are cores)"
# Most run on one core, and a smoke run's figures mean nothing: one after another left a core idle (58 s on two
# cores, 38 s two at a time). Each works in a folder and on ports of its own.
if ! grep -q . build/ci/bench-targets.txt 2>/dev/null; then
    echo "build/ci/bench-targets.txt is missing or names no benchmark: the build made none to run"
    exit 1
fi
grep -v '^$' build/ci/bench-targets.txt |
    xargs -P "$jobs" -I{} sh -c '"build/ci/bench/$1" --benchmark_min_time=0.001 >/dev/null || {
        echo "benchmark $1 failed"
        exit 255
    }' sh {}

stage "fuzz targets (libFuzzer), and the thread-sanitizer build beside them"
# The fuzz targets run one at a time for a fixed time each, which leaves the other cores idle: the thread-sanitizer
# build (GCC; the preset "tsan", in build/tsan) compiles there, at the lowest priority, and its own stage below
# builds what is left. Beside the tests, the benchmarks or the demo it took more from them than it gained: their
# time grew by half or more. Without debug information: GCC compiles a fifth faster, and the race reports still name
# every function. Each library's files and each test program's compile together, as in the clang build, which
# halves the build. The libraries compile in the same batches as the demo's release build and, like it, without
# precompiled headers: a file that does not include what it uses fails here as it would there.
cmake --preset tsan >/dev/null
tsan_build_log="$root/build/tsan-build.log"
# In a process group of its own, so that a failed fuzz target stops the whole build with it; not in a session of its
# own, where the kernel's per-session scheduling groups would weigh it equal to this script whatever its nice value.
set -m
# Then GCC reads every other file of the build for its warnings alone (scripts/gcc-warnings.sh): a warning only
# GCC gives fails CI whichever program holds it, for a third of what compiling all of them there would cost.
# The demo game and its servers come from it too, for the quit soak's rounds under the thread sanitizer: they add
# under a minute to it. The demo game needs a publisher key built in; any will do, as it installs nothing here.
mkdir -p build/tsan/demo-deployment
[ -s build/tsan/demo-deployment/publisher-key.txt ] || printf '%064d\n' 0 >build/tsan/demo-deployment/publisher-key.txt
nice -n 19 sh -c 'cmake --build --preset tsan -j "$1" &&
    cmake --build build/tsan -j "$1" --target zq-demo-main zq-demo-servers zq-demo-data zq-close-window &&
    bash scripts/gcc-warnings.sh build/tsan "$1"' sh "$jobs" </dev/null >"$tsan_build_log" 2>&1 &
tsan_build=$!
set +m
trap 'kill -- "-$tsan_build" 2>/dev/null || true' EXIT
bash scripts/fuzz.sh build/ci "${ZQ_FUZZ_BUDGET:-120}"

stage "build (GCC, thread sanitizer, threaded tests; the other files read for warnings; what is left of it)"
if ! wait "$tsan_build"; then
    tail -n 100 "$tsan_build_log"
    echo "the thread-sanitizer build failed (all of its output: $tsan_build_log)"
    exit 1
fi
stage "threaded tests under thread sanitizer"
threaded="$(ctest --test-dir build/tsan -N -L threaded)"
if ! grep -q "Total Tests: [1-9]" <<<"$threaded"; then
    echo "the thread-sanitizer build has no test labelled threaded: nothing would run under the thread sanitizer"
    exit 1
fi
tests_status=0
ctest --test-dir build/tsan -L threaded -j "$jobs" --output-on-failure || tests_status=$?
list_skipped build/tsan
[ "$tests_status" = 0 ] || exit "$tests_status"

stage "demo check (the road and the world tour on this build: installed at 640 x 480, then up to date at 1366 x 768)"
# The demo targets come from build/ci: only the demo game and launcher are compiled here, nothing twice.
demo_started=$SECONDS
bash scripts/demo.sh --reset
# Both runs go on through the world tour, with the town's NPCs and the companion.
ZQ_DEMO_BUILD=build/ci ZQ_DEMO_SIZE=640x480 bash scripts/demo.sh --check
# The second run checks the update that finds nothing to do and the saved character, and the interface as the
# game lays it out in a larger, wide window (the text and the logo keep their pixel size there). Its units are
# stretched unevenly, 2.134 by 1.6 pixels, so few whole units fall on whole pixels across it. At 1024 x 768 (1.6
# both ways) the road's clicks at cell points happened to land on their pixels; here one cut down fell a unit short.
ZQ_DEMO_BUILD=build/ci ZQ_DEMO_SIZE=1366x768 bash scripts/demo.sh --check
echo "demo check: both runs took $((SECONDS - demo_started)) s"

stage "demo launcher (what a player meets in the launcher: news, server row, repairs, the site down, a new release)"
ZQ_DEMO_BUILD=build/ci bash scripts/demo.sh --launcher

stage "demo bursts (keys typed through the X server at 20 to 120 ms a key into the slowed game: what reaches the server)"
ZQ_DEMO_BUILD=build/ci bash scripts/demo.sh --burst

stage "quit soak (the game quit at random moments from its start to the world and during a reconnect: signals, its window's close, its menu, the reconnect box)"
# A few rounds of the soak on the sanitizer build the demo used, its servers answering, stopped or gone. The bounds
# allow for the sanitizers' slower end (the leak check) on two cores; they catch an end that hangs.
ZQ_SOAK_BUILD=build/ci ZQ_SOAK_SPAN=15 ZQ_SOAK_BOUND_MS=10000 ZQ_SOAK_MENU_BOUND_MS=40000 bash scripts/quit-soak.sh 6
# And a few on the thread-sanitizer build, for races at the end: its frames take a second and more, so the menu's
# click waits longer and the bounds are wider still. Three rounds took two minutes on two busy cores.
ZQ_SOAK_BUILD=build/tsan ZQ_SOAK_SPAN=15 ZQ_SOAK_MENU_PAUSE=3 ZQ_SOAK_BOUND_MS=15000 ZQ_SOAK_MENU_BOUND_MS=60000 \
    bash scripts/quit-soak.sh 3
# And one with a second game on the same account, which takes the game server's connection: the quit comes at the
# loss, under the reconnect box, at the reconnect, the login or the re-entry. A round lasts up to a minute and a
# half: the reconnect waits 30 s and logs in 10 s later.
ZQ_SOAK_BUILD=build/ci ZQ_SOAK_RIVAL=1 ZQ_SOAK_BOUND_MS=10000 ZQ_SOAK_MENU_BOUND_MS=40000 bash scripts/quit-soak.sh 1

stage ""
echo "== all checks passed in $((SECONDS - run_started)) s"
