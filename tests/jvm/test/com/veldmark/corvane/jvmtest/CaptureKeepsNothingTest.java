package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import com.veldmark.corvane.CorvaneLibrary;
import org.junit.jupiter.api.Assumptions;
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
        assertReloadsCleanly(out, List.of(), "descriptors-before");
    }

    /**
     * The same with the DiagnosticCommand MBean's way (a copy of the library that finds no
     * management interface): each loader's library captures through the platform MBean server,
     * holds no reference of its own past the call (the JVM's count of JNI global references stays
     * as at the first load), and is unloaded with its loader. The platform
     * MBean server the first capture makes is the JDK's, kept by the JDK (on JDK 17 with a
     * socket): nothing more is held after the last unload than after the first.
     */
    @Test
    void reloadedLibraryOnTheMBeanWayLeavesNothing(@TempDir Path out) throws Exception {
        String library = System.getProperty(MBEAN_LIBRARY_PROPERTY);
        Assumptions.assumeTrue(library != null, "skipped: no " + MBEAN_LIBRARY_PROPERTY + " given");
        assertReloadsCleanly(out, List.of("-D" + CorvaneLibrary.PATH_PROPERTY + "=" + library),
                "descriptors-after-first");
    }

    static final String MBEAN_LIBRARY_PROPERTY = "corvane.mbean.library";

    /** Runs ReloadMain; the descriptors after the last unload must be those of the report's baseline. */
    private static void assertReloadsCleanly(Path out, List<String> jvmOptions, String baseline) throws Exception {
        ChildJvm child = ChildJvm.run(jvmOptions, ReloadMain.class, out.toString());
        child.assertRanClean();
        Map<String, String> report = ChildJvm.report(out);
        for (int i = 0; i < ReloadMain.LOADERS; i++) {
            assertEquals("dump", report.get("capture-" + i), "capture of loader " + i);
            assertEquals("true", report.get("collected-" + i), "loader " + i + " collected");
            // The print's own count of JNI global references: a library that kept any per load
            // would raise it with every reload.
            assertEquals(report.get("global-refs-0"), report.get("global-refs-" + i), "JNI global refs at load " + i);
        }
        assertEquals(report.get(baseline), report.get("descriptors-after"),
                () -> "descriptors left open after " + ReloadMain.LOADERS + " loads and unloads: " + report);
        Dumps.assertEmptyDirectory(out.resolve("captures"));
    }
}
