package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * With the program holding all of the heap, a capture that can make no string at all (not the
 * dump, not its failure text) leaves the JVM's OutOfMemoryError to its caller, as a JNI native
 * does, and never answers a bare null; once memory is back, the next capture answers the whole
 * dump.
 */
class FullHeapCaptureTest {
    @Test
    void fullHeapThrowsTheJvmsErrorAndTheNextCaptureWorks(@TempDir Path out) throws Exception {
        ChildJvm child = ChildJvm.run(List.of("-Xmx32m", "-XX:+UseSerialGC"), FullHeapCaptureMain.class, out.toString());
        child.assertRanClean();
        Map<String, String> report = ChildJvm.report(out);
        assertEquals("0", report.get("nulls"), () -> "a capture answered null with nothing pending: " + report);
        assertTrue(Integer.parseInt(report.get("errors")) > 0,
                () -> "no capture met a heap too full for any answer (the test's heap was not full): " + report);
        String after = ChildJvm.saved(out, "capture-after.txt");
        Dumps.assertShowsParked(after, FullHeapCaptureMain.PARKED_NAME);
        assertTrue(after.contains("\"main\""), () -> "no main thread in:\n" + after);
        Dumps.assertComplete(after);
        Dumps.assertEmptyDirectory(out.resolve("captures"));
    }
}
