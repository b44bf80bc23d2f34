import com.veldmark.corvane.CorvaneLibrary;
import com.veldmark.corvane.trace.NativeManager;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.ExecutorService;

/**
 * The workload of one child JVM of the pause benchmark (driven by bench/report.py, which
 * starts it with -Xlog:safepoint and reads the JVM's safepoint log afterwards).
 *
 * <p>{@code pause THREADS DEPTH WARMUP ROUNDS OPS}: parks THREADS threads, each DEPTH recursive
 * frames below its park, then runs WARMUP + ROUNDS rounds; a round runs each operation of the
 * comma-separated OPS once, in turn (starting one operation later each round), each after a
 * quiet gap of {@value #GAP_MS} ms. Each call's
 * start and end (System.nanoTime, the clock of the log's timenanos decoration) are reported, so
 * the driver gives each safepoint to the call it fell in. Operations:
 * {@code capture} (nativeRequestStackDumpPath into a fresh temporary directory),
 * {@code mgmtprint} ("Thread.print" through the JVM's management interface, bare: the floor
 * library's managementThreadPrint, named in -Dcorvane.floor), {@code threadprint} (the
 * DiagnosticCommand MBean's threadPrint, called from Java) and {@code dumpall}
 * (ThreadMXBean.dumpAllThreads(false, false)). The last two need java.management; a JVM started
 * with --limit-modules java.base runs only the first two. {@code filedump} ("Thread.dump_to_file" through
 * the management interface into a temporary file, bare: the floor library's managementFileDump) is the
 * other half of a capture on JDK 21 and later.
 *
 * <p>{@code virtual THREADS VIRTUAL DEPTH WARMUP ROUNDS OPS}: as {@code pause}, with VIRTUAL parked
 * virtual threads (JDK 21 and later) besides the THREADS platform ones, all DEPTH frames deep.
 * It also reports each call's peak Java heap (HEAP, KiB: the sum over the heap's memory pools of
 * their peak use, reset before the call; the JVM records a pool's peak at each collection and
 * each reading, so this is the most in use that the JVM saw) and the heap in use before it
 * (HEAPBEFORE, KiB). With {@code -Dcorvane.bench.spinning=true} the virtual threads spin at the
 * bottom of their frames instead of parking, each staying on its carrier.
 *
 * <p>{@code first THREADS LATER OP [BEFORE]}: in this fresh JVM, times the first call of OP
 * (capture, mgmtprint, or printfile: the JVM's bare print and then its bare file dump, what the
 * same threads cost by hand), then LATER more; with BEFORE, one untimed call of that operation
 * comes first (a capture after the JVM's own first print, say). With
 * {@code -Dcorvane.bench.virtual=N} (JDK 21 and later) N virtual threads are parked too, 20 frames
 * deep. NativeManager is loaded and initialised before, as an agent's class is by the time it
 * captures: only the native's own first call is timed.
 *
 * <p>Figures go to stderr, one "KEY op n n n" line each: TIMES (ns per round, warm-up
 * included, in order), STARTS and ENDS (System.nanoTime at each call's start and end), BYTES
 * (UTF-8 size of the text the operation answered, last round), and for a capture ADDED (UTF-8 size
 * of what follows the JVM's print in it, last round).
 */
public final class PauseBench {
    static final long GAP_MS = 150;

    /** Peak heap per call, in the virtual mode only (it needs java.management). */
    private static HeapPeak heap;

    private PauseBench() {
    }

    public static void main(String[] args) throws Exception {
        CorvaneLibrary.load();
        if (System.getProperty("corvane.floor") != null) {
            BenchFloor.load();
        }
        Path dir = Files.createTempDirectory("corvane-pause");
        try {
            if (args[0].equals("pause")) {
                pause(dir, Integer.parseInt(args[1]), Integer.parseInt(args[2]), Integer.parseInt(args[3]),
                        Integer.parseInt(args[4]), args[5].split(","));
            } else if (args[0].equals("virtual")) {
                int count = Integer.parseInt(args[2]);
                int depth = Integer.parseInt(args[3]);
                ExecutorService virtual = Boolean.getBoolean("corvane.bench.spinning")
                        ? ParkedThreads.spinVirtual(count, depth)
                        : ParkedThreads.parkVirtual(count, depth);
                try {
                    heap = new HeapPeak();
                    pause(dir, Integer.parseInt(args[1]), Integer.parseInt(args[3]), Integer.parseInt(args[4]),
                            Integer.parseInt(args[5]), args[6].split(","));
                } finally {
                    ParkedThreads.release(virtual);
                }
            } else if (args[0].equals("first")) {
                first(dir, Integer.parseInt(args[1]), Integer.parseInt(args[2]), args[3],
                        args.length > 4 ? args[4] : null);
            } else {
                throw new IllegalArgumentException("mode pause, virtual or first: " + args[0]);
            }
        } finally {
            Files.deleteIfExists(dir);
        }
    }

