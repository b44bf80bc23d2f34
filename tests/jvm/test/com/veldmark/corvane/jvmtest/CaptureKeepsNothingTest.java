package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * A capture keeps nothing for the life of the process: the first one opens no descriptor and
 * builds no MBean server (FirstCaptureMain), and a library loaded and unloaded six times leaves
 * the process's descriptors as they were (ReloadMain).
 */
class CaptureKeepsNothingTest {
    @Test
    void firstCaptureAddsNoDescriptorAndBuildsNoMBeanServer(@TempDir Path out) throws Exception {
        ChildJvm child = ChildJvm.run(
                List.of("-Djavax.management.builder.initial=" + RecordingMBeanServerBuilder.class.getName()),
                FirstCaptureMain.class, out.toString());
        child.assertRanClean();
        assertFalse(child.stderr.contains(RecordingMBeanServerBuilder.BUILT_MARKER),
                () -> "the capture built an MBean server\n" + child.describe());
        Map<String, String> report = ChildJvm.report(out);
        assertEquals(report.get("descriptors-before"), report.get("descriptors-after"),
                () -> "descriptors the first capture left open: " + report);
        String dump = ChildJvm.saved(out, "capture-0.txt");
        Dumps.assertShowsParked(dump, FirstCaptureMain.PARKED_NAME);
        assertTrue(dump.contains("\"main\""), () -> "no main thread in:\n" + dump);
        Dumps.assertComplete(dump);
        Dumps.assertEmptyDirectory(out.resolve("captures"));
    }

    @Test
    void reloadedLibraryLeavesNoDescriptor(@TempDir Path out) throws Exception {
        ChildJvm child = ChildJvm.run(ReloadMain.class, out.toString());
        child.assertRanClean();
        Map<String, String> report = ChildJvm.report(out);
        for (int i = 0; i < ReloadMain.LOADERS; i++) {
            assertEquals("dump", report.get("capture-" + i), "capture of loader " + i);
            assertEquals("true", report.get("collected-" + i), "loader " + i + " collected");
        }
        assertEquals(report.get("descriptors-before"), report.get("descriptors-after"),
                () -> "descriptors left open after " + ReloadMain.LOADERS + " loads and unloads: " + report);
        Dumps.assertEmptyDirectory(out.resolve("captures"));
    }
}
