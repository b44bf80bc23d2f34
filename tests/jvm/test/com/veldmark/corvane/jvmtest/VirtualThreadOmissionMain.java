package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.CorvaneLibrary;
import com.veldmark.corvane.trace.NativeManager;
import java.io.File;
import java.io.FileOutputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.locks.LockSupport;

/**
 * Child JVM for VirtualThreadOmissionTest: one capture where the library cannot list every
 * virtual thread, or where its walk once broke JDK classes. {@value #DIRECT} parked virtual
 * threads are started directly ({@code omit-<i>}) before it, and in MODE {@code counting}
 * {@value #IN_EXECUTOR} more in a thread-per-task executor ({@code omit-exec-<i>}).
 *
 * <p>MODE {@code signal}: see {@link #signal}. MODE {@code counting}: started with -Djdk.trackAllThreads=false. MODE {@code threads}:
 * started under a limit of processes (threads) for its user: platform threads are started until
 * the JVM can start no more, then the capture is made. MODE {@code stack}: started under a
 * small or a very large {@code ulimit -s}; afterwards a stream, {@code Thread.getStackTrace} of a
 * virtual thread and the JDK's own dump ({@code ThreadMXBean.dumpAllThreads}) are tried and reported
 * as {@code ok} or the exception they threw ({@code streams}, {@code stacktrace}, {@code dump}).
 * No stream is used before the capture; the report is written through java.io.
 *
 * <p>Writes {@code OUT_DIR/answer.txt} and {@code OUT_DIR/report.txt}: {@code listed} (entries
 * of the virtual shape), {@code omission} (the line that says what is missing, or {@code none}),
 * the threads as {@code thread=<name>\t<id>} lines, and the mode's own keys.
 *
 * <p>usage: VirtualThreadOmissionMain OUT_DIR CAPTURE_DIR MODE
 */
public final class VirtualThreadOmissionMain {
    static final int DIRECT = 40;
    static final int IN_EXECUTOR = 10;
    static final String OMISSION_PREFIX = "Virtual threads not listed: ";

    private VirtualThreadOmissionMain() {
    }

    public static void main(String[] args) throws Exception {
        CorvaneLibrary.load();
        String captureDir = args[1];
        String mode = args[2];
        StringBuilder report = new StringBuilder();
        if (mode.equals("signal")) {
            signal(args[0], captureDir);
            return;
        }
        List<Object> held = new ArrayList<>();
        VirtualThreads virtual = new VirtualThreads();
        for (int i = 0; i < DIRECT; i++) {
            VirtualThreads.Started one = virtual.start("omit-" + i, VirtualThreads.Hold.PARKED);
            report.append("thread=").append(one.name()).append('\t').append(one.id()).append('\n');
        }
        ExecutorService executor = null;
        if (mode.equals("counting")) {
            ThreadFactory factory = VirtualThreads.namedVirtualFactory("omit-exec-");
            executor = (ExecutorService) Executors.class.getMethod("newThreadPerTaskExecutor", ThreadFactory.class)
                    .invoke(null, factory);
            for (int i = 0; i < IN_EXECUTOR; i++) {
                VirtualThreads.Started one = virtual.submit(executor, VirtualThreads.Hold.PARKED);
                report.append("thread=").append(one.name()).append('\t').append(one.id()).append('\n');
            }
        }
        virtual.awaitHeld();
        if (mode.equals("threads")) {
            int started = 0;
            try {
                while (started < 100_000) {
                    Thread thread = new Thread(LockSupport::park, "omit-platform-" + started);
                    thread.setDaemon(true);
                    thread.start();
                    held.add(thread);
                    started++;
                }
            } catch (OutOfMemoryError e) {
                report.append("limit=").append(e.getMessage() == null ? "" : e.getMessage().replace('\n', ' '))
                        .append('\n');
            }
            report.append("platform=").append(started).append('\n');
        }

        String answer = NativeManager.nativeRequestStackDumpPath(captureDir);

        int listed = answer == null ? 0 : answer.split(" virtual\n", -1).length - 1;
        report.append("listed=").append(listed).append('\n');
        String omission = "none";
        if (answer != null) {
            int at = answer.indexOf("\n" + OMISSION_PREFIX);
            if (at >= 0) {
                int end = answer.indexOf('\n', at + 1);
                omission = answer.substring(at + 1, end < 0 ? answer.length() : end);
                report.append("omission-last=").append(end == answer.length() - 1).append('\n');
            }
        }
        report.append("omission=").append(omission).append('\n');
        report.append("print=").append(answer != null && answer.contains("Full thread dump")).append('\n');
        if (mode.equals("stack")) {
            Thread one = virtual.threads().get(0);
            report.append("streams=").append(Attempts.attempt(() -> List.of(1, 2, 3).stream().map(i -> i + 1).toList()))
                    .append('\n');
            report.append("stacktrace=").append(Attempts.attempt(() -> {
                if (one.getStackTrace().length == 0) {
                    throw new IllegalStateException("no frames");
                }
            })).append('\n');
            report.append("dump=").append(Attempts.attempt(() -> java.lang.management.ManagementFactory.getThreadMXBean()
                    .dumpAllThreads(false, false))).append('\n');
        }
        write(new File(args[0], "answer.txt"), String.valueOf(answer));
        write(new File(args[0], "report.txt"), report.toString());
        System.exit(0);  // the parked and held threads are left as they are
    }

    /**
     * MODE {@code signal}: threads the JVM counts as started (attached ones included) over three
     * captures before any virtual thread was made ({@code started-before}), then over one after
     * one was ({@code started-after}, the walk's own thread), and that capture's {@code listed}.
     */
    private static void signal(String outDir, String captureDir) throws Exception {
        java.lang.management.ThreadMXBean threads = java.lang.management.ManagementFactory.getThreadMXBean();
        StringBuilder report = new StringBuilder();
        String answer = NativeManager.nativeRequestStackDumpPath(captureDir);  // the library's first
        long before = threads.getTotalStartedThreadCount();
        for (int i = 0; i < 3; i++) {
            answer = NativeManager.nativeRequestStackDumpPath(captureDir);
        }
        report.append("started-before=").append(threads.getTotalStartedThreadCount() - before).append('\n');
        report.append("print=").append(answer.contains("Full thread dump")).append('\n');
        VirtualThreads virtual = new VirtualThreads();
        virtual.start("signal-vt", VirtualThreads.Hold.PARKED);
        virtual.awaitHeld();
        before = threads.getTotalStartedThreadCount();
        answer = NativeManager.nativeRequestStackDumpPath(captureDir);
        report.append("started-after=").append(threads.getTotalStartedThreadCount() - before).append('\n');
        report.append("listed=").append(answer.split(" virtual\n", -1).length - 1).append('\n');
        write(new File(outDir, "report.txt"), report.toString());
        System.exit(0);
    }

    private static void write(File file, String text) throws Exception {
        try (FileOutputStream out = new FileOutputStream(file)) {
            out.write(text.getBytes(StandardCharsets.UTF_8));
        }
    }
}
