#!/usr/bin/env bash
# Builds the release form of every deliverable into dist/<preset>/: the library stripped of
# its debug information and of every symbol beyond its exported table, its debug
# information beside it (<file>.debug, named by the library's GNU debuglink and carrying the
# same build id), a manifest (<file>.manifest) and, over all of them, dist/SHA256SUMS.
# Each build is configured by its dist-<preset> preset in a folder of its own, with the
# time stamps fixed to the commit's time, so two runs on one commit give the same bytes.
# Every deliverable is checked before it is kept: its exported names (and, for the DLL, its
# imports) against tests/exports/, the version text, nothing left that stripping removes.
#
# usage: scripts/dist.sh [--build-root DIR] [--out DIR] [PRESET...]
#   --build-root  where the build folders go (default build/: build/dist-<preset>)
#   --out         where the deliverables go (default dist/; emptied first)
#   PRESET        linux windows macos-i386 solaris-sparc64 solaris-sparc32 (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build_root=build
out=dist
presets=()
while (($#)); do
    case $1 in
        --build-root) build_root=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        -*) echo "dist: unknown option $1" >&2; exit 2 ;;
        *) presets+=("$1"); shift ;;
    esac
done
((${#presets[@]})) || presets=(linux windows macos-i386 solaris-sparc64 solaris-sparc32)

# Per preset: the platform the manifest names, how its exported names are read, their list.
declare -A platform=(
    [linux]="Linux x86-64"
    [windows]="Windows x86-64"
    [macos-i386]="macOS 32-bit Intel (emulated build: i686 ELF)"
    [solaris-sparc64]="Solaris SPARC V9 (emulated build: sparc64 ELF)"
    [solaris-sparc32]="Solaris SPARC V8+ (emulated build: sparc32plus ELF)"
)
declare -A export_list=(
    [linux]=linux.txt [windows]=windows.txt [macos-i386]=macos.txt
    [solaris-sparc64]=solaris.txt [solaris-sparc32]=solaris.txt
)
for preset in "${presets[@]}"; do
    [[ -n ${platform[$preset]:-} ]] || { echo "dist: no such deliverable: $preset" >&2; exit 2; }
done

source scripts/setup.sh
corvane_setup "${corvane_cross_packages[@]}"
if [[ " ${presets[*]} " == *" windows "* ]]; then
    source scripts/windows.sh
fi

# The one time every tool that writes a time stamp writes: the commit's.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
version_text="Corvane $(head -n1 VERSION) ("

mkdir -p "$build_root" "$out"
build_root=$(cd "$build_root" && pwd)
out=$(cd "$out" && pwd)
[[ $out != / && $out != "$root" && $out != "$HOME" ]] || { echo "dist: will not empty $out" >&2; exit 2; }
find "$out" -mindepth 1 -delete

fail() { echo "dist: $*" >&2; exit 1; }
cache_value() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

sizes=()
for preset in "${presets[@]}"; do
    echo "=== dist $preset ==="
    dir=$build_root/dist-$preset
    cmake --preset "dist-$preset" -B "$dir" >/dev/null
    cmake --build "$dir" --target corvane -j2
    built=$(head -n1 "$dir/deliverable.txt")
    name=$(basename "$built")
    objcopy=$(cache_value "$dir" CMAKE_OBJCOPY)
    if [[ $preset == windows ]]; then
        # objcopy writes a PE file's header time stamp afresh, from SOURCE_DATE_EPOCH when
        # set: 0 keeps the DLL as the linker left it, without one.
        objcopy="env SOURCE_DATE_EPOCH=0 $objcopy"
    fi
    mkdir -p "$out/$preset"
    lib=$out/$preset/$name
    # The debug file first, then the stripped library that names it (by file name and CRC).
    $objcopy --only-keep-debug "$built" "$lib.debug"
    chmod 644 "$lib.debug"
    $objcopy --strip-all --add-gnu-debuglink="$lib.debug" "$built" "$lib"

    if [[ $preset == windows ]]; then
        tool=objdump-pe
        headers=$(x86_64-w64-mingw32-objdump -p "$lib")
        [[ $headers == *"(PE32+)"* ]] && bits=64 || bits=32
        grep -qE '^Time/Date[[:space:]]+Thu Jan  1 00:00:00 1970$' <<<"$headers" ||
            fail "$name: a PE time stamp"
        build_id=$(sed -n 's/.*(format RSDS signature \([0-9a-f]*\) .*/\1/p' <<<"$headers")
        debug_id=$(x86_64-w64-mingw32-objdump -p "$lib.debug" |
            sed -n 's/.*(format RSDS signature \([0-9a-f]*\) .*/\1/p')
        sections=$(x86_64-w64-mingw32-objdump -h "$lib")
        symbols=$(x86_64-w64-mingw32-nm "$lib" 2>&1 || true)
        bash tests/exports/check_exports.sh objdump-pe-imports "$lib" tests/exports/windows-imports.txt
        # The version resource's strings are UTF-16.
        strings -el "$lib" | grep -qx "$(head -n1 VERSION)" || fail "$name: no version resource"
    else
        tool=nm
        [[ $(readelf -h "$lib") == *"ELF64"* ]] && bits=64 || bits=32
        build_id=$(readelf -n "$lib" | sed -n 's/.*Build ID: //p')
        debug_id=$(readelf -n "$lib.debug" | sed -n 's/.*Build ID: //p')
        sections=$(readelf -S -W "$lib")
        symbols=$(nm "$lib" 2>&1 || true)
    fi
    bash tests/exports/check_exports.sh "$tool" "$lib" "tests/exports/${export_list[$preset]}"
    [[ -n $build_id && $build_id == "$debug_id" ]] ||
        fail "$name: build id '$build_id', its debug file's '$debug_id'"
    [[ $sections == *.gnu_debuglink* ]] || fail "$name: no debug link"
    [[ $sections != *.debug_* && $sections != *.symtab* ]] || fail "$name: debug sections or symbols left"
    [[ $symbols == *"no symbols"* ]] || fail "$name: symbols left: $symbols"
    grep -aqF "$version_text" "$lib" || fail "$name: no '$version_text...)' text"

    size=$(stat -c %s "$lib")
    {
        echo "file: $name"
        echo "platform: ${platform[$preset]}"
        echo "word size: $bits-bit"
        echo "version: $(grep -aoE "Corvane [0-9.]+ \([^)]*\)" "$lib" | head -n1)"
        echo "build id: $build_id"
        echo "size: $size bytes"
        echo "debug file: $name.debug ($(stat -c %s "$lib.debug") bytes)"
        echo "exported names:"
        bash tests/exports/check_exports.sh "$tool" "$lib" --list | sed 's/^/  /'
    } >"$lib.manifest"
    sizes+=("$(printf '%-16s %-28s %9d -> %9d bytes (debug file %d)' \
        "$preset" "$name" "$(stat -c %s "$built")" "$size" "$(stat -c %s "$lib.debug")")")
done

(cd "$out" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | sort | xargs sha256sum) >"$out/SHA256SUMS"
echo "=== dist: $out ==="
printf '%s\n' "built size -> release size:" "${sizes[@]}"
