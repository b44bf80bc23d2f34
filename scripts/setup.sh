#!/usr/bin/env bash
# Installs what the Linux build, its tests, the demo and the benchmarks need, only what is
# missing (apt-get update runs only then). Safe to run again. Sourcing it also sets the JDK
# locations of targets/jdks.env (CORVANE_JDK17_HOME, CORVANE_JDK25_HOME) and exports
# JAVA_HOME (JDK 17 unless set).
#
# JDK 25 (Temurin) is not a Debian package: tests on it run when it is installed where
# targets/jdks.env says and are skipped otherwise. openjdk-17-jre-zero adds JDK 17's Zero VM
# (java -zero), the JVM of the jvm17zero.* tests; corvane_setup_i386_jvm below the i386 JVM.

corvane_packages=(
    cmake
    ninja-build
    g++
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    junit5
    openjdk-17-jdk-headless
    openjdk-17-jre-zero
    valgrind
    clang
    libclang-rt-14-dev
)

# The cross compilers and user-mode emulators of the emulated macOS and Solaris presets and of
# linux-i386 (scripts/test.sh asks for them): i686 for macOS and linux-i386, sparc64 (-m64 and
# -m32) for Solaris.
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
        corvane_apt update -q || return 1
        corvane_apt install -y -q --no-install-recommends "${missing[@]}" || return 1
    else
        echo "setup: all packages present"
    fi
}

# A command as root (through sudo for other users).
corvane_root() {
    if [[ $(id -u) != 0 ]]; then
        sudo "$@"
    else
        "$@"
    fi
}

# apt-get as root, never asking.
corvane_apt() {
    corvane_root env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

# The JVM of the linux-i386 preset's JVM tests: Debian's i386 JDK 17 (its run-time alone: the
# tests are compiled by the amd64 JDK 17), after adding the i386 architecture to dpkg.
# Multiarch keeps one version of a package across architectures, so this brings the amd64
# JDK 17 to the same release. Answers non-zero, with a line saying why, where this machine
# cannot have it; an architecture this added is then taken out again.
corvane_i386_jvm_package=openjdk-17-jre-headless:i386
corvane_setup_i386_jvm() {
    if dpkg -s "$corvane_i386_jvm_package" >/dev/null 2>&1; then
        echo "setup: the i386 JVM is present"
        return 0
    fi
    local added=
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        if ! corvane_root dpkg --add-architecture i386; then
            echo "setup: no i386 JVM: dpkg cannot add the i386 architecture"
            return 1
        fi
        added=1
    fi
    echo "setup: installing $corvane_i386_jvm_package"
    if corvane_apt update -q && corvane_apt install -y -q --no-install-recommends "$corvane_i386_jvm_package"; then
        return 0
    fi
    echo "setup: no i386 JVM: $corvane_i386_jvm_package could not be installed"
    if [[ -n $added ]]; then
        corvane_root dpkg --remove-architecture i386 && corvane_apt update -q >/dev/null
    fi
    return 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../targets/jdks.env"
export JAVA_HOME="${JAVA_HOME:-$CORVANE_JDK17_HOME}"

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    set -euo pipefail
    corvane_setup
else
    corvane_setup || return 1
fi
