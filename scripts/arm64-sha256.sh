#!/usr/bin/env bash
# Checks the SHA-256 code of 64-bit ARM builds on this x86 machine: cross-compiles the check program
# (tests/launcher/updater/arm64/) statically from the launcher's own SHA-256 sources and runs it under the
# user-mode emulator three times: on the newest processor model and on an ARMv8.0 one (Cortex-A53), both with
# the SHA-2 instructions, where the run-time detection must choose them; and with the SHA-2 bit hidden from the
# detection, where it must choose the portable code (the emulator has no processor model without SHA-2). All
# three runs must print the same digest of their digests. Fails, never skips, when the tools are missing:
# scripts/setup.sh installs them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

cxx=aarch64-linux-gnu-g++
emulator=qemu-aarch64-static
for tool in "$cxx" "$emulator"; do
    if ! command -v "$tool" >/dev/null; then
        echo "arm64 SHA-256 check: $tool is missing (scripts/setup.sh installs it)" >&2
        exit 1
    fi
done

out=build/arm64
mkdir -p "$out"
flags=(-std=c++20 -O2 -I"$root" -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Werror)
sources=(launcher/updater/Sha256.cpp launcher/updater/DigestHex.cpp tests/launcher/updater/arm64/Sha256Arm64Check.cpp)
objects=()
pids=()
for source in "${sources[@]}"; do
    object="$out/$(basename "$source" .cpp).o"
    "$cxx" "${flags[@]}" -c "$source" -o "$object" &
    pids+=($!)
    objects+=("$object")
done
# The only file allowed the SHA-2 instructions, with the option launcher/updater/CMakeLists.txt gives it.
"$cxx" "${flags[@]}" -march=armv8-a+crypto -c launcher/updater/Sha256Arm64.cpp -o "$out/Sha256Arm64.o" &
pids+=($!)
objects+=("$out/Sha256Arm64.o")
for pid in "${pids[@]}"; do
    wait "$pid"
done
"$cxx" -static -Wl,--wrap=getauxval "${objects[@]}" -o "$out/sha256_arm64_check"

digests=()
run() {
    local cpu="$1" expected="$2" hide="$3" log
    log="$out/run-$cpu-$expected.txt"
    echo "-- emulated $cpu, SHA-2 ${hide:+hidden, }expecting the $expected path"
    if ! ZQ_HIDE_HWCAP_SHA2="$hide" "$emulator" -cpu "$cpu" "$out/sha256_arm64_check" "$expected" >"$log" 2>&1; then
        cat "$log"
        echo "arm64 SHA-256 check failed on $cpu ($expected path)" >&2
        exit 1
    fi
    cat "$log"
    digests+=("$(sed -n 's/^digests: //p' "$log")")
}
run max sha2 ""
run cortex-a53 sha2 ""
run max portable 1

if [ -z "${digests[0]}" ] || [ "${digests[0]}" != "${digests[1]}" ] || [ "${digests[0]}" != "${digests[2]}" ]; then
    echo "arm64 SHA-256 check: the runs' digests differ: ${digests[*]}" >&2
    exit 1
fi
echo "arm64 SHA-256 check: the instruction and portable paths agree"
