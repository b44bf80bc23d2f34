package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.trace.NativeManager;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.locks.LockSupport;

/**
 * Child JVM for VirtualThreadMountTest: on the carriers it is given
 * ({@code -Djdk.virtualThreadScheduler.parallelism=3}), {@value #SPINNING} virtual threads spin,
 * {@value #YIELDING} work about 200 us and then yield, over and over, and {@value #PARKED} stay
 * parked, each in a method of its own here. Captures are taken back to back for SECONDS seconds and
 * each is checked at once: every thread must be in it exactly once (as an entry after the print,
 * {@code "<name>" #<id> virtual}, or in the print's own Mounted section,
 * {@code Mounted virtual thread #<id>}), and with its own method among the frames that follow.
 * Reports in {@code OUT_DIR/report.txt}: {@code captures}, {@code bad} (captures that failed the
 * check; the first is saved as {@code bad-capture.txt} with {@code bad-reason}), {@code lost} and
 * {@code doubled} (thread appearances over all captures), {@code shownByPrint} and
 * {@code described} (how the threads came in), {@code carryingLines} and {@code mountedLines}
 * (the print's own lines for mounted threads). Uses java.base only.
 *
 * <p>usage: VirtualThreadMountMain OUT_DIR CAPTURE_DIR SECONDS
 */
public final class VirtualThreadMountMain {
    static final int SPINNING = 2;
    static final int YIELDING = 6;
    static final int PARKED = 200;

    private static volatile boolean stop;
    private static volatile boolean go;

    private VirtualThreadMountMain() {
    }

    /** One thread: its name, id and the frame line prefix of its own method. */
    private record Held(String name, long id, String method) {
    }

    public static void main(String[] args) throws Exception {
        ChildMain child = ChildMain.start(args[0]);
        String captureDir = args[1];
        long seconds = Long.parseLong(args[2]);

        Method start = Class.forName("java.lang.Thread$Builder").getMethod("start", Runnable.class);
        Method named = Class.forName("java.lang.Thread$Builder").getMethod("name", String.class);
        Object ofVirtual = Thread.class.getMethod("ofVirtual").invoke(null);
        List<Thread> threads = new ArrayList<>();
        List<Held> held = new ArrayList<>();
        String prefix = "\tat " + VirtualThreadMountMain.class.getName() + ".";
        // Each group inside its method before the next starts: the parked ones, then those that will
        // yield (held at a gate first), then the spinning ones, which keep two of the three carriers
        // for good; then the gate opens. Threads started from outside while others spin and yield
        // may wait long for a carrier.
        List<Thread> yielding = new ArrayList<>();
        for (String kind : List.of("park", "yield", "spin")) {
            int count = kind.equals("park") ? PARKED : kind.equals("yield") ? YIELDING : SPINNING;
            CountDownLatch inside = new CountDownLatch(count);
            for (int i = 0; i < count; i++) {
                Runnable body = switch (kind) {
                    case "spin" -> () -> spinHere(inside);
                    case "yield" -> () -> yieldHere(inside);
                    default -> () -> parkHere(inside);
                };
                Thread thread = (Thread) start.invoke(named.invoke(ofVirtual, kind + "-" + i), body);
                threads.add(thread);
                if (kind.equals("yield")) {
                    yielding.add(thread);
                }
                held.add(new Held(thread.getName(), thread.getId(), prefix + kind + "Here("));
            }
            if (!inside.await(60, TimeUnit.SECONDS)) {
                throw new IllegalStateException("the " + kind + " threads did not start");
            }
        }
        go = true;
        for (Thread thread : yielding) {
            LockSupport.unpark(thread);
        }

        long end = System.nanoTime() + seconds * 1_000_000_000L;
        int captures = 0;
        int bad = 0;
        long[] counts = new long[6];  // lost, doubled, shownByPrint, described, carryingLines, mountedLines
        while (System.nanoTime() < end) {
            String dump = NativeManager.nativeRequestStackDumpPath(captureDir);
            String reason = check(dump, held, counts);
            if (reason != null && bad++ == 0) {
                child.save("bad-capture.txt", dump);
                child.report("bad-reason", reason);
            }
            captures++;
        }
        stop = true;
        for (Thread thread : threads) {
            LockSupport.unpark(thread);
            thread.join(10_000);
        }
        child.report("captures", captures);
        child.report("bad", bad);
        child.report("lost", counts[0]);
        child.report("doubled", counts[1]);
        child.report("shownByPrint", counts[2]);
        child.report("described", counts[3]);
        child.report("carryingLines", counts[4]);
        child.report("mountedLines", counts[5]);
        child.writeReport();
    }

    /** Null where every thread is in the dump once with its own frames; else what is wrong. */
    private static String check(String dump, List<Held> held, long[] counts) {
        String reason = null;
        counts[4] += occurrences(dump, "   Carrying virtual thread #");
        counts[5] += occurrences(dump, "   Mounted virtual thread ");
        for (Held one : held) {
            String header = "\n\"" + one.name() + "\" #" + one.id() + " virtual\n";
            String mounted = "\n   Mounted virtual thread #" + one.id() + "\n";
            int asEntry = occurrences(dump, header);
            int asMounted = occurrences(dump, mounted);
            counts[2] += asMounted;
            counts[3] += asEntry;
            int total = asEntry + asMounted;
            if (total != 1) {
                counts[total == 0 ? 0 : 1]++;
                reason = reason != null ? reason : one.name() + " #" + one.id() + " appears " + total + " times";
                continue;
            }
            int at = dump.indexOf(asEntry == 1 ? header : mounted) + 1;
            int blockEnd = dump.indexOf("\n\n", at);
            String frames = dump.substring(at, blockEnd < 0 ? dump.length() : blockEnd);
            if (!frames.contains(one.method())) {
                reason = reason != null ? reason : one.name() + " without its own frame " + one.method().trim();
            }
        }
        return reason;
    }

    private static int occurrences(String text, String part) {
        int count = 0;
        for (int at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + 1)) {
            count++;
        }
        return count;
    }

    private static void spinHere(CountDownLatch inside) {
        inside.countDown();
        while (!stop) {
            Thread.onSpinWait();
        }
    }

    private static void yieldHere(CountDownLatch inside) {
        inside.countDown();
        while (!go) {
            LockSupport.park();
        }
        while (!stop) {
            long until = System.nanoTime() + 200_000;
            while (System.nanoTime() < until) {
                Thread.onSpinWait();
            }
            Thread.yield();
        }
    }

    private static void parkHere(CountDownLatch inside) {
        inside.countDown();
        while (!stop) {
            LockSupport.park(VirtualThreadMountMain.class);
        }
    }
}
