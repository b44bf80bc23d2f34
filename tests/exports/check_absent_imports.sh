#!/usr/bin/env bash
# Fails when a built library imports any name of a list: calls that a system release the build
# supports lacks, which the library must look up at run time instead (a direct import is a
# weak one there, null, and the first call ends the process).
# usage: check_absent_imports.sh nm|nm-macho LIBRARY LIST
#   nm        the undefined dynamic symbols of an ELF library (the emulated builds)
#   nm-macho  the undefined symbols of a Mach-O library, without their leading underscore
set -euo pipefail
tool=$1 lib=$2 list=$3
case $tool in
  nm) imported=$(nm -D --undefined-only "$lib" | awk '{print $NF}' | sed 's/@.*//' | sort -u) ;;
  nm-macho) imported=$(nm -u "$lib" | sed 's/^_//; s/\$.*//' | sort -u) ;;
  *) echo "unknown tool $tool" >&2; exit 2 ;;
esac
found=$(comm -12 <(grep -v '^#' "$list" | sort -u) <(printf '%s\n' "$imported"))
if [[ -n $found ]]; then
  echo "$(basename "$lib") imports what $(basename "$list") says to look up at run time:" >&2
  printf '  %s\n' $found >&2
  exit 1
fi
echo "$(basename "$lib") imports none of the $(grep -vc '^#' "$list") names of $(basename "$list")"
