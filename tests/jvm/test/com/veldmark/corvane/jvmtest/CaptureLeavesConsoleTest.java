package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * A capture never borrows the application's console (QuietCaptureMain): lines printed meanwhile
 * stay on stdout, a JVM whose stdout is closed captures like any other, and a console that blocks
 * holds up only the capture that writes to it.
 */
class CaptureLeavesConsoleTest {
    /** Every numbered line reaches stdout once and in order, and no dump holds any of them. */
    @Test
    void linesPrintedDuringCapturesStayOnStdout(@TempDir Path out) throws Exception {
        ChildJvm child = ChildJvm.run(List.of(), QuietCaptureMain.class, "interleave", out.toString());
        child.assertRanClean();
        int printed = Integer.parseInt(ChildJvm.saved(out, "printed.txt"));
        List<Integer> expected = new ArrayList<>();
        for (int n = 0; n < printed; n++) {
            expected.add(n);
        }
        List<Integer> inDumps = new ArrayList<>();
        for (int i = 0; i < QuietCaptureMain.INTERLEAVED_CAPTURES; i++) {
            String dump = ChildJvm.saved(out, "capture-" + i + ".txt");
            Dumps.assertShowsParked(dump, QuietCaptureMain.PARKED_NAME);
            inDumps.addAll(QuietCaptureMain.LINES.in(dump));
        }
        assertTrue(inDumps.isEmpty(), () -> inDumps.size() + " of " + printed
                + " numbered lines inside dumps, first " + inDumps.subList(0, Math.min(10, inDumps.size())));
        List<Integer> onStdout = QuietCaptureMain.LINES.in(child.stdout);
        assertEquals(child.stdout.lines().count(), onStdout.size(), "stdout holds only numbered lines");
        assertEquals(expected, onStdout, "the numbered lines on stdout");
        Dumps.assertEmptyDirectory(out.resolve("captures"));
    }

    /**
     * Started with descriptor 1 closed, the JVM opens files of its own at 1; captures neither
     * disturb them nor crash, answer the dump and leave no file.
     */
    @Test
    void capturesWithStdoutClosedAnswerTheDump(@TempDir Path out) throws Exception {
        ChildJvm child = ChildJvm.run(ChildJvm.STDOUT_CLOSED, Map.of(), List.of(), Duration.ofSeconds(120),
                QuietCaptureMain.class, "closed-stdout", out.toString());
        child.assertRanClean();
        for (int i = 0; i < QuietCaptureMain.CLOSED_STDOUT_CAPTURES; i++) {
            String dump = ChildJvm.saved(out, "capture-" + i + ".txt");
            Dumps.assertShowsParked(dump, QuietCaptureMain.PARKED_NAME);
            Dumps.assertComplete(dump);
        }
        Dumps.assertEmptyDirectory(out.resolve("captures"));
    }

    /**
     * A failed capture whose stacks are stuck on a full stdout pipe does not hold up the next
     * capture: that one answers the dump within 5 s (a bound far above its usual milliseconds).
     */
    @Test
    void captureAnswersWhileAnotherIsStuckOnTheConsole(@TempDir Path out) throws Exception {
        ChildJvm child = ChildJvm.runWithStdoutUnread(List.of(), Duration.ofSeconds(120), QuietCaptureMain.class,
                "blocked-console", out.toString());
        assertEquals(0, child.exitCode, child.describe());
        Map<String, String> report = stderrReport(child.stderr);
        assertEquals("dump", report.get("good-capture"), child.describe());
        long millis = Long.parseLong(report.get("good-capture-ms"));
        assertTrue(millis < 5_000, () -> "the good capture took " + millis + " ms\n" + child.describe());
        assertEquals("0", report.get("entries-left"), child.describe());
    }

    /** The key=value lines of a child's stderr, by key (other lines are left out). */
    private static Map<String, String> stderrReport(String stderr) {
        Map<String, String> report = new java.util.HashMap<>();
        for (String line : stderr.lines().toList()) {
            int eq = line.indexOf('=');
            if (eq > 0 && line.substring(0, eq).matches("[a-z-]+")) {
                report.put(line.substring(0, eq), line.substring(eq + 1));
            }
        }
        return report;
    }
}
