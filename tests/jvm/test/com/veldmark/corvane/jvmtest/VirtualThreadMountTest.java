package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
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
 * Virtual threads that spin, that work and yield all the time, and that stay parked, on 3
 * carriers, with captures back to back (VirtualThreadMountMain): in every capture each thread is
 * there exactly once with its own method among its frames, whether the print shows it (its
 * Mounted section, JDK 24 on) or the library describes it. And the same where the print the
 * library gets is reshaped as JDK 21's, which shows a mounted thread only as its carrier's
 * Carrying line: a preload of the test tree (tests/jvm/native/PrintAsJdk21.cpp, path in
 * {@code corvane.printAsJdk21}) wraps the management interface's executor and takes the Mounted
 * sections out, so every thread is then described by the library.
 */
class VirtualThreadMountTest {
    private static final long SECONDS = 5;

    @Test
    void everyThreadOnceWithItsOwnFramesInEveryCapture(@TempDir Path tmp) throws Exception {
        Map<String, String> report = run(tmp, Map.of());
        assertTrue(Long.parseLong(report.get("mountedLines")) > 0,
                () -> "the print showed no Mounted section (this JDK's print, 24 on): " + report);
        assertTrue(Long.parseLong(report.get("shownByPrint")) > 0, report::toString);
    }

    @Test
    void everyThreadOnceWithItsOwnFramesFromAPrintShapedAsJdk21s(@TempDir Path tmp) throws Exception {
        String preload = System.getProperty("corvane.printAsJdk21", "");
        Assumptions.assumeTrue(!preload.isEmpty() && Files.exists(Path.of(preload)),
                "no preload library to reshape the print (corvane.printAsJdk21)");
        Map<String, String> report = run(tmp, Map.of("LD_PRELOAD", preload));
        assertEquals("0", report.get("mountedLines"), () -> "the print was not reshaped: " + report);
        assertTrue(Long.parseLong(report.get("carryingLines")) > 0,
                () -> "the reshaped print showed no carrier's Carrying line: " + report);
        assertEquals("0", report.get("shownByPrint"), report::toString);
    }

    private static Map<String, String> run(Path tmp, Map<String, String> environment) throws Exception {
        Assumptions.assumeTrue(VirtualThreads.supported(),
                () -> "skipped: JDK " + Runtime.version().feature() + " has no virtual threads (JDK 21 on)");
        Path out = Files.createDirectory(tmp.resolve("out"));
        Path captures = Files.createDirectory(tmp.resolve("captures"));
        ChildJvm child = ChildJvm.run(List.of(), environment, List.of("-Djdk.virtualThreadScheduler.parallelism=3"),
                Duration.ofSeconds(SECONDS + 90), VirtualThreadMountMain.class, out.toString(), captures.toString(),
                Long.toString(SECONDS));
        child.assertRanClean();
        Map<String, String> report = ChildJvm.report(out);
        System.out.println("mount load" + (environment.isEmpty() ? "" : " (print as JDK 21's)") + ": " + report);
        int count = Integer.parseInt(report.get("captures"));
        assertTrue(count >= 10, () -> "only " + count + " captures in " + SECONDS + " s: " + report);
        String firstBad = Files.exists(out.resolve("bad-capture.txt")) ? ChildJvm.saved(out, "bad-capture.txt") : "";
        assertEquals("0", report.get("bad"), () -> "captures without every thread once with its frames: " + report
                + "\nthe first:\n" + (firstBad.length() > 30_000 ? firstBad.substring(0, 30_000) : firstBad));
        Dumps.assertEmptyDirectory(captures);
        return report;
    }
}
