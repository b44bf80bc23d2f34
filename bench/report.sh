#!/usr/bin/env bash
# Builds the library, the C++ benchmarks and the Java harnesses, runs them all (C++ Google
# Benchmark, the JNI harness, the capture's pause, time, memory and first use, the soak's count
# of console lines inside dumps; on JDK 17 and, when installed, JDK 25) and writes
# docs/PERFORMANCE.md and docs/performance-capture.svg.
# Takes about 5-10 minutes. `--quick` runs fewer rounds and sizes (a smoke run of the report).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/setup.sh
# The report's own tools, only where missing: Python and matplotlib (the chart).
corvane_setup python3 python3-matplotlib
cmake --preset linux >/dev/null
cmake --build --preset linux

jdk17=$CORVANE_JDK17_HOME
classes="$PWD/build/linux/bench-java/report-classes"
rm -rf "$classes"
mapfile -t sources < <(find tests/jvm/java -name '*.java')
"$jdk17/bin/javac" --release 17 -Xlint:all -Werror -d "$classes" bench/java/*.java "${sources[@]}"

# Debian's interpreter, the one its matplotlib is installed for (a python3 earlier on PATH, pyenv's
# say, may not have it).
/usr/bin/python3 bench/report.py "$@"
