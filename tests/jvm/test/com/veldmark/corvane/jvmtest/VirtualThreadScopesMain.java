package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.trace.NativeManager;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.locks.LockSupport;
import java.util.function.Function;

/**
 * Child JVM for VirtualThreadDumpTest: virtual threads in structured task scopes, nested, owned by
 * a virtual thread of an executor. StructuredTaskScope is a preview API on JDK 25 (this JVM runs
 * with --enable-preview); the tests compile for release 17, so it is reached through reflection,
 * in the shape JDK 25 gives it ({@code open(Joiner, Function<Configuration, Configuration>)},
 * {@code fork(Runnable)}, {@code join()}). Where that shape is not there, it reports
 * {@code scopes=unavailable} and captures nothing.
 *
 * <p>The threads: {@code owner-0} (the executor's) opens scope A and forks {@code a-0..2} (parked)
 * and {@code a-3}, which opens scope B and forks {@code b-0..2} (parked); the owners wait in join.
 * One capture is saved as {@code OUT_DIR/answer.txt}; every thread as {@code OUT_DIR/threads.txt}
 * (name and id, tab-separated). Uses java.base only.
 *
 * <p>usage: VirtualThreadScopesMain OUT_DIR CAPTURE_DIR
 */
public final class VirtualThreadScopesMain {
    static final String PARK_METHOD = VirtualThreadScopesMain.class.getName() + ".parkInScope(";

    private static final ConcurrentLinkedQueue<Thread> STARTED = new ConcurrentLinkedQueue<>();
    private static final CountDownLatch PARKED = new CountDownLatch(6);
    private static volatile boolean released;

    private VirtualThreadScopesMain() {
    }

    public static void main(String[] args) throws Exception {
        ChildMain child = ChildMain.start(args[0]);
        Scopes scopes = Scopes.find();
        if (scopes == null) {
            child.report("scopes", "unavailable");
            child.writeReport();
            return;
        }
        ExecutorService executor = (ExecutorService) Executors.class
                .getMethod("newThreadPerTaskExecutor", ThreadFactory.class)
                .invoke(null, VirtualThreads.namedVirtualFactory("owner-"));
        executor.execute(() -> {
            STARTED.add(Thread.currentThread());
            scopes.run("a-", List.of(VirtualThreadScopesMain::parkInScope, VirtualThreadScopesMain::parkInScope,
                    VirtualThreadScopesMain::parkInScope, () -> {
                        STARTED.add(Thread.currentThread());
                        scopes.run("b-", List.of(VirtualThreadScopesMain::parkInScope,
                                VirtualThreadScopesMain::parkInScope, VirtualThreadScopesMain::parkInScope));
                    }));
        });
        if (!PARKED.await(30, TimeUnit.SECONDS)) {
            throw new IllegalStateException("the scopes' threads did not park");
        }
        // Each forked thread has counted down just before parking: let the last ones unmount.
        Thread.sleep(200);
        String answer = NativeManager.nativeRequestStackDumpPath(args[1]);
        StringBuilder list = new StringBuilder();
        for (Thread thread : STARTED) {
            list.append(thread.getName()).append('\t').append(thread.getId()).append('\n');
        }
        released = true;
        for (Thread thread : STARTED) {
            LockSupport.unpark(thread);
        }
        executor.shutdown();
        if (!executor.awaitTermination(30, TimeUnit.SECONDS)) {
            throw new IllegalStateException("the scopes did not close");
        }
        child.save("answer.txt", answer);
        child.save("threads.txt", list);
        child.report("scopes", "available");
        child.writeReport();
    }

    private static void parkInScope() {
        STARTED.add(Thread.currentThread());
        PARKED.countDown();
        while (!released) {
            LockSupport.park();
        }
    }

    /** JDK 25's StructuredTaskScope, through reflection. */
    private static final class Scopes {
        private final Method open;
        private final Method withThreadFactory;
        private final Method awaitAll;
        private final Method fork;
        private final Method join;
        private final Method close;

        private Scopes(Class<?> scope, Class<?> joiner, Class<?> configuration) throws NoSuchMethodException {
            open = scope.getMethod("open", joiner, Function.class);
            withThreadFactory = configuration.getMethod("withThreadFactory", ThreadFactory.class);
            awaitAll = joiner.getMethod("awaitAll");
            fork = scope.getMethod("fork", Runnable.class);
            join = scope.getMethod("join");
            close = scope.getMethod("close");
        }

        static Scopes find() {
            try {
                return new Scopes(Class.forName("java.util.concurrent.StructuredTaskScope"),
                        Class.forName("java.util.concurrent.StructuredTaskScope$Joiner"),
                        Class.forName("java.util.concurrent.StructuredTaskScope$Configuration"));
            } catch (ClassNotFoundException | NoSuchMethodException e) {
                return null;
            }
        }

        /** Opens a scope whose threads are named prefix0, ..., forks the tasks, and joins them. */
        void run(String prefix, List<Runnable> tasks) {
            try {
                ThreadFactory factory = VirtualThreads.namedVirtualFactory(prefix);
                Function<Object, Object> configure = configuration -> {
                    try {
                        return withThreadFactory.invoke(configuration, factory);
                    } catch (ReflectiveOperationException e) {
                        throw new IllegalStateException(e);
                    }
                };
                Object scope = open.invoke(null, awaitAll.invoke(null), configure);
                try {
                    for (Runnable task : new ArrayList<>(tasks)) {
                        fork.invoke(scope, task);
                    }
                    join.invoke(scope);
                } finally {
                    close.invoke(scope);
                }
            } catch (InvocationTargetException e) {
                throw new IllegalStateException(e.getCause());
            } catch (Exception e) {
                throw new IllegalStateException(e);
            }
        }
    }
}
