package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The process's first capture made at an edge (FirstCaptureAtTheEdgeMain): with exactly two
 * descriptors free, or by the deepest frame of a thread whose stack has run out. Whatever Java
 * code a capture runs could be the first in the process to initialise a JDK class; at such an
 * edge that initialisation fails and the class stays unusable for good (the JVM's own file dump,
 * run on the caller's thread, did this to the file-system classes: Files.exists and the platform
 * MBean server threw NoClassDefFoundError from then on). Afterwards the application's Files and
 * ManagementFactory calls work, and the capture answered a whole dump (with its virtual threads
 * on JDK 21 and later).
 */
class FirstCaptureAtTheEdgeTest {
    /** A descriptor limit low enough to use up quickly, high enough for the JVM to start. */
    private static final int DESCRIPTOR_LIMIT = 256;

    /**
     * Descriptors: 0 to 3 free (with fewer than its capture file needs, one or two by the system,
     * the capture answers its failure text). Stack: the first capture 0, 5 and 20 frames above the deepest frame the
     * stack allows (how deep a frame is varies with the JIT, so one distance alone does not hit
     * the edge every time: the JVM's file dump broke the file-system classes in 2 of 3 runs at 0).
     * Bare stack: the same in a JVM that has made no virtual thread (the capture asks the JVM at
     * the edge whether it ever made one).
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"descriptors:0", "descriptors:1", "descriptors:2", "descriptors:3", "stack:0", "stack:5",
        "stack:20", "bare-stack:0", "bare-stack:5"})
    void firstCaptureAtTheEdgeLeavesEveryJdkClassUsable(String edge, @TempDir Path tmp) throws Exception {
        List<String> prefix = List.of();
        boolean descriptors = edge.startsWith("descriptors:");
        if (descriptors) {
            Assumptions.assumeTrue(ChildJvm.exec(List.of("prlimit", "--version")).ok(), "no prlimit");
            prefix = List.of("prlimit", "--nofile=" + DESCRIPTOR_LIMIT);
        }
        Path out = Files.createDirectory(tmp.resolve("out"));
        Path captures = Files.createDirectory(tmp.resolve("captures"));
        ChildJvm child = ChildJvm.run(prefix, Map.of(), List.of(), Duration.ofSeconds(120),
                FirstCaptureAtTheEdgeMain.class, out.toString(), captures.toString(), edge);
        child.assertRanClean();
        Map<String, String> report = ChildJvm.report(out);
        assertEquals("ok", report.get("files"), report::toString);
        assertEquals("ok", report.get("tempfile"), report::toString);
        assertEquals("ok", report.get("mbeanserver"), report::toString);
        // With fewer descriptors than the capture file needs, the capture answers its failure text.
        boolean mayFail = descriptors && Integer.parseInt(edge.substring(edge.indexOf(':') + 1)) < 2;
        if (!mayFail || report.get("dump").equals("true")) {
            assertEquals("true", report.get("dump"), () -> report + "\n" + child.describe());
            int virtual = VirtualThreads.supported() && !edge.startsWith("bare-stack:")
                    ? FirstCaptureAtTheEdgeMain.VIRTUAL : 0;
            assertEquals(Integer.toString(virtual), report.get("listed"), report::toString);
        }
        Dumps.assertEmptyDirectory(captures);
    }
}
