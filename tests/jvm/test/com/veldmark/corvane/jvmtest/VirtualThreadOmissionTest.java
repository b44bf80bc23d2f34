package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Where the capture lists fewer virtual threads than the JVM holds, its answer says so in one
 * line after the entries ({@code Virtual threads not listed: <reasons>}), which starts with no
 * quote, so no reader takes it for a thread; the entries it could make are kept. Each case in a
 * child JVM (VirtualThreadOmissionMain, VirtualThreadHeapMain). And the first capture under a
 * small {@code ulimit -s}: the walk's thread has a stack of its own size, so no JDK class is left
 * broken, nor one that could not be mapped at all.
 */
class VirtualThreadOmissionTest {
    @BeforeEach
    void assumeVirtualThreads() {
        Assumptions.assumeTrue(VirtualThreads.supported(),
                () -> "skipped: JDK " + Runtime.version().feature() + " has no virtual threads (JDK 21 on)");
    }

    /**
     * With -Djdk.trackAllThreads=false the JVM keeps no list of the virtual threads started
     * directly, only their count: those of the executor are listed, and the line gives the count
     * of the others and why.
     */
    @Test
    void aCountingRootContainerIsSaidWithItsCount(@TempDir Path tmp) throws Exception {
        Map<String, String> report = run(tmp, List.of(), List.of("-Djdk.trackAllThreads=false"), "counting");
        String answer = ChildJvm.saved(tmp.resolve("out"), "answer.txt");
        for (String[] thread : threads(tmp)) {
            int expected = thread[0].startsWith("omit-exec-") ? 1 : 0;
            assertEquals(expected, Dumps.occurrences(answer, "\"" + thread[0] + "\" #" + thread[1] + " virtual\n"),
                    () -> thread[0] + " in:\n" + answer);
        }
        assertEquals(Integer.toString(VirtualThreadOmissionMain.IN_EXECUTOR), report.get("listed"), report::toString);
        assertEquals(VirtualThreadOmissionMain.OMISSION_PREFIX + VirtualThreadOmissionMain.DIRECT
                + " started directly, which the JVM counts but does not list (-Djdk.trackAllThreads=false)",
                report.get("omission"), report::toString);
        assertEquals("true", report.get("omission-last"), "the line ends the answer");
    }

    /**
     * The JVM can start no more threads (a limit of processes for the child's user; the
     * kernel does not apply that limit to root, so as root the child runs as nobody): the print,
     * and the line saying the walk's thread could not be started.
     */
    @Test
    void aThreadLimitReachedIsSaid(@TempDir Path tmp) throws Exception {
        Assumptions.assumeTrue(ChildJvm.exec(List.of("prlimit", "--version")).ok(), "no prlimit");
        List<String> prefix = new ArrayList<>();
        boolean root = ChildJvm.exec(List.of("id", "-u")).output().trim().equals("0");
        if (root) {
            Assumptions.assumeTrue(ChildJvm.exec(List.of("setpriv", "--version")).ok(), "no setpriv");
            prefix.addAll(List.of("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"));
        }
        // The threads the user runs already, and room for the JVM's own threads and its carriers;
        // the child uses up the rest.
        String uid = root ? "65534" : ChildJvm.exec(List.of("id", "-u")).output().trim();
        String running = ChildJvm.exec(List.of("sh", "-c", "ps -L --no-headers -u " + uid + " | wc -l")).output();
        long user = Long.parseLong(running.trim());
        prefix.addAll(List.of("prlimit", "--nproc=" + (user + 200)));
        Map<String, String> report = run(tmp, prefix, List.of(), "threads");
        assertTrue(report.get("limit") != null && report.get("limit").contains("unable to create native thread"),
                report::toString);
        assertEquals("true", report.get("print"), report::toString);
        assertEquals(VirtualThreadOmissionMain.OMISSION_PREFIX
                + "any there are, no thread could be started to find them", report.get("omission"), report::toString);
    }

