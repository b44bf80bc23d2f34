package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.trace.NativeManager;
import java.nio.file.Path;

/**
 * Child JVM for CaptureKilledTest: parks PLATFORM platform threads and, where the JVM has them,
 * VIRTUAL virtual threads, then captures into {@code OUT_DIR/captures} in a loop until it is
 * killed, printing "captured N" on stdout after each capture (the first tells the parent that the
 * loop runs).
 *
 * <p>usage: CaptureLoopMain OUT_DIR PLATFORM VIRTUAL
 */
public final class CaptureLoopMain {
    static final String PARKED_NAME = "corvane-parked-loop";

    private CaptureLoopMain() {
    }

    public static void main(String[] args) throws Exception {
        ChildMain child = ChildMain.start(args[0]);
        Path captures = child.captures();
        ParkedThread.Group parked = ParkedThread.startGroup(PARKED_NAME, Integer.parseInt(args[1]), 20);
        VirtualThreads virtual = new VirtualThreads();
        if (VirtualThreads.supported()) {
            for (int i = 0; i < Integer.parseInt(args[2]); i++) {
                virtual.start("corvane-virtual-loop-" + i, VirtualThreads.Hold.PARKED);
            }
            virtual.awaitHeld();
        }
        for (long n = 1; ; n++) {
            String dump = NativeManager.nativeRequestStackDumpPath(captures.toString());
            System.out.println((dump.contains(PARKED_NAME) ? "captured " : "failed ") + n);
            System.out.flush();
        }
    }
}
