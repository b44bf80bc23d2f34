package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.trace.NativeManager;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.locks.LockSupport;
import java.util.regex.Pattern;

/**
 * Child JVM for VirtualThreadDumpTest: COUNT parked virtual threads, each {@value #DEPTH} frames
 * deep, and one capture. Reports {@code heap} (the Java heap in use once the threads are parked,
 * after collections: what the application itself holds), {@code answer} (the capture's length in
 * characters, one byte each in the heap: its text is Latin-1), {@code listed} (its entries of the
 * virtual shape), {@code print} (whether it holds the JVM's print) and {@code omission} (the line
 * saying which virtual threads are not listed, or {@code none}). Uses java.base only.
 *
 * <p>usage: VirtualThreadHeapMain OUT_DIR CAPTURE_DIR COUNT
 */
public final class VirtualThreadHeapMain {
    static final int DEPTH = 20;
    private static final Pattern VIRTUAL_HEADER = Pattern.compile("(?m)^\"heap-\\d+\" #\\d+ virtual$");

    private VirtualThreadHeapMain() {
    }

    public static void main(String[] args) throws Exception {
        ChildMain child = ChildMain.start(args[0]);
        int count = Integer.parseInt(args[2]);
        ExecutorService executor = (ExecutorService) Executors.class
                .getMethod("newThreadPerTaskExecutor", java.util.concurrent.ThreadFactory.class)
                .invoke(null, VirtualThreads.namedVirtualFactory("heap-"));
        CountDownLatch parked = new CountDownLatch(count);
        for (int i = 0; i < count; i++) {
            executor.execute(() -> descend(DEPTH, parked));
        }
        parked.await();
        Thread.sleep(500);
        Runtime runtime = Runtime.getRuntime();
        for (int i = 0; i < 3; i++) {
            System.gc();
        }
        child.report("heap", runtime.totalMemory() - runtime.freeMemory());
        String answer = NativeManager.nativeRequestStackDumpPath(args[1]);
        child.report("answer", answer.length());
        child.report("listed", VIRTUAL_HEADER.matcher(answer).results().count());
        child.report("print", answer.startsWith("20") || answer.contains("Full thread dump"));
        int omission = answer.indexOf("\n" + VirtualThreadOmissionMain.OMISSION_PREFIX);
        child.report("omission", omission < 0 ? "none"
                : answer.substring(omission + 1, answer.indexOf('\n', omission + 1)));
        answer = null;
        child.writeReport();
        System.exit(0);  // the parked threads are left as they are
    }

    private static void descend(int depth, CountDownLatch parked) {
        if (depth > 0) {
            descend(depth - 1, parked);
            return;
        }
        parked.countDown();
        while (true) {
            LockSupport.park();
        }
    }
}
