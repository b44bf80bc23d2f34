#!/usr/bin/env bash
# Installs what is missing, then configures, builds and tests every preset in PRESETS
# (the macOS and Solaris presets and linux-i386 are cross builds whose unit tests run under
# qemu-user; linux-i386's JVM tests run in Debian's i386 JVM).
# Exits non-zero when any build or test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each entry is a configure, build and test preset of CMakePresets.json.
PRESETS=(
    linux
    asan
    tsan
    fuzz
    macos-i386
    solaris-sparc64
    solaris-sparc32
    linux-i386
    windows
)

source scripts/setup.sh
# The emulated macOS and Solaris presets and linux-i386 need the cross compilers and qemu-user.
corvane_setup "${corvane_cross_packages[@]}"
# linux-i386's JVM tests need Debian's i386 JVM; where it cannot be had they are skipped.
if [[ " ${PRESETS[*]} " == *" linux-i386 "* ]] && ! corvane_setup_i386_jvm; then
    echo "=== preset linux-i386: its JVM tests will be skipped (no i386 JVM, lines above) ==="
fi

# The windows preset: MinGW-w64 and Wine, and one Wine server for all its tests (started
# with the streams detached, stopped when this script ends).
if [[ " ${PRESETS[*]} " == *" windows "* ]]; then
    source scripts/windows.sh
    trap corvane_wine_stop EXIT
    corvane_wine_start
fi

failed=()
for preset in "${PRESETS[@]}"; do
    echo "=== preset $preset ==="
    if cmake --preset "$preset" &&
        cmake --build --preset "$preset" &&
        ctest --preset "$preset" --output-on-failure; then
        echo "=== preset $preset: passed ==="
    else
        echo "=== preset $preset: FAILED ==="
        failed+=("$preset")
    fi
done

# The release form: every deliverable stripped into dist/, built twice (Linux and Windows)
# for byte equality, checked, and the stripped Linux library in JVMs (scripts/dist-check.sh).
echo "=== dist ==="
if bash scripts/dist-check.sh; then
    echo "=== dist: passed ==="
else
    echo "=== dist: FAILED ==="
    failed+=(dist)
fi

if ((${#failed[@]})); then
    echo "failed presets: ${failed[*]}"
    exit 1
fi
echo "all presets passed: ${PRESETS[*]}"