    private static void pause(Path dir, int threads, int depth, int warmup, int rounds, String[] ops)
            throws Exception {
        List<Thread> parked = ParkedThreads.park(threads, depth, 256 * 1024);
        int total = warmup + rounds;
        long[][] nanos = new long[ops.length][total];
        long[][] starts = new long[ops.length][total];
        long[][] heapPeaks = new long[ops.length][total];
        long[][] heapBefore = new long[ops.length][total];
        long[] bytes = new long[ops.length];
        long added = -1;
        long listed = 0;
        for (int r = 0; r < total; r++) {
            // Each round starts one operation later than the one before, so that every
            // operation runs after each of the others equally often (one that leaves garbage
            // behind, say, does not always burden the same one).
            for (int k = 0; k < ops.length; k++) {
                int o = (r + k) % ops.length;
                Thread.sleep(GAP_MS);
                if (heap != null) {
                    heapBefore[o][r] = heap.reset();
                }
                long start = System.nanoTime();
                String text = run(ops[o], dir);
                nanos[o][r] = System.nanoTime() - start;
                starts[o][r] = start;
                if (heap != null) {
                    heapPeaks[o][r] = heap.peak();
                }
                bytes[o] = text == null ? 0 : text.getBytes(StandardCharsets.UTF_8).length;
                if (ops[o].equals("capture")) {
                    added = CaptureBench.addedBytes(text);
                    listed = CaptureBench.virtualEntries(text);
                }
            }
        }
        Thread.sleep(GAP_MS);
        for (int o = 0; o < ops.length; o++) {
            report("TIMES " + ops[o], nanos[o]);
            report("STARTS " + ops[o], starts[o]);
            report("BYTES " + ops[o], new long[] {bytes[o]});
            if (heap != null) {
                report("HEAP " + ops[o], heapPeaks[o]);
                report("HEAPBEFORE " + ops[o], heapBefore[o]);
            }
        }
        if (added >= 0) {
            report("ADDED capture", new long[] {added});
            report("LISTED capture", new long[] {listed});
        }
        ParkedThreads.release(parked);
    }

    private static void first(Path dir, int threads, int later, String op, String before) throws Exception {
        List<Thread> parked = ParkedThreads.park(threads, 10, 256 * 1024);
        int virtualCount = Integer.getInteger("corvane.bench.virtual", 0);
        ExecutorService virtual = virtualCount > 0 ? ParkedThreads.parkVirtual(virtualCount, 20) : null;
        // The agent's class is loaded with the library; loading it is not the first capture's cost.
        Class.forName(NativeManager.class.getName(), true, PauseBench.class.getClassLoader());
        if (before != null) {
            run(before, dir);
        }
        long[] nanos = new long[1 + later];
        for (int i = 0; i < nanos.length; i++) {
            long start = System.nanoTime();
            run(op, dir);
            nanos[i] = System.nanoTime() - start;
        }
        report("TIMES " + op, nanos);
        if (virtual != null) {
            ParkedThreads.release(virtual);
        }
        ParkedThreads.release(parked);
    }

    private static String run(String op, Path dir) {
        switch (op) {
            case "capture": {
                String dump = NativeManager.nativeRequestStackDumpPath(dir.toString());
                if (!dump.contains("Full thread dump")) {
                    throw new IllegalStateException("capture failed: " + dump);
                }
                return dump;
            }
            case "mgmtprint": {
                String dump = BenchFloor.managementThreadPrint();
                if (dump == null || !dump.contains("Full thread dump")) {
                    throw new IllegalStateException("no thread print through the management interface: " + dump);
                }
                return dump;
            }
            case "printfile": {
                run("mgmtprint", dir);
                return run("filedump", dir);
            }
            case "filedump": {
                String output = BenchFloor.managementFileDump(dir.toString());
                if (output == null) {
                    throw new IllegalStateException("no file dump through the management interface");
                }
                return null;
            }
            case "threadprint":
                return Management.threadPrint();
            case "dumpall":
                Management.dumpAll();
                return null;
            default:
                throw new IllegalArgumentException("unknown operation " + op);
        }
    }

    private static void report(String key, long[] values) {
        StringBuilder line = new StringBuilder(key);
        for (long v : values) {
            line.append(' ').append(v);
        }
        System.err.println(line);
    }

    /** The Java heap's peak use across its memory pools, in KiB. */
    private static final class HeapPeak {
        private final List<java.lang.management.MemoryPoolMXBean> pools = java.lang.management.ManagementFactory
                .getMemoryPoolMXBeans().stream()
                .filter(p -> p.getType() == java.lang.management.MemoryType.HEAP).toList();

        /** Resets every pool's peak to its present use; answers the heap in use now. */
        long reset() {
            long used = 0;
            for (java.lang.management.MemoryPoolMXBean pool : pools) {
                pool.resetPeakUsage();
                used += pool.getUsage().getUsed();
            }
            return used / 1024;
        }

        long peak() {
            long peak = 0;
            for (java.lang.management.MemoryPoolMXBean pool : pools) {
                peak += pool.getPeakUsage().getUsed();
            }
            return peak / 1024;
        }
    }

    /** The java.management operations, in a class of their own so a java.base-only JVM never loads it. */
    private static final class Management {
        private Management() {
        }

        static String threadPrint() {
            try {
                return (String) java.lang.management.ManagementFactory.getPlatformMBeanServer().invoke(
                        new javax.management.ObjectName("com.sun.management:type=DiagnosticCommand"), "threadPrint",
                        new Object[] {new String[0]}, new String[] {String[].class.getName()});
            } catch (javax.management.JMException e) {
                throw new IllegalStateException(e);
            }
        }

        static void dumpAll() {
            java.lang.management.ManagementFactory.getThreadMXBean().dumpAllThreads(false, false);
        }
    }
}
