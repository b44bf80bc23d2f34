import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.locks.LockSupport;

/** The parked threads whose stacks the benchmarks dump: daemon threads, each some frames deep. */
final class ParkedThreads {
    private ParkedThreads() {
    }

    /**
     * Starts count threads named bench-parked-N, each parked depth recursive frames down, and
     * returns once all are parked. stackBytes sets each thread's stack size (0: the JVM's default).
     */
    static List<Thread> park(int count, int depth, long stackBytes) throws InterruptedException {
        CountDownLatch ready = new CountDownLatch(count);
        List<Thread> threads = new ArrayList<>();
        for (int i = 0; i < count; i++) {
            Thread t = new Thread(null, () -> descend(depth - 1, ready, false), "bench-parked-" + i, stackBytes);
            t.setDaemon(true);
            t.start();
            threads.add(t);
        }
        ready.await();
        return threads;
    }

    /**
     * Starts count virtual threads (JDK 21 and later; looked up by reflection, the harness being
     * compiled for 17), each parked depth recursive frames down, and returns once all have parked.
     * They run in an executor of their own, which {@link #release(ExecutorService)} ends.
     */
    static ExecutorService parkVirtual(int count, int depth) throws Exception {
        return startVirtual(count, depth, false);
    }

    /**
     * As {@link #parkVirtual(int, int)}, but each virtual thread spins at the bottom of its frames
     * until it is interrupted, and so stays on its carrier (the scheduler's carriers are set by
     * -Djdk.virtualThreadScheduler.parallelism).
     */
    static ExecutorService spinVirtual(int count, int depth) throws Exception {
        return startVirtual(count, depth, true);
    }

    private static ExecutorService startVirtual(int count, int depth, boolean spin) throws Exception {
        ExecutorService executor = (ExecutorService) Executors.class.getMethod("newVirtualThreadPerTaskExecutor")
                .invoke(null);
        CountDownLatch ready = new CountDownLatch(count);
        for (int i = 0; i < count; i++) {
            executor.execute(() -> descend(depth - 1, ready, spin));
        }
        ready.await();
        // Each has counted down just before parking (or spinning): give the last ones time to unmount.
        Thread.sleep(500);
        return executor;
    }

    /** Wakes the virtual threads for good and waits until they have ended. */
    static void release(ExecutorService executor) throws InterruptedException {
        executor.shutdownNow();
        if (!executor.awaitTermination(60, TimeUnit.SECONDS)) {
            throw new IllegalStateException("virtual threads still running");
        }
    }

    /** Wakes the threads for good and waits until they have ended. */
    static void release(List<Thread> threads) throws InterruptedException {
        for (Thread t : threads) {
            t.interrupt();
        }
        for (Thread t : threads) {
            t.join();
        }
    }

    private static void descend(int depth, CountDownLatch ready, boolean spin) {
        if (depth > 0) {
            descend(depth - 1, ready, spin);
            return;
        }
        ready.countDown();
        while (!Thread.currentThread().isInterrupted()) {
            if (spin) {
                Thread.onSpinWait();
            } else {
                LockSupport.park();
            }
        }
    }
}
