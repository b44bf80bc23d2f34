#!/usr/bin/env bash
# Installs what the Linux build, its tests, the demo and the benchmarks need, only what is
# missing (apt-get update runs only then). Safe to run again. Sourcing it also sets the JDK
# locations of targets/jdks.env (CORVANE_JDK17_HOME, CORVANE_JDK25_HOME) and exports
# JAVA_HOME (JDK 17 unless set).
#
# JDK 25 (Temurin) is not a Debian package: tests on it run when it is installed where
# targets/jdks.env says and are skipped otherwise.

corvane_packages=(
    cmake
    ninja-build
    g++
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    junit5
    openjdk-17-jdk-headless
    valgrind
    clang
    libclang-rt-14-dev
)

# The cross compilers and user-mode emulators of the emulated macOS and Solaris presets
# (scripts/test.sh asks for them): i686 for macOS, sparc64 (-m64 and -m32) for Solaris.
# Never g++-multilib/gcc-multilib: they and these cross compilers remove each other.
corvane_cross_packages=(
    g++-i686-linux-gnu
    g++-sparc64-linux-gnu
    g++-multilib-sparc64-linux-gnu
    qemu-user
)

# Installs the packages above and any given as arguments, only those that are missing.
corvane_setup() {
    local missing=() pkg
    for pkg in "${corvane_packages[@]}" "$@"; do
        if ! dpkg -s "$pkg" >/dev/null 2>&1; then
            missing+=("$pkg")
        fi
    done
    if ((${#missing[@]})); then
        echo "setup: installing ${missing[*]}"
        local sudo=()
        if [[ $(id -u) != 0 ]]; then sudo=(sudo); fi
        "${sudo[@]}" apt-get update -q || return 1
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" || return 1
    else
        echo "setup: all packages present"
    fi
}

source "$(dirname "${BASH_SOURCE[0]}")/../targets/jdks.env"
export JAVA_HOME="${JAVA_HOME:-$CORVANE_JDK17_HOME}"

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    set -euo pipefail
    corvane_setup
else
    corvane_setup || return 1
fi