    /**
     * A heap too small for the answer with its entries: the print and the line saying the
     * rest are missing for want of memory (or, where getStackTrace itself found no heap, how many
     * the JVM could not describe).
     */
    @Test
    void aHeapTooSmallForTheEntriesIsSaid(@TempDir Path tmp) throws Exception {
        int count = 20_000;
        Map<String, String> probe = VirtualThreadDumpTest.runHeapChild(tmp, "probe", "-Xmx1g", count);
        assertEquals("none", probe.get("omission"), probe::toString);
        long heap = Long.parseLong(probe.get("heap"));
        long answer = Long.parseLong(probe.get("answer"));
        long limit = heap + answer / 4 + (8L << 20);
        Map<String, String> tight = VirtualThreadDumpTest.runHeapChild(tmp, "tight", "-Xmx" + (limit >> 20) + "m", count);
        assertEquals("true", tight.get("print"), tight::toString);
        String omission = tight.get("omission");
        assertTrue(omission.equals(VirtualThreadOmissionMain.OMISSION_PREFIX + "the rest, no memory was left for them")
                || omission.matches(VirtualThreadOmissionMain.OMISSION_PREFIX.replace(" ", "\\ ")
                        + "\\d+ the JVM could not describe(; the rest, no memory was left for them)?"),
                () -> "with -Xmx" + (limit >> 20) + "m: " + tight);
        assertTrue(Integer.parseInt(tight.get("listed")) < count, tight::toString);
    }

    /**
     * The process's first capture under {@code ulimit -s} 104 KiB or 32 GiB (the C library's
     * default stack for new threads follows it: too small for the first initialisation of the
     * stream classes, or too large to be mapped): afterwards streams, a virtual thread's
     * getStackTrace and the JDK's own dump work, and every virtual thread was listed.
     */
    @ParameterizedTest(name = "ulimit -s {0} KiB")
    @ValueSource(longs = {104, 32L << 20})
    void aFirstCaptureUnderAStackLimitLeavesEveryJdkClassUsable(long kib, @TempDir Path tmp) throws Exception {
        Assumptions.assumeTrue(ChildJvm.exec(List.of("prlimit", "--version")).ok(), "no prlimit");
        Map<String, String> report = run(tmp, List.of("prlimit", "--stack=" + (kib * 1024)), List.of(), "stack");
        assertEquals("ok", report.get("streams"), report::toString);
        assertEquals("ok", report.get("stacktrace"), report::toString);
        assertEquals("ok", report.get("dump"), report::toString);
        assertEquals(Integer.toString(VirtualThreadOmissionMain.DIRECT), report.get("listed"), report::toString);
        assertEquals("none", report.get("omission"), report::toString);
    }

    /**
     * A JVM that has made no virtual thread: its captures start no thread (the JVM counts every
     * thread attached to it as started); once it has one, the walk's thread is started and the
     * thread listed.
     */
    @Test
    void noThreadIsStartedWhereTheJvmMadeNoVirtualThread(@TempDir Path tmp) throws Exception {
        Map<String, String> report = run(tmp, List.of(), List.of(), "signal");
        assertEquals("true", report.get("print"), report::toString);
        assertEquals("0", report.get("started-before"), report::toString);
        assertEquals("1", report.get("started-after"), report::toString);
        assertEquals("1", report.get("listed"), report::toString);
    }

    /** Runs the child in a folder any user may write (a child may run as another user). */
    private static Map<String, String> run(Path tmp, List<String> prefix, List<String> options, String mode)
            throws Exception {
        Path out = open(Files.createDirectory(tmp.resolve("out")));
        Path captures = open(Files.createDirectory(tmp.resolve("captures")));
        open(tmp);
        ChildJvm child = ChildJvm.run(prefix, Map.of(), options, Duration.ofSeconds(120),
                VirtualThreadOmissionMain.class, out.toString(), captures.toString(), mode);
        if (mode.equals("threads")) {
            // The JVM warns of each thread it could not start.
            assertEquals(0, child.exitCode, child.describe());
        } else {
            child.assertRanClean();
        }
        Dumps.assertEmptyDirectory(captures);
        return ChildJvm.report(out);
    }

    private static Path open(Path dir) throws Exception {
        return Files.setPosixFilePermissions(dir, PosixFilePermissions.fromString("rwxrwxrwx"));
    }

    /** The child's threads: name and id. */
    private static List<String[]> threads(Path tmp) throws Exception {
        List<String[]> threads = new ArrayList<>();
        for (String line : Files.readAllLines(tmp.resolve("out").resolve("report.txt"), StandardCharsets.UTF_8)) {
            if (line.startsWith("thread=")) {
                threads.add(line.substring("thread=".length()).split("\t"));
            }
        }
        return threads;
    }
}
