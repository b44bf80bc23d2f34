package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.regex.Pattern;
import java.util.stream.Stream;

/** Checks on the text of a captured thread dump and on the capture directory. */
final class Dumps {
    static final String OPEN_FAILED =
            "Trace Error: Stack trace sent to the console; output could not be captured. Capture file open failed";
    static final String TEMP_PATH_UNDEFINED = "Trace Error: Temp Path Undefined";

    private static final Pattern JNI_REFS_LINE = Pattern.compile("JNI global refs: \\d+, weak refs: \\d+");

    private Dumps() {
    }

    /** The JNI global references the dump's last line counts ("JNI global refs: N, ..."), or -1. */
    static long globalRefs(String dump) {
        java.util.regex.Matcher m = JNI_REFS_LINE.matcher(dump == null ? "" : dump);
        long count = -1;
        while (m.find()) {
            String line = m.group();
            count = Long.parseLong(line.substring("JNI global refs: ".length(), line.indexOf(',')));
        }
        return count;
    }

    /** One whole dump that shows the parked thread by name and by the method it is parked in. */
    static void assertShowsParked(String dump, String parkedName) {
        assertEquals(1, occurrences(dump, "Full thread dump"), () -> "one dump header expected:\n" + dump);
        assertTrue(dump.contains("\"" + parkedName + "\""), () -> "no thread " + parkedName + " in:\n" + dump);
        assertTrue(dump.contains(ParkedThread.METHOD), () -> "no frame " + ParkedThread.METHOD + " in:\n" + dump);
    }

    /**
     * The dump runs to its end: the diagnostic command's thread print, which every capture of a
     * JVM with the management interface answers (also one started with java.base alone), ends with
     * the line counting JNI references.
     */
    static void assertComplete(String dump) {
        String text = dump.strip();
        String last = text.substring(Math.max(text.lastIndexOf('\n'), text.lastIndexOf('\r')) + 1);
        assertTrue(JNI_REFS_LINE.matcher(last).matches(), () -> "last line " + last + " of:\n" + dump);
        assertTrue(dump.endsWith("\n"), () -> "dump does not end a line:\n" + dump);
    }

    /**
     * The child's stdout is the line "before", one whole dump that shows the parked thread (the
     * stacks of a failed capture), and the line "after"; answers that dump.
     */
    static String assertDumpBetweenBeforeAndAfter(ChildJvm child, String parkedName) {
        String stdout = child.stdout;
        assertTrue(stdout.startsWith("before\n") && stdout.endsWith("\nafter\n"), child.describe());
        String console = stdout.substring("before\n".length(), stdout.length() - "after\n".length());
        assertShowsParked(console, parkedName);
        assertComplete(console);
        return console;
    }

    static void assertEmptyDirectory(Path dir) throws IOException {
        try (Stream<Path> entries = Files.list(dir)) {
            List<Path> left = entries.toList();
            if (!left.isEmpty()) {
                fail("capture left files behind in " + dir + ": " + left);
            }
        }
    }

    static int occurrences(String text, String part) {
        int count = 0;
        for (int at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + part.length())) {
            count++;
        }
        return count;
    }
}
