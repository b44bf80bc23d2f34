package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.trace.NativeManager;
import java.lang.reflect.Method;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.locks.LockSupport;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Child JVM for VirtualThreadLoadTest: the load under which JDK 25's own thread dumper crashes
 * the JVM, with thread dumps taken back to back for SECONDS seconds. The load: {@value #PARKERS}
 * virtual threads that park for 100 us in a loop (as servers whose threads wait on I/O do),
 * {@value #HELD} virtual threads parked for good (named {@code held-N}), and virtual threads
 * started and ending fast (about 10,000 a second). MODE {@code capture}: the library's captures;
 * each must list every held thread exactly once. MODE {@code filedump}: the JVM's own file dump
 * of every thread ("Thread.dump_to_file", through the DiagnosticCommand MBean), the control.
 * Reports {@code captures}, {@code held}, {@code bad} (captures that did not list each held
 * thread once; the first is saved as {@code OUT_DIR/bad-capture.txt}) and {@code started} (the
 * fast-ending threads started) in {@code OUT_DIR/report.txt}. Uses java.base only in mode capture.
 *
 * <p>usage: VirtualThreadLoadMain OUT_DIR CAPTURE_DIR SECONDS MODE
 */
public final class VirtualThreadLoadMain {
    static final int PARKERS = 50;
    static final int HELD = 1_000;
    private static final Pattern HELD_HEADER = Pattern.compile("(?m)^\"held-(\\d+)\" #(\\d+) virtual$");

    private VirtualThreadLoadMain() {
    }

    public static void main(String[] args) throws Exception {
        ChildMain child = ChildMain.start(args[0]);
        String captureDir = args[1];
        long seconds = Long.parseLong(args[2]);
        String mode = args[3];

        AtomicBoolean stop = new AtomicBoolean();
        Method ofVirtualStart = Class.forName("java.lang.Thread$Builder").getMethod("start", Runnable.class);
        Object virtualBuilder = Thread.class.getMethod("ofVirtual").invoke(null);
        List<Thread> threads = new ArrayList<>();
        for (int i = 0; i < PARKERS; i++) {
            threads.add((Thread) ofVirtualStart.invoke(virtualBuilder, (Runnable) () -> {
                while (!stop.get()) {
                    LockSupport.parkNanos(100_000);
                }
            }));
        }
        Map<Long, String> held = new HashMap<>();
        try (VirtualThreads parked = new VirtualThreads()) {
            for (int i = 0; i < HELD; i++) {
                VirtualThreads.Started one = parked.start("held-" + i, VirtualThreads.Hold.PARKED);
                held.put(one.id(), one.name());
            }
            parked.awaitHeld();
            AtomicLong started = new AtomicLong();
            Thread starter = new Thread(() -> {
                Runnable nothing = () -> { };
                while (!stop.get()) {
                    try {
                        for (int i = 0; i < 100; i++) {
                            ofVirtualStart.invoke(virtualBuilder, nothing);
                        }
                    } catch (ReflectiveOperationException e) {
                        throw new IllegalStateException(e);
                    }
                    started.addAndGet(100);
                    LockSupport.parkNanos(10_000_000);
                }
            }, "fast-ending-starter");
            starter.setDaemon(true);
            starter.start();

            Path file = mode.equals("filedump") ? Files.createTempFile(child.out, "file-dump", ".json") : null;
            long end = System.nanoTime() + seconds * 1_000_000_000L;
            int captures = 0;
            int bad = 0;
            while (System.nanoTime() < end) {
                if (file != null) {
                    FileDump.write(file);
                } else {
                    String dump = NativeManager.nativeRequestStackDumpPath(captureDir);
                    if (!eachHeldOnce(dump, held)) {
                        if (bad++ == 0) {
                            child.save("bad-capture.txt", dump);
                        }
                    }
                }
                captures++;
            }
            stop.set(true);
            starter.join();
            for (Thread thread : threads) {
                thread.join();
            }
            child.report("captures", captures);
            child.report("held", held.size());
            child.report("bad", bad);
            child.report("started", started.get());
        }
        child.writeReport();
    }

    /** Every held thread's header, {@code "held-N" #<its id> virtual}, appears exactly once. */
    static boolean eachHeldOnce(String dump, Map<Long, String> held) {
        Map<Long, Integer> seen = new HashMap<>();
        Matcher m = HELD_HEADER.matcher(dump);
        while (m.find()) {
            long id = Long.parseLong(m.group(2));
            if (!("held-" + m.group(1)).equals(held.get(id))) {
                return false;
            }
            seen.merge(id, 1, Integer::sum);
        }
        return seen.size() == held.size() && seen.values().stream().allMatch(n -> n == 1);
    }

    /** The JVM's own file dump of every thread, in a class of its own (it needs java.management). */
    private static final class FileDump {
        private FileDump() {
        }

        static void write(Path file) throws Exception {
            java.lang.management.ManagementFactory.getPlatformMBeanServer().invoke(
                    new javax.management.ObjectName("com.sun.management:type=DiagnosticCommand"), "threadDumpToFile",
                    new Object[] {new String[] {"-overwrite", "-format=json", file.toString()}},
                    new String[] {String[].class.getName()});
        }
    }
}
