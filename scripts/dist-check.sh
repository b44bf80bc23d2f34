#!/usr/bin/env bash
# Checks the release form (scripts/test.sh runs it after the presets):
#  - scripts/dist.sh builds every deliverable into dist/ (it checks each one's exported
#    names, imports, version text, debug link and build id, and that nothing is left that
#    stripping removes);
#  - the Linux and Windows deliverables built again from the same commit in another folder
#    are byte for byte those of dist/ (libraries, debug files and manifests);
#  - the stripped Linux library passes JVM tests on JDK 17 and 25 (skipped clearly where a
#    JDK is absent), and the demo shows its version.
# Needs the linux preset built (the JVM tests' classes); builds their target if missing.
set -euo pipefail
cd "$(dirname "$0")/.."

# The JVM test classes run against the stripped library: every native called under
# -Xcheck:jni, the thread dump, and loading as an -Xrun library (JVM_OnLoad).
jvm_classes=(CheckJniTest StackDumpTest XrunTest)

bash scripts/dist.sh

echo "=== dist-check: a second build in another folder ==="
again=$(mktemp -d)
trap 'rm -rf "$again"' EXIT
bash scripts/dist.sh --build-root "$again/build" --out "$again/dist" linux windows >"$again/log" 2>&1 ||
    { cat "$again/log"; exit 1; }
if (cd dist && sha256sum --quiet -c "$again/dist/SHA256SUMS"); then
    echo "reproducible: $(wc -l <"$again/dist/SHA256SUMS") files of linux/ and windows/ identical to dist/"
else
    echo "dist-check: the second build differs from dist/ (lines above)" >&2
    exit 1
fi

echo "=== dist-check: JVM tests on the stripped Linux library ==="
source targets/jdks.env
cmake --preset linux >/dev/null
cmake --build --preset linux --target corvane_jvm_tests corvane_demo
classes=build/linux/tests/jvm/classes
junit=/usr/share/java/junit-platform-console-standalone.jar
library=$PWD/dist/linux/Corvane.so.0
failed=()
for jdk in 17 25; do
    home_var=CORVANE_JDK${jdk}_HOME
    options=()
    ((jdk >= 22)) && options+=(--enable-native-access=ALL-UNNAMED)
    for class in "${jvm_classes[@]}"; do
        status=0
        sh tests/jvm/run-junit.sh "${!home_var}" "$jdk" "$library" "$classes" "$junit" \
            "com.veldmark.corvane.jvmtest.$class" "${options[@]}" >"$again/jvm.log" 2>&1 || status=$?
        case $status in
            0) echo "dist jvm$jdk.$class: passed" ;;
            77) echo "dist jvm$jdk.$class: SKIPPED ($(head -n1 "$again/jvm.log"))" ;;
            *) cat "$again/jvm.log"; echo "dist jvm$jdk.$class: FAILED"; failed+=("jvm$jdk.$class") ;;
        esac
    done
done
demo=$("$CORVANE_JDK17_HOME/bin/java" -Xcheck:jni "-Dcorvane.library=$library" \
    -cp build/linux/demo/classes Demo 2>&1) || { echo "$demo"; failed+=(demo); }
if grep -E "library version +Corvane $(head -n1 VERSION) \(" <<<"$demo"; then
    echo "dist demo: passed"
else
    echo "$demo"; echo "dist demo: no version shown"; failed+=(demo)
fi

if ((${#failed[@]})); then
    echo "dist-check failed: ${failed[*]}" >&2
    exit 1
fi
echo "dist-check passed"
