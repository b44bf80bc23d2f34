package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.veldmark.corvane.CorvaneLibrary;
import com.veldmark.corvane.jvmtest.VirtualThreads.Hold;
import com.veldmark.corvane.jvmtest.VirtualThreads.Started;
import com.veldmark.corvane.trace.NativeManager;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Virtual threads in the captured dump. The JVM's print shows a virtual thread only while it is
 * mounted, under its carrier ({@code Carrying virtual thread #<id>}); on JDK 21 and later the
 * capture adds one entry for each of the others, after the print, in the print's own shape:
 * {@code "<name>" #<id> virtual}, the state line, one {@code \tat} line per frame (JDK frames with
 * their module's version, as the print writes them), the park blocker after the first frame, and
 * an empty line. Every thread once, whatever its name. On JDK 17 the capture is the print alone.
 */
class VirtualThreadDumpTest {
    private static final Pattern VIRTUAL_HEADER = Pattern.compile("(?m)^\".*\" #\\d+ virtual$");
    private static final Pattern JNI_REFS_LINE = Pattern.compile("(?m)^JNI global refs: \\d+, weak refs: \\d+$");
    private static final Pattern STATE_LINE = Pattern.compile("   java\\.lang\\.Thread\\.State: [A-Z_]+");
    /** A JDK frame in StackTraceElement.toString's form ("java.base/java.lang.Thread.sleep(Thread.java:540)"). */
    private static final Pattern TO_STRING_FRAME = Pattern.compile("^\tat [a-z]+\\.[a-z.]+/");

    /** The threads a test holds for its capture in this JVM; released after each test. */
    private final VirtualThreads threads = new VirtualThreads();

    @BeforeAll
    static void load() {
        CorvaneLibrary.load();
    }

    @AfterEach
    void releaseThreads() {
        threads.close();
    }

    /**
     * Without virtual threads (and always on JDK 17, which has none) the capture is the JVM's
     * print and nothing more: complete, and no entry of the virtual shape.
     */
    @Test
    void withoutVirtualThreadsTheCaptureIsThePrintAlone(@TempDir Path dir) throws Exception {
        threads.startPlatform("corvane-platform-parked", Hold.PARKED);
        String dump = captureOnceHeld(dir);
        Dumps.assertComplete(dump);
        assertEquals(1, Dumps.occurrences(dump, "\"corvane-platform-parked\" #"), dump);
        assertFalse(VIRTUAL_HEADER.matcher(dump).find(), () -> "an entry of the virtual shape in:\n" + dump);
        assertFalse(dump.contains(" virtual\n"), () -> "a virtual header in:\n" + dump);
        Dumps.assertEmptyDirectory(dir);
    }

    /**
     * 1,000 virtual threads, half parked and half sleeping in methods of the test's own: each is
     * listed exactly once, under its own id, with its state and that method among its frames, and
     * its frames read as the print's do: the line the print shows for a platform thread held in
     * the same method, and JDK frames as {@code (java.base@<version>/File.java:N)}.
     */
    @Test
    void everyParkedAndSleepingVirtualThreadIsListedOnce(@TempDir Path dir) throws Exception {
        assumeVirtualThreads();
        Started platformParked = threads.startPlatform("corvane-platform-parked", Hold.PARKED);
        Started platformSleeping = threads.startPlatform("corvane-platform-sleeping", Hold.SLEEPING);
        List<Started> virtual = new ArrayList<>();
        for (int i = 0; i < 1000; i++) {
            virtual.add(threads.start("vt-" + i, i % 2 == 0 ? Hold.PARKED : Hold.SLEEPING));
        }
        String dump = captureOnceHeld(dir);

        List<String> printed = assertPrintThenVirtualEntries(dump);
        Map<Hold, List<String>> sameInPrint = Map.of(
                Hold.PARKED, heldFrames(blockOf(printed, platformParked.name()), Hold.PARKED),
                Hold.SLEEPING, heldFrames(blockOf(printed, platformSleeping.name()), Hold.SLEEPING));
        for (Started one : virtual) {
            List<String> entry = assertListedOnce(dump, one);
            for (String line : sameInPrint.get(one.hold())) {
                assertTrue(entry.contains(line), () -> "the print shows \"" + line + "\" for a platform thread; "
                        + one.name() + " has:\n" + String.join("\n", entry));
            }
        }
        Dumps.assertEmptyDirectory(dir);
    }

    /**
     * A parked thread shows what it is parked on after its first frame, as the print does for a
     * platform thread: {@code - parking to wait for  <0x<identity hash>> (a <class>)}.
     */
    @Test
    void aParkedThreadShowsItsParkBlocker(@TempDir Path dir) throws Exception {
        assumeVirtualThreads();
        Started parked = threads.start("corvane-vt-blocked", Hold.PARKED);
        List<String> entry = assertListedOnce(captureOnceHeld(dir), parked);
        // VirtualThreads parks its threads on itself.
        String blocker = "\t- parking to wait for  <0x" + Integer.toHexString(System.identityHashCode(threads))
                + "> (a " + VirtualThreads.class.getName() + ")";
        assertEquals(blocker, entry.get(2), () -> String.join("\n", entry));
        assertTrue(entry.get(1).startsWith("\tat java.lang.VirtualThread.park("), () -> String.join("\n", entry));
    }

    /**
     * A name holding a control character (U+0001, an ANSI colour code) among 1,000 virtual threads:
     * the JVM's own file dump fails on such a name and lost every virtual thread; here each is
     * listed once, the awkward ones under their names as they are.
     */
    @Test
    void aControlCharacterInOneNameAmongAThousandLosesNothing(@TempDir Path dir) throws Exception {
        assumeVirtualThreads();
        List<Started> virtual = new ArrayList<>();
        virtual.add(threads.start("control-\u0001-char", Hold.PARKED));
        for (int i = 0; i < 500; i++) {
            virtual.add(threads.start("vt-" + i, Hold.PARKED));
        }
        virtual.add(threads.start("\u001B[31mred-worker\u001B[0m", Hold.PARKED));
        for (int i = 500; i < 1000; i++) {
            virtual.add(threads.start("vt-" + i, Hold.PARKED));
        }
        String dump = captureOnceHeld(dir);
        assertPrintThenVirtualEntries(dump);
        for (Started one : virtual) {
            assertListedOnce(dump, one);
        }
    }

    /**
     * A virtual thread running on its carrier is in the print, under that carrier
     * ({@code Carrying virtual thread #<id>}), and once with its own frames: in the print's Mounted
     * section (JDK 24 on), or else as an entry after the print.
     */
    @Test
    void aRunningVirtualThreadIsShownOnceUnderItsCarrier(@TempDir Path dir) throws Exception {
        assumeVirtualThreads();
        Started running = threads.start("corvane-vt-running", Hold.RUNNING);
        Started parked = threads.start("corvane-vt-parked", Hold.PARKED);
        String dump = captureOnceHeld(dir);
        assertPrintThenVirtualEntries(dump);
        assertEquals(1, Dumps.occurrences(dump, "   Carrying virtual thread #" + running.id() + "\n"), dump);
        assertRunningOnceWithItsFrames(dump, running);
        assertListedOnce(dump, parked);
    }

    /**
     * Platform threads named to look like a header, like the print's line for a carried thread,
     * like a carrier's Carrying and Mounted lines (JDK 24's shape), and like a whole carrier's
     * block, for the ids of real virtual threads: no name hides a virtual thread (each is listed
     * once), and no platform thread is added.
     */
    @Test
    void platformThreadsNamedLikeHeadersHideNoVirtualThread(@TempDir Path dir) throws Exception {
        assumeVirtualThreads();
        Started first = threads.start("corvane-vt-first", Hold.PARKED);
        Started second = threads.start("corvane-vt-second", Hold.PARKED);
        Started third = threads.start("corvane-vt-third", Hold.PARKED);
        threads.startPlatform("h\" #" + first.id() + " daemon", Hold.PARKED);
        threads.startPlatform("q\" #" + second.id() + " prio=5", Hold.PARKED);
        threads.startPlatform("x\n   Carrying virtual thread #" + third.id(), Hold.PARKED);
        Started fourth = threads.start("corvane-vt-fourth", Hold.PARKED);
        Started fifth = threads.start("corvane-vt-fifth", Hold.PARKED);
        threads.startPlatform("y\n   Carrying virtual thread #" + fourth.id() + "\n   Mounted virtual thread #" + fourth.id()
                + "\n", Hold.PARKED);
        threads.startPlatform("z\n\n\"ForkJoinPool-9-worker-1\" #5 [6] daemon prio=5 [0x0]\n   Carrying virtual thread #"
                + fifth.id() + "\n\tat Fake.frame(Fake.java:1)\n   Mounted virtual thread #" + fifth.id() + "\n",
                Hold.PARKED);
        String dump = captureOnceHeld(dir);
        assertPrintThenVirtualEntries(dump);
        for (Started one : List.of(first, second, third, fourth, fifth)) {
            assertListedOnce(dump, one);
        }
    }

    static Stream<Arguments> awkwardNames() {
        return Stream.of(
                Arguments.of("double quotes", "say \"hi\" to me"),
                Arguments.of("a newline", "first line\nsecond line"),
                Arguments.of("a character above U+FFFF", "emoji-\uD83D\uDE00-end"),
                Arguments.of("a backslash, a tab and a carriage return", "back\\slash\ttab\rreturn"),
                Arguments.of("characters of the BMP beyond ASCII", "düşün-目录-\u2028"),
                Arguments.of("U+0001 and an ANSI colour code", "\u0001\u001B[1mbold"),
                Arguments.of("a lone half of a pair", "half-\uD800-end"),
                Arguments.of("the shape of a header", "x\" #1 virtual\n\tat fake.Frame(Fake.java:1)"),
                Arguments.of("nothing (the empty name)", ""));
    }

    /** The header is {@code "} + the name exactly as the thread has it + {@code " #<id> virtual}. */
    @ParameterizedTest(name = "{0}")
    @MethodSource("awkwardNames")
    void nameComesOutExactly(String label, String name, @TempDir Path dir) throws Exception {
        assumeVirtualThreads();
        Started one = threads.start(name, Hold.PARKED);
        assertListedOnce(captureOnceHeld(dir), one);
    }

    /**
     * Threads of executors: a virtual-thread-per-task executor's (unnamed) and a thread-per-task
     * executor's with named virtual threads, next to threads started directly: each listed once.
     */
    @Test
    void executorsThreadsAreListedOnce(@TempDir Path dir) throws Exception {
        assumeVirtualThreads();
        ExecutorService named = (ExecutorService) Executors.class
                .getMethod("newThreadPerTaskExecutor", ThreadFactory.class)
                .invoke(null, VirtualThreads.namedVirtualFactory("corvane-exec-"));
        ExecutorService unnamed = (ExecutorService) Executors.class.getMethod("newVirtualThreadPerTaskExecutor")
                .invoke(null);
        try {
            List<Started> listed = new ArrayList<>();
            for (int i = 0; i < 20; i++) {
                listed.add(threads.submit(named, i % 2 == 0 ? Hold.PARKED : Hold.SLEEPING));
            }
            listed.add(threads.start("corvane-vt-direct", Hold.PARKED));
            List<Started> nameless = new ArrayList<>();
            for (int i = 0; i < 5; i++) {
                nameless.add(threads.submit(unnamed, Hold.PARKED));
            }
            String dump = captureOnceHeld(dir);
            assertPrintThenVirtualEntries(dump);
            for (Started one : listed) {
                assertListedOnce(dump, one);
            }
            for (Started one : nameless) {
                assertEquals(1, Dumps.occurrences(dump, "\"\" #" + one.id() + " virtual\n"), dump);
            }
        } finally {
            threads.close();
            for (ExecutorService executor : List.of(named, unnamed)) {
                executor.shutdownNow();
                assertTrue(executor.awaitTermination(30, TimeUnit.SECONDS));
            }
        }
    }

    /**
     * Structured task scopes (a preview API on JDK 25: the child runs with --enable-preview),
     * nested, owned by a virtual thread of an executor: every thread of every scope, and the
     * owners waiting in join, listed once. Skipped where the JDK has no such API in JDK 25's shape.
     */
    @Test
    void structuredScopesThreadsAreListedOnce(@TempDir Path tmp) throws Exception {
        assumeVirtualThreads();
        Path captures = Files.createDirectory(tmp.resolve("captures"));
        Path out = Files.createDirectory(tmp.resolve("out"));
        ChildJvm child = ChildJvm.run(List.of(), Map.of(), List.of("--enable-preview"), Duration.ofSeconds(120),
                VirtualThreadScopesMain.class, out.toString(), captures.toString());
        child.assertRanClean();
        Assumptions.assumeTrue("available".equals(ChildJvm.report(out).get("scopes")),
                "no StructuredTaskScope of JDK 25's shape in this JDK");
        String dump = ChildJvm.saved(out, "answer.txt");
        assertPrintThenVirtualEntries(dump);
        List<String> names = new ArrayList<>();
        for (String line : Files.readAllLines(out.resolve("threads.txt"), StandardCharsets.UTF_8)) {
            String[] fields = line.split("\t");
            names.add(fields[0]);
            String header = "\"" + fields[0] + "\" #" + fields[1] + " virtual\n";
            assertEquals(1, Dumps.occurrences(dump, header), () -> header + " not once in:\n" + dump);
        }
        assertEquals(List.of("a-0", "a-1", "a-2", "a-3", "b-0", "b-1", "b-2", "owner-0"),
                names.stream().sorted().toList());
        assertEquals(6, Dumps.occurrences(dump, "\tat " + VirtualThreadScopesMain.PARK_METHOD), dump);
        Dumps.assertEmptyDirectory(captures);
    }

    /**
     * The capture needs no more Java heap than its answer: a JVM whose heap holds just what the
     * application keeps (its parked threads) plus the answer and a tenth more gets the whole
     * answer. (Joining a text of the added entries to the print needed about twice the answer,
     * and answered the print alone in such a heap.)
     */
    @Test
    void aHeapJustAboveTheAnswerHoldsTheWholeAnswer(@TempDir Path tmp) throws Exception {
        assumeVirtualThreads();
        int count = 20_000;
        Map<String, String> probe = runHeapChild(tmp, "probe", "-Xmx1g", count);
        assertEquals(Integer.toString(count), probe.get("listed"), probe.toString());
        long heap = Long.parseLong(probe.get("heap"));
        long answer = Long.parseLong(probe.get("answer"));
        assertTrue(answer > 16L << 20, () -> "the answer is too small to tell: " + probe);
        long limit = heap + answer + answer / 10 + (16L << 20);
        Map<String, String> tight = runHeapChild(tmp, "tight", "-Xmx" + (limit >> 20) + "m", count);
        assertEquals("true", tight.get("print"), tight.toString());
        assertEquals(Integer.toString(count), tight.get("listed"),
                () -> "with -Xmx" + (limit >> 20) + "m (application " + (heap >> 20) + " MiB, answer "
                        + (answer >> 20) + " MiB): " + tight);
        System.out.println("heap: application " + (heap >> 20) + " MiB, answer " + (answer >> 20)
                + " MiB, whole answer with -Xmx" + (limit >> 20) + "m");
    }

    /**
     * A JVM started with java.base alone lists its virtual threads too; the child uses nothing
     * else (its boot layer holds java.base only), so every way it takes must be there.
     */
    @Test
    void javaBaseOnlyJvmListsItsVirtualThreads(@TempDir Path tmp) throws Exception {
        assumeVirtualThreads();
        Path captures = Files.createDirectory(tmp.resolve("captures"));
        Path out = Files.createDirectory(tmp.resolve("out"));
        ChildJvm child = ChildJvm.run(List.of(), Map.of(), List.of("--limit-modules", "java.base"),
                Duration.ofSeconds(120), VirtualThreadDumpMain.class, out.toString(), captures.toString(), "3", "200");
        child.assertRanClean();
        assertEquals("java.base", ChildJvm.report(out).get("modules"), child.describe());
        assertChildCaptures(out, 3);
        Dumps.assertEmptyDirectory(captures);
    }

    /** Waits until every thread the test started is held, then captures once into dir. */
    private String captureOnceHeld(Path dir) throws InterruptedException {
        threads.awaitHeld();
        return NativeManager.nativeRequestStackDumpPath(dir.toString());
    }

    private static void assumeVirtualThreads() {
        Assumptions.assumeTrue(VirtualThreads.supported(),
                () -> "skipped: JDK " + Runtime.version().feature() + " has no virtual threads (JDK 21 on)");
    }

    /**
     * Every capture of the child lists each of its parked and sleeping virtual threads once, in its
     * method, and shows its running one under its carrier.
     */
    private static void assertChildCaptures(Path out, int count) throws Exception {
        List<Started> threads = new ArrayList<>();
        for (String line : Files.readAllLines(out.resolve("threads.txt"), StandardCharsets.UTF_8)) {
            String[] fields = line.split("\t");
            threads.add(new Started(fields[0], Long.parseLong(fields[1]), Hold.valueOf(fields[2])));
        }
        assertTrue(threads.stream().anyMatch(one -> one.name().equals(VirtualThreadDumpMain.RUNNING_NAME)));
        for (int i = 0; i < count; i++) {
            String dump = ChildJvm.saved(out, "answer-" + i + ".txt");
            assertPrintThenVirtualEntries(dump);
            for (Started one : threads) {
                if (one.hold() == Hold.RUNNING) {
                    assertEquals(1, Dumps.occurrences(dump, "   Carrying virtual thread #" + one.id() + "\n"), dump);
                    assertRunningOnceWithItsFrames(dump, one);
                } else {
                    assertListedOnce(dump, one);
                }
            }
        }
    }

    /**
     * The dump is the JVM's print, complete (up to its line counting JNI references, found once),
     * followed by virtual entries only, each in the print's shape: the header, the state line
     * where given, frame and lock lines (JDK frames as the print writes them), an empty line.
     * Answers the print's blocks.
     */
    private static List<String> assertPrintThenVirtualEntries(String dump) {
        Matcher jniRefs = JNI_REFS_LINE.matcher(dump);
        assertTrue(jniRefs.find(), () -> "no line counting JNI references in:\n" + dump);
        int printEnd = Math.min(jniRefs.end() + 1, dump.length());
        assertFalse(jniRefs.find(), () -> "two lines counting JNI references in:\n" + dump);
        String print = dump.substring(0, printEnd);
        Dumps.assertComplete(print);
        assertEquals(1, Dumps.occurrences(print, "Full thread dump"), dump);
        assertTrue(dump.endsWith("\n"), () -> "dump does not end a line:\n" + dump);

        String version = Object.class.getModule().getDescriptor().rawVersion().orElseThrow();
        // Entries are separated by empty lines, as the print's threads are.
        for (String separated : dump.substring(printEnd).split("\n\n")) {
            String block = separated.replaceFirst("^\n+", "");
            if (block.isEmpty()) {
                continue;
            }
            List<String> lines = block.lines().toList();
            // A name holding a line break spreads the header over lines: it ends at the last line
            // ending " #<id> virtual" (no frame or state line does).
            int header = lines.size() - 1;
            while (header >= 0 && !lines.get(header).matches(".*\" #\\d+ virtual")) {
                header--;
            }
            int headerLine = header;
            assertTrue(block.startsWith("\"") && headerLine >= 0,
                    () -> "not a virtual entry after the print:\n" + block + "\nin:\n" + dump);
            int first = headerLine + 1;
            assertTrue(first < lines.size() && STATE_LINE.matcher(lines.get(first)).matches(),
                    () -> "an entry without its state:\n" + block);
            for (String line : lines.subList(first + 1, lines.size())) {
                assertTrue(line.startsWith("\tat ") || line.startsWith("\t- parking to wait for  <0x"),
                        () -> "neither a frame nor a park blocker: \"" + line + "\" in:\n" + block);
                assertFalse(TO_STRING_FRAME.matcher(line).find(), () -> "a frame in toString's form: " + line);
                if (line.startsWith("\tat java.") || line.startsWith("\tat jdk.internal.")) {
                    assertTrue(line.contains("(java.base@" + version + "/"),
                            () -> "a JDK frame not in the print's form (java.base@" + version + "/...): " + line);
                }
            }
        }
        return List.of(print.split("\n\n"));
    }

    /**
     * The thread is listed exactly once, under the header {@code "<name>" #<id> virtual}, with its
     * state and the method it is held in among its frames. Answers the entry's lines after the
     * header.
     */
    private static List<String> assertListedOnce(String dump, Started one) {
        String header = "\"" + one.name() + "\" #" + one.id() + " virtual\n";
        assertEquals(1, Dumps.occurrences(dump, header), () -> "header " + header + " not once in:\n" + dump);
        assertEquals(1, Dumps.occurrences(dump, "\"" + one.name() + "\" #"),
                () -> one.name() + " listed more than once in:\n" + dump);
        int start = dump.indexOf(header) + header.length();
        int end = dump.indexOf("\n\n", start);
        assertTrue(end >= 0, () -> "entry of " + one.name() + " does not end with an empty line:\n" + dump);
        List<String> entry = dump.substring(start, end).lines().toList();
        assertTrue(entry.stream().anyMatch(line -> line.startsWith("\tat " + one.hold().method)),
                () -> "no frame " + one.hold().method + " for " + one.name() + ":\n" + String.join("\n", entry));
        assertEquals("   java.lang.Thread.State: " + one.hold().state, entry.get(0), one.name());
        return entry;
    }

    /**
     * A thread running on its carrier is once in the dump with its own method among its frames:
     * in the print's Mounted section where the print has one for it (JDK 24 on), and then not as
     * an entry; else as an entry after the print (the print shows only its Carrying line).
     */
    private static void assertRunningOnceWithItsFrames(String dump, Started one) {
        String mounted = "\n   Mounted virtual thread #" + one.id() + "\n";
        int shown = Dumps.occurrences(dump, mounted);
        assertTrue(shown <= 1, () -> "two Mounted sections for " + one.name() + ":\n" + dump);
        if (shown == 0) {
            assertListedOnce(dump, one);
            return;
        }
        assertEquals(0, Dumps.occurrences(dump, "\"" + one.name() + "\" #"), () -> "added again:\n" + dump);
        int start = dump.indexOf(mounted) + mounted.length();
        int end = dump.indexOf("\n\n", start);
        String section = dump.substring(start, end < 0 ? dump.length() : end);
        assertTrue(section.contains("\tat " + one.hold().method),
                () -> "no frame " + one.hold().method + " in the Mounted section of " + one.name() + ":\n" + section);
    }

    /** The print's block of the platform thread named {@code name}, as lines. */
    private static List<String> blockOf(List<String> printBlocks, String name) {
        for (String block : printBlocks) {
            String trimmed = block.stripLeading();
            if (trimmed.startsWith("\"" + name + "\" #")) {
                return trimmed.lines().toList();
            }
        }
        return fail("no thread " + name + " in the print");
    }

    /**
     * The frame lines of a platform thread's block that a virtual thread held the same way shares:
     * the test's own method and, for a sleeping one, Thread.sleep.
     */
    private static List<String> heldFrames(List<String> block, Hold hold) {
        List<String> frames = block.stream()
                .filter(line -> line.startsWith("\tat " + hold.method)
                        || (hold == Hold.SLEEPING && line.startsWith("\tat java.lang.Thread.sleep(")))
                .toList();
        assertEquals(hold == Hold.SLEEPING ? 2 : 1, frames.size(), () -> String.join("\n", block));
        return frames;
    }

    /** Runs VirtualThreadHeapMain with COUNT parked virtual threads under the heap limit XMX; its report. */
    static Map<String, String> runHeapChild(Path tmp, String name, String xmx, int count) throws Exception {
        Path out = Files.createDirectory(tmp.resolve(name));
        Path captures = Files.createDirectory(tmp.resolve(name + "-captures"));
        ChildJvm child = ChildJvm.run(List.of(), Map.of(), List.of(xmx), Duration.ofSeconds(180),
                VirtualThreadHeapMain.class, out.toString(), captures.toString(), Integer.toString(count));
        child.assertRanClean();
        return ChildJvm.report(out);
    }
}
