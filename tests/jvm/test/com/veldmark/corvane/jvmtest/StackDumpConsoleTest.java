package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Captures in child JVMs (StackDumpMain), where the real stdout can be read: the dump goes into
 * the answer and not to the console, except when the capture fails, and the console works after.
 */
class StackDumpConsoleTest {
    static Stream<Arguments> moduleSets() {
        return Stream.of(
                Arguments.of("all modules", List.of()),
                Arguments.of("java.base only", List.of("--limit-modules", "java.base")));
    }

    /**
     * Lines printed around two captures reach stdout in order, and nothing else does. With java.base
     * alone there is no DiagnosticCommand MBean, but the JVM's management interface still prints.
     */
    @ParameterizedTest(name = "{0}")
    @MethodSource("moduleSets")
    void linesPrintedAroundCapturesReachStdoutInOrder(String label, List<String> options, @TempDir Path out)
            throws Exception {
        assertWholeDumps(options, "around", out, "before\nafter-1\nafter-2\n",
                List.of("capture-0.txt", "capture-1.txt"));
    }

    @Test
    void failedCaptureSendsTheStacksToStdout(@TempDir Path out) throws Exception {
        ChildJvm child = runChild(List.of(), "missing", out);
        assertEquals(Dumps.OPEN_FAILED, ChildJvm.saved(out, "capture-0.txt"));
        Dumps.assertDumpBetweenBeforeAndAfter(child, StackDumpMain.PARKED_NAME);
        assertFalse(Files.exists(out.resolve("missing")));
    }

    /** Captures from several threads at once are taken one after the other: each answer is one whole dump. */
    @ParameterizedTest(name = "{0}")
    @MethodSource("moduleSets")
    void concurrentCapturesEachAnswerOneWholeDump(String label, List<String> options, @TempDir Path out)
            throws Exception {
        List<String> answers = new ArrayList<>();
        for (int t = 0; t < StackDumpMain.CONCURRENT_THREADS; t++) {
            for (int i = 0; i < StackDumpMain.CAPTURES_PER_THREAD; i++) {
                answers.add("capture-" + t + "-" + i + ".txt");
            }
        }
        assertWholeDumps(options, "concurrent", out, "after\n", answers);
    }

    /**
     * A line printed while descriptor 1 points at the capture file lands in that dump, any other on
     * stdout: each numbered line is found exactly once across stdout and all dumps. Inside a dump it
     * may follow part of a line the JVM wrote in pieces, but it still ends a line.
     */
    @Test
    void linesPrintedDuringCapturesAreNeitherLostNorDoubled(@TempDir Path out) throws Exception {
        ChildJvm child = runChild(List.of(), "interleave", out);
        int printed = Integer.parseInt(ChildJvm.saved(out, "printed.txt"));
        int[] seen = new int[printed];

        List<Integer> onStdout = StackDumpMain.LINES.in(child.stdout);
        assertEquals(child.stdout.lines().count(), onStdout.size(), "stdout holds only numbered lines");
        assertAscending("stdout", onStdout);
        count(seen, onStdout, "stdout");
        int inDumps = 0;
        for (int i = 0; i < StackDumpMain.INTERLEAVED_CAPTURES; i++) {
            String dump = ChildJvm.saved(out, "capture-" + i + ".txt");
            Dumps.assertShowsParked(dump, StackDumpMain.PARKED_NAME);
            List<Integer> inDump = StackDumpMain.LINES.in(dump);
            assertAscending("capture " + i, inDump);
            count(seen, inDump, "capture " + i);
            inDumps += inDump.size();
        }
        List<Integer> wrong = new ArrayList<>();
        for (int n = 0; n < printed; n++) {
            if (seen[n] != 1) {
                wrong.add(n);
            }
        }
        assertTrue(wrong.isEmpty(), () -> wrong.size() + " of " + printed + " lines not found exactly once, first "
                + wrong.subList(0, Math.min(10, wrong.size())));
        System.out.printf("%d numbered lines: %d on stdout, %d inside dumps%n", printed, onStdout.size(), inDumps);
        Dumps.assertEmptyDirectory(out.resolve("captures"));
    }

    private static void assertAscending(String where, List<Integer> numbers) {
        for (int i = 1; i < numbers.size(); i++) {
            if (numbers.get(i) <= numbers.get(i - 1)) {
                fail(where + ": line " + numbers.get(i) + " after line " + numbers.get(i - 1));
            }
        }
    }

    private static void count(int[] seen, List<Integer> numbers, String where) {
        for (int n : numbers) {
            if (n >= seen.length) {
                fail(where + ": line " + n + " beyond the " + seen.length + " printed");
            }
            seen[n]++;
        }
    }

    /**
     * StackDumpMain in the given mode prints exactly {@code stdout}, and each of its answers named
     * is, whatever modules the child has, a whole dump that shows the parked thread; no file is left.
     */
    private static void assertWholeDumps(List<String> options, String mode, Path out, String stdout,
            List<String> answers) throws Exception {
        ChildJvm child = runChild(options, mode, out);
        assertEquals(stdout, child.stdout, child.describe());
        for (String name : answers) {
            String answer = ChildJvm.saved(out, name);
            Dumps.assertShowsParked(answer, StackDumpMain.PARKED_NAME);
            Dumps.assertComplete(answer);
        }
        Dumps.assertEmptyDirectory(out.resolve("captures"));
    }

    /** StackDumpMain in the given mode, run to a clean end. */
    private static ChildJvm runChild(List<String> options, String mode, Path out) throws Exception {
        ChildJvm child = ChildJvm.run(options, StackDumpMain.class, mode, out.toString());
        child.assertRanClean();
        return child;
    }
}
