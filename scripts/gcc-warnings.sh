#!/usr/bin/env bash
# GCC warns of things clang does not (a local over a member of a base class, a check macro under an unbraced if, a
# member left out of a designated initializer). This has GCC read every file of the build in folder $1 that its
# target threaded_tests does not compile, for its warnings alone (-fsyntax-only, with the build's own flags and
# -Werror), $2 at a time: with the thread-sanitizer build, which compiles the rest, every program is checked by GCC
# for about a third of what compiling them all would cost. Generated sources and precompiled headers are left out
# (no hand-written code of ours; a test file that includes a missing precompiled header reads the header itself).
set -euo pipefail
tree="$(cd "$1" && pwd)"
jobs="${2:-$(nproc)}"
# The compile commands of `all` and `all_tests` that threaded_tests does not run, made -fsyntax-only ones: without
# the compiler cache, the object file and the dependency file.
comm -23 <(ninja -C "$tree" -t commands all all_tests | grep -- ' -c ' | sort -u) \
    <(ninja -C "$tree" -t commands threaded_tests | grep -- ' -c ' | sort -u) |
    awk -v tree="$tree/" '{ at = index($0, " -c " tree); if (at == 0 || index(substr($0, at), "/Unity/")) print }' |
    sed -E 's/^[^ ]*ccache //; s/ -MD -MT [^ ]+ -MF [^ ]+//; s/ -o [^ ]+ -c / -fsyntax-only /' |
    (cd "$tree" && xargs -d '\n' -P "$jobs" -I{} sh -c '{}')
