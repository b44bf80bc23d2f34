package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.veldmark.corvane.CorvaneLibrary;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * A JVM whose release no row of the management interface knows still gets its thread print from
 * memory: a copy of the library to which every release is unknown (and that is offered no
 * JVM_DumpAllStacks) takes it from the JDK's own executor, builds no MBean server, and leaves the
 * JDK's management library as it found it (not loaded, in a plain program).
 */
class UnknownReleaseTest {
    static final String ROWS_HIDDEN_PROPERTY = "corvane.rows.hidden.library";
    private static final String BUILDER = "-Djavax.management.builder.initial=" + RecordingMBeanServerBuilder.class.getName();

    @Test
    void printComesFromTheJdksOwnExecutorWithoutAnMBeanServer(@TempDir Path out) throws Exception {
        ChildJvm child = ChildJvm.run(List.of(BUILDER, "-D" + CorvaneLibrary.PATH_PROPERTY + "=" + library(ROWS_HIDDEN_PROPERTY)),
                UnknownReleaseMain.class, out.toString());
        child.assertRanClean();
        assertFalse(child.stderr.contains(RecordingMBeanServerBuilder.BUILT_MARKER),
                () -> "the capture built an MBean server\n" + child.describe());
        for (String name : List.of("capture-0.txt", "capture-1.txt")) {
            String dump = ChildJvm.saved(out, name);
            Dumps.assertShowsParked(dump, UnknownReleaseMain.PARKED_NAME);
            assertTrue(dump.contains("\"main\""), () -> "no main thread in:\n" + dump);
            Dumps.assertComplete(dump);
        }
        Map<String, String> report = ChildJvm.report(out);
        assertEquals("false", report.get("library-mapped-before"), "the program had loaded the JDK's library itself");
        assertEquals("false", report.get("library-mapped-after"), "the capture left the JDK's library loaded");
        System.out.println("through the JDK's own executor: first capture " + report.get("first-capture-us")
                + " us, then " + report.get("mean-capture-us") + " us a capture");
        Dumps.assertEmptyDirectory(out.resolve("captures"));
    }

    /** The observable above sees an MBean server where one is built: the MBean way's copy builds one. */
    @Test
    void mbeanWayIsSeenBuildingItsServer(@TempDir Path out) throws Exception {
        ChildJvm child = ChildJvm.run(List.of(BUILDER, "-D" + CorvaneLibrary.PATH_PROPERTY + "=" + library(CaptureKeepsNothingTest.MBEAN_LIBRARY_PROPERTY)),
                UnknownReleaseMain.class, out.toString());
        child.assertRanClean();
        assertTrue(child.stderr.contains(RecordingMBeanServerBuilder.BUILT_MARKER),
                () -> "no MBean server seen on the MBean way\n" + child.describe());
        Map<String, String> report = ChildJvm.report(out);
        System.out.println("through the DiagnosticCommand MBean: first capture " + report.get("first-capture-us")
                + " us, then " + report.get("mean-capture-us") + " us a capture");
    }

    private static String library(String property) {
        String library = System.getProperty(property);
        Assumptions.assumeTrue(library != null, "skipped: no " + property + " given");
        return library;
    }
}
