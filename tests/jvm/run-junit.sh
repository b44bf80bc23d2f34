#!/bin/sh
# Runs JUnit test classes in one fresh JVM against the built library.
# usage: run-junit.sh JDK_HOME JVM LIBRARY CLASSES_DIR CONSOLE_JAR TEST_CLASS[,TEST_CLASS...] [JVM_OPTION...]
# JVM is the kind of JVM, which also decides how it is started:
#   17, 25   the JDK's own (Server) VM
#   17zero   the JDK's Zero VM (java -zero; Debian package openjdk-17-jre-zero)
#   17i386   Debian's i386 JDK 17 at JDK_HOME (openjdk-17-jre-headless:i386): started by the
#            kernel where it runs 32-bit x86 programs, else under qemu-i386 -L / with -Xint (the
#            JIT crashes under qemu-user); CORVANE_I386_JVM=qemu asks for qemu even so. Under
#            qemu the JVM's directory listings on ext4 fail with EOVERFLOW, so its temporary
#            folder is on the tmpfs /dev/shm; tests hear of the launcher through the property
#            corvane.jvm.launcher and start their child JVMs through it (tests/jvm ChildJvm).
# Exits 77 (CTest's skip code) with a SKIP line when that JVM cannot be had here.
set -eu
jdk_home=$1 jvm=$2 library=$3 classes=$4 console_jar=$5 test_classes=$6
shift 6
skip() {
    echo "SKIP: $*"
    exit 77
}
java="$jdk_home/bin/java"
[ -e "$java" ] || skip "JVM $jvm: no JDK installed at $jdk_home"

launcher=
case $jvm in
*zero)
    [ -e "$jdk_home/lib/zero/libjvm.so" ] || skip "no Zero VM in $jdk_home (Debian package openjdk-17-jre-zero)"
    set -- -zero "$@"
    ;;
*i386)
    if [ "${CORVANE_I386_JVM:-}" != qemu ] && "$java" -version >/dev/null 2>&1; then
        how="run by the kernel"
    elif command -v qemu-i386 >/dev/null && qemu-i386 -L / "$java" -Xint -version >/dev/null 2>&1; then
        how="under qemu-i386 -Xint"
        launcher="$(command -v qemu-i386) -L /"
        # The JVM starts programs by fork and exec: its default helper (jspawnhelper) is an
        # i386 program, which only the kernel's own 32-bit support would start.
        set -- -Xint -Djdk.lang.Process.launchMechanism=FORK "-Dcorvane.jvm.launcher=$launcher" "$@"
    else
        skip "the i386 JVM at $jdk_home runs neither by itself nor under qemu-i386 (package qemu-user)"
    fi
    tmp=$(mktemp -d /dev/shm/corvane-jvm.XXXXXX)
    chmod 755 "$tmp"  # tests that run a child as nobody pass through it
    trap 'rm -rf "$tmp"' EXIT
    set -- "-Djava.io.tmpdir=$tmp" "$@"
    echo "i386 JVM $how: $java"
    ;;
esac

selected=
for class in $(echo "$test_classes" | tr ',' ' '); do
    selected="$selected --select-class $class"
done
# $launcher and $selected are split into words on purpose (no word of theirs holds a space).
# shellcheck disable=SC2086
$launcher "$java" -Xcheck:jni "-Dcorvane.library=$library" "$@" \
    -jar "$console_jar" \
    --class-path "$classes" \
    $selected \
    --fail-if-no-tests \
    --disable-banner \
    --disable-ansi-colors \
    --details=tree
