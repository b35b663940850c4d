#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run; skips what is already there.
set -euo pipefail

packages=(
    # build tools
    g++ cmake ninja-build clang lld pkg-config ccache clang-format git ca-certificates
    # test and benchmark libraries, sanitizer and fuzzer runtimes
    libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
    # libraries the program links
    libsdl2-dev libsdl2-mixer-dev libepoxy-dev libcurl4-openssl-dev libsodium-dev libfontconfig-dev
    libstb-dev nlohmann-json3-dev libzstd-dev
    # software OpenGL for headless runs, a virtual X server, the fallback font
    libegl-mesa0 libegl1 libgl1-mesa-dri libgl-dev libegl-dev xvfb xauth fonts-dejavu-core
    # tools the tests and benchmarks compare against
    openssl zstd libjpeg-turbo-progs
    libturbojpeg0-dev
    # OpenSSL's library: the SHA-256 benchmark's yardstick and the test HTTPS server
    libssl-dev
    # the demo's picture of the launcher window on the virtual screen
    x11-apps netpbm
    # the demo check's click on the launcher's Start game button
    xdotool
    # the demo's port checks (ss) and its clean-up of what it started (ps): minimal images lack them
    iproute2 procps
    # the shell's loadable sleep: the demo script's polls pause without a process
    bash-builtins
    # sd-bus for the tray on the session D-Bus, and the private bus daemon the tray tests start
    libsystemd-dev dbus-daemon
    # the arm64 SHA-256 check: a cross compiler and the user-mode emulator that runs its static program
    g++-aarch64-linux-gnu qemu-user-static
)

# One query for all of them: a query per package took seconds, and every demo run starts with this check.
declare -A installed=()
while read -r name want flag state; do
    if [ "$want $flag $state" = "install ok installed" ]; then
        installed["${name%%:*}"]=1
    fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
