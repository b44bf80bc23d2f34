package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * Captures back to back under the load that crashes JDK 25's own thread dumper: virtual threads
 * parking for 100 us in a loop, a thousand parked for good, and short-lived ones started all the
 * time (VirtualThreadLoadMain). The JVM's "Thread.dump_to_file" under this load dies with SIGSEGV
 * in GetThreadSnapshotClosure::do_thread (its thread snapshot's handshake) within seconds: 2 of 2
 * runs of 20 s on JDK 25.0.3 here, and so did every capture of the library's before it stopped
 * using that dump. The capture takes the virtual threads' stacks with Thread.getStackTrace, which
 * waits out their mount and unmount transitions.
 *
 * <p>The control {@link #theJvmsOwnFileDumpCrashesUnderTheSameLoad} shows that crash; it runs only
 * where asked for, as it ends a JVM with a fatal error: {@code sh tests/jvm/run-junit.sh <JDK 25>
 * 25 build/linux/Corvane.so.0 build/linux/tests/jvm/classes
 * /usr/share/java/junit-platform-console-standalone.jar
 * com.veldmark.corvane.jvmtest.VirtualThreadLoadTest --enable-native-access=ALL-UNNAMED
 * -Dcorvane.crashControl=true}.
 */
class VirtualThreadLoadTest {
    private static final long SECONDS = 12;

    @Test
    void capturesBackToBackUnderTheLoadNeverCrashAndListEachParkedThreadOnce(@TempDir Path tmp) throws Exception {
        assumeVirtualThreads();
        Path out = Files.createDirectory(tmp.resolve("out"));
        Path captures = Files.createDirectory(tmp.resolve("captures"));
        ChildJvm child = run(out, captures, "capture");
        child.assertRanClean();
        Map<String, String> report = ChildJvm.report(out);
        int count = Integer.parseInt(report.get("captures"));
        assertTrue(count >= 20, () -> "only " + count + " captures in " + SECONDS + " s: " + report);
        assertEquals(Integer.toString(VirtualThreadLoadMain.HELD), report.get("held"), report.toString());
        String firstBad = Files.exists(out.resolve("bad-capture.txt")) ? read(out, "bad-capture.txt") : "";
        assertEquals("0", report.get("bad"),
                () -> "captures that did not list each parked thread once: " + report + "\nthe first:\n" + firstBad);
        assertTrue(Long.parseLong(report.get("started")) >= SECONDS * 1_000, report::toString);
        Dumps.assertEmptyDirectory(captures);
        System.out.println("load: " + report);
    }

    @Test
    void theJvmsOwnFileDumpCrashesUnderTheSameLoad(@TempDir Path tmp) throws Exception {
        assumeVirtualThreads();
        Assumptions.assumeTrue(Boolean.getBoolean("corvane.crashControl"),
                "control not asked for (-Dcorvane.crashControl=true): it ends a JVM with a fatal error");
        Path out = Files.createDirectory(tmp.resolve("out"));
        ChildJvm child = run(out, out, "filedump");
        assertNotEquals(0, child.exitCode, child::describe);
        assertTrue(child.stdout.contains("SIGSEGV") || child.stderr.contains("SIGSEGV"), child::describe);
    }

    private static ChildJvm run(Path out, Path captures, String mode) throws Exception {
        // No hs_err file in the working directory from the control's crash.
        List<String> options = List.of("-XX:ErrorFile=" + out.resolve("hs_err_pid%p.log"));
        return ChildJvm.run(List.of(), Map.of(), options, Duration.ofSeconds(SECONDS + 90),
                VirtualThreadLoadMain.class, out.toString(), captures.toString(), Long.toString(SECONDS), mode);
    }

    private static String read(Path out, String name) throws Exception {
        String text = ChildJvm.saved(out, name);
        return text.length() > 20_000 ? text.substring(0, 20_000) + "\n[...]" : text;
    }

    private static void assumeVirtualThreads() {
        Assumptions.assumeTrue(VirtualThreads.supported(),
                () -> "skipped: JDK " + Runtime.version().feature() + " has no virtual threads (JDK 21 on)");
    }
}
