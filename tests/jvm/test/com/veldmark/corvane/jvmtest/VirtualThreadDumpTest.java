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
 * Virtual threads in the captured dump. The JVM's print leaves them out; on JDK 21 and later the
 * capture adds one entry for each, after the print, in the print's own shape:
 * {@code "<name>" #<id> virtual}, the state line where the JVM gives one, one {@code \tat} line per
 * frame, and an empty line. On JDK 17 the capture is the print alone, as it always was.
 */
class VirtualThreadDumpTest {
    private static final Pattern VIRTUAL_HEADER = Pattern.compile("(?m)^\".*\" #\\d+ virtual$");
    private static final Pattern JNI_REFS_LINE = Pattern.compile("(?m)^JNI global refs: \\d+, weak refs: \\d+$");
    private static final Pattern STATE_LINE = Pattern.compile("   java\\.lang\\.Thread\\.State: [A-Z_]+");
    /** A JDK frame in the file dump's form ("java.base/java.lang.Thread.sleep(Thread.java:540)"). */
    private static final Pattern FILE_DUMP_FRAME = Pattern.compile("^\tat [a-z]+\\.[a-z.]+/");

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

    /** A virtual thread running on its carrier (spinning in a loop of the test's own) is listed too. */
    @Test
    void runningVirtualThreadIsListed(@TempDir Path dir) throws Exception {
        assumeVirtualThreads();
        Started running = threads.start("corvane-vt-running", Hold.RUNNING);
        Started parked = threads.start("corvane-vt-parked", Hold.PARKED);
        String dump = captureOnceHeld(dir);
        assertPrintThenVirtualEntries(dump);
        assertListedOnce(dump, running);
        assertListedOnce(dump, parked);
    }

    static Stream<Arguments> awkwardNames() {
        return Stream.of(
                Arguments.of("double quotes", "say \"hi\" to me"),
                Arguments.of("a newline", "first line\nsecond line"),
                Arguments.of("a character above U+FFFF", "emoji-\uD83D\uDE00-end"),
                Arguments.of("a backslash, a tab and a carriage return", "back\\slash\ttab\rreturn"),
                Arguments.of("characters of the BMP beyond ASCII", "düşün-目录-\u2028"),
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
     * A name the JVM's file dump cannot write (JDK 25.0.3's JSON writer fails on a control
     * character other than \b \f \n \r \t, and leaves its file cut short): the capture still
     * answers the print whole, and whatever it adds is in the virtual entries' shape.
     */
    @Test
    void nameTheFileDumpFailsOnStillAnswersThePrint(@TempDir Path dir) throws Exception {
        assumeVirtualThreads();
        threads.startPlatform("corvane-platform-parked", Hold.PARKED);
        threads.start("control-\u0001-char", Hold.PARKED);
        threads.start("nul-\u0000-char", Hold.PARKED);
        String dump = captureOnceHeld(dir);
        assertEquals(1, Dumps.occurrences(dump, "\"corvane-platform-parked\" #"), dump);
        assertPrintThenVirtualEntries(dump);
        Dumps.assertEmptyDirectory(dir);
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
        ChildJvm child = runChild(List.of("--limit-modules", "java.base"), out, captures, 3, 200);
        assertEquals("java.base", ChildJvm.report(out).get("modules"), child.describe());
        assertChildCaptures(out, 3);
        Dumps.assertEmptyDirectory(captures);
    }

    /**
     * Links planted in the capture directory, named as generated names are, to a victim file and
     * to a file not yet there: captures with virtual threads present (the file dump is written
     * into the capture file) never write through them, leave them in place and leave no file.
     */
    @Test
    void plantedLinksAreNeverWrittenThrough(@TempDir Path tmp) throws Exception {
        assumeVirtualThreads();
        Path captures = Files.createDirectory(tmp.resolve("captures"));
        Path out = Files.createDirectory(tmp.resolve("out"));
        PlantedLinks links = PlantedLinks.plant(tmp, captures, "fileAbC123", "fileXyZ789", "file000000", "fileZZZZZZ");

        runChild(List.of(), out, captures, 20, 20);
        assertChildCaptures(out, 20);
        links.assertNeverWrittenThrough();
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

    private static ChildJvm runChild(List<String> jvmOptions, Path out, Path captures, int count, int parked)
            throws Exception {
        ChildJvm child = ChildJvm.run(List.of(), Map.of(), jvmOptions, Duration.ofSeconds(120),
                VirtualThreadDumpMain.class, out.toString(), captures.toString(), Integer.toString(count),
                Integer.toString(parked));
        child.assertRanClean();
        return child;
    }

    /** Every capture of the child lists each of its virtual threads once, in its method. */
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
                assertListedOnce(dump, one);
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
        assertFalse(print.contains(" virtual\n"), () -> "a virtual header inside the print:\n" + dump);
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
            if (first < lines.size() && STATE_LINE.matcher(lines.get(first)).matches()) {
                first++;
            }
            int firstFrame = first;
            assertTrue(firstFrame < lines.size() && lines.get(firstFrame).startsWith("\tat "),
                    () -> "an entry without frames:\n" + block);
            for (String line : lines.subList(firstFrame, lines.size())) {
                assertTrue(line.startsWith("\tat ") || line.startsWith("\t- "),
                        () -> "neither a frame nor a lock line: \"" + line + "\" in:\n" + block);
                assertFalse(FILE_DUMP_FRAME.matcher(line).find(), () -> "a frame in the file dump's form: " + line);
                if (line.startsWith("\tat java.") || line.startsWith("\tat jdk.internal.")) {
                    assertTrue(line.contains("(java.base@" + version + "/"),
                            () -> "a JDK frame not in the print's form (java.base@" + version + "/...): " + line);
                }
            }
        }
        return List.of(print.split("\n\n"));
    }

    /**
     * The thread is listed exactly once, under the header {@code "<name>" #<id> virtual}, with the
     * method it is held in among its frames and, where the JVM gives a state (JDK 25's file dump
     * does), its state. Answers the entry's lines after the header.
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
        boolean stateGiven = !entry.isEmpty() && STATE_LINE.matcher(entry.get(0)).matches();
        if (Runtime.version().feature() >= 25) {
            assertTrue(stateGiven, () -> "no state line for " + one.name() + ":\n" + String.join("\n", entry));
        }
        if (stateGiven) {
            assertEquals("   java.lang.Thread.State: " + one.hold().state, entry.get(0), one.name());
        }
        return entry;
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
}
