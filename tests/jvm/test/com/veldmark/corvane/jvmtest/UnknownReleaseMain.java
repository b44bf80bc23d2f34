package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.trace.NativeManager;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Child JVM for UnknownReleaseTest: two captures by a library to which this JVM's release is
 * unknown, with whether the JDK's management library is mapped into the process before and after
 * the first, the first capture's time and the mean time of a further run of captures. The answers go to
 * {@code OUT_DIR/capture-0.txt} and {@code capture-1.txt}; the rest to {@code OUT_DIR/report.txt}.
 *
 * <p>usage: UnknownReleaseMain OUT_DIR
 */
public final class UnknownReleaseMain {
    static final String PARKED_NAME = "corvane-parked-unknown-release";
    static final int TIMED_CAPTURES = 50;

    private UnknownReleaseMain() {
    }

    public static void main(String[] args) throws Exception {
        ChildMain child = ChildMain.start(args[0]);
        String captures = child.captures().toString();
        ParkedThread parked = ParkedThread.start(PARKED_NAME, 5);
        child.report("library-mapped-before", managementLibraryMapped());
        long firstStarted = System.nanoTime();
        String first = NativeManager.nativeRequestStackDumpPath(captures);
        child.report("first-capture-us", (System.nanoTime() - firstStarted) / 1000);
        child.report("library-mapped-after", managementLibraryMapped());
        String second = NativeManager.nativeRequestStackDumpPath(captures);
        long started = System.nanoTime();
        for (int i = 0; i < TIMED_CAPTURES; i++) {
            NativeManager.nativeRequestStackDumpPath(captures);
        }
        child.report("mean-capture-us", (System.nanoTime() - started) / 1000 / TIMED_CAPTURES);
        child.save("capture-0.txt", first);
        child.save("capture-1.txt", second);
        child.writeReport();
        parked.close();
    }

    /** Whether the JDK's management library (libmanagement_ext) is mapped into this process. */
    private static boolean managementLibraryMapped() throws IOException {
        return Files.readString(Path.of("/proc/self/maps")).contains("libmanagement_ext");
    }
}
