package com.veldmark.corvane.jvmtest;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.locks.LockSupport;

/**
 * Named virtual threads held in methods of this class until closed: parked ({@link #parkHere}),
 * sleeping ({@link #sleepHere}) or running on a carrier ({@link #spinHere}). The tests compile for
 * release 17, so the JDK 21 builder is reached through reflection. Uses java.base only, so child
 * JVMs started with {@code --limit-modules java.base} can use it.
 */
final class VirtualThreads implements AutoCloseable {
    static final String PARK_METHOD = VirtualThreads.class.getName() + ".parkHere(";
    static final String SLEEP_METHOD = VirtualThreads.class.getName() + ".sleepHere(";
    static final String SPIN_METHOD = VirtualThreads.class.getName() + ".spinHere(";

    /** How a thread is held: the method it stays in and the state the JVM gives it there. */
    enum Hold {
        PARKED(PARK_METHOD, "WAITING"),
        SLEEPING(SLEEP_METHOD, "TIMED_WAITING"),
        RUNNING(SPIN_METHOD, "RUNNABLE");

        final String method;
        final String state;

        Hold(String method, String state) {
            this.method = method;
            this.state = state;
        }
    }

    /** One started thread: its name, its id (the dump's {@code #<tid>}) and how it is held. */
    record Started(String name, long id, Hold hold) {
    }

    private final List<Thread> threads = new ArrayList<>();
    private final List<Started> started = new ArrayList<>();
    private final List<CountDownLatch> insides = new ArrayList<>();
    private volatile boolean released;

    /** True where this JVM has virtual threads (JDK 21 on). */
    static boolean supported() {
        return Runtime.version().feature() >= 21;
    }

    /**
     * Starts a virtual thread named {@code name} held as {@code hold}; {@link #awaitHeld} waits
     * until every started thread is inside its method.
     */
    Started start(String name, Hold hold) throws Exception {
        return start(name, hold, true);
    }

    /** As {@link #start(String, Hold)}, a platform (daemon) thread: one the JVM's print lists. */
    Started startPlatform(String name, Hold hold) throws Exception {
        return start(name, hold, false);
    }

    private Started start(String name, Hold hold, boolean virtual) throws Exception {
        CountDownLatch inside = new CountDownLatch(1);
        Runnable body = body(hold, inside);
        Thread thread;
        if (virtual) {
            thread = unstartedVirtual(name, body);
        } else {
            thread = new Thread(body, name);
            thread.setDaemon(true);
        }
        thread.start();
        return add(thread, hold, inside);
    }

    /**
     * Runs a task in {@code executor} that holds its thread as {@code hold}; answers that thread,
     * named as the executor's thread factory names it, once the task runs.
     */
    Started submit(ExecutorService executor, Hold hold) throws Exception {
        CountDownLatch inside = new CountDownLatch(1);
        Runnable body = body(hold, inside);
        CompletableFuture<Thread> running = new CompletableFuture<>();
        executor.execute(() -> {
            running.complete(Thread.currentThread());
            body.run();
        });
        return add(running.get(30, TimeUnit.SECONDS), hold, inside);
    }

    /** A factory of virtual threads named prefix0, prefix1, ... (JDK 21 on). */
    static ThreadFactory namedVirtualFactory(String prefix) throws Exception {
        Object builder = Thread.class.getMethod("ofVirtual").invoke(null);
        Object named = Class.forName("java.lang.Thread$Builder$OfVirtual").getMethod("name", String.class, long.class)
                .invoke(builder, prefix, 0L);
        return (ThreadFactory) Class.forName("java.lang.Thread$Builder").getMethod("factory").invoke(named);
    }

    private Runnable body(Hold hold, CountDownLatch inside) {
        return switch (hold) {
            case PARKED -> () -> parkHere(inside);
            case SLEEPING -> () -> sleepHere(inside);
            case RUNNING -> () -> spinHere(inside);
        };
    }

    private Started add(Thread thread, Hold hold, CountDownLatch inside) {
        threads.add(thread);
        insides.add(inside);
        // threadId() is JDK 19 on; getId() answers the same id.
        Started one = new Started(thread.getName(), thread.getId(), hold);
        started.add(one);
        return one;
    }

    /** Returns once every started thread is in its method, in the state its hold gives. */
    void awaitHeld() throws InterruptedException {
        long deadline = System.nanoTime() + 30_000_000_000L;
        for (int i = 0; i < threads.size(); i++) {
            Thread thread = threads.get(i);
            Started one = started.get(i);
            Thread.State expected = Thread.State.valueOf(one.hold().state);
            if (!insides.get(i).await(Math.max(0, deadline - System.nanoTime()), TimeUnit.NANOSECONDS)) {
                throw new IllegalStateException(one.name() + " did not start within 30 s");
            }
            while (thread.getState() != expected) {
                if (System.nanoTime() > deadline) {
                    throw new IllegalStateException(one.name() + " is " + thread.getState() + ", not " + expected);
                }
                Thread.sleep(1);
            }
        }
    }

    List<Started> started() {
        return List.copyOf(started);
    }

    /** The started threads, in the order they were started. */
    List<Thread> threads() {
        return List.copyOf(threads);
    }

    private static Thread unstartedVirtual(String name, Runnable body) throws Exception {
        Class<?> builder = Class.forName("java.lang.Thread$Builder");
        Method name1 = builder.getMethod("name", String.class);
        Method unstarted = builder.getMethod("unstarted", Runnable.class);
        try {
            Object ofVirtual = Thread.class.getMethod("ofVirtual").invoke(null);
            return (Thread) unstarted.invoke(name1.invoke(ofVirtual, name), body);
        } catch (InvocationTargetException e) {
            throw new IllegalStateException("cannot create virtual thread " + name, e.getCause());
        }
    }

    private void parkHere(CountDownLatch inside) {
        inside.countDown();
        while (!released) {
            LockSupport.park(this);
        }
    }

    private void sleepHere(CountDownLatch inside) {
        inside.countDown();
        while (!released) {
            try {
                Thread.sleep(60_000);
            } catch (InterruptedException e) {
                return;
            }
        }
    }

    private void spinHere(CountDownLatch inside) {
        inside.countDown();
        while (!released) {
            Thread.onSpinWait();
        }
    }

    @Override
    public void close() {
        released = true;
        for (Thread thread : threads) {
            LockSupport.unpark(thread);
            thread.interrupt();
        }
        try {
            for (Thread thread : threads) {
                thread.join(10_000);
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
