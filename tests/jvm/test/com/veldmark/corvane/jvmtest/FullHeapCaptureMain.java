package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.trace.NativeManager;

/**
 * Child JVM for FullHeapCaptureTest: captures while the program holds every byte of the Java
 * heap, counting the answers that are strings, the captures that threw OutOfMemoryError and the
 * bare nulls; then lets the heap go and captures again. The counts go to
 * {@code OUT_DIR/report.txt}, the last answer to {@code OUT_DIR/capture-after.txt}. Run with a
 * small heap (-Xmx).
 *
 * <p>usage: FullHeapCaptureMain OUT_DIR
 */
public final class FullHeapCaptureMain {
    static final String PARKED_NAME = "corvane-parked-full-heap";
    static final int CAPTURES = 5;

    private FullHeapCaptureMain() {
    }

    public static void main(String[] args) throws Exception {
        ChildMain child = ChildMain.start(args[0]);
        String captures = child.captures().toString();
        ParkedThread parked = ParkedThread.start(PARKED_NAME, 5);
        String warm = NativeManager.nativeRequestStackDumpPath(captures);  // every class the capture needs
        int strings = 0;
        int errors = 0;
        int nulls = 0;
        Object[] hog = fillHeap();
        for (int i = 0; i < CAPTURES; i++) {
            try {
                if (NativeManager.nativeRequestStackDumpPath(captures) == null) {
                    nulls++;
                } else {
                    strings++;
                }
            } catch (OutOfMemoryError e) {
                errors++;
            }
        }
        hog[0] = null;  // the heap is held until here
        hog = null;
        System.gc();
        String after = NativeManager.nativeRequestStackDumpPath(captures);
        child.report("warm-length", warm.length());
        child.report("strings", strings);
        child.report("errors", errors);
        child.report("nulls", nulls);
        child.save("capture-after.txt", after);
        child.writeReport();
        parked.close();
    }

    /** Allocates until not even the smallest array fits; answers what holds it all. */
    private static Object[] fillHeap() {
        Object[] hog = new Object[1 << 16];
        int next = 0;
        for (int size = 1 << 20; size > 0 && next < hog.length; ) {
            try {
                hog[next] = new byte[size];
                next++;
            } catch (OutOfMemoryError e) {
                size /= 2;
            }
        }
        return hog;
    }
}
