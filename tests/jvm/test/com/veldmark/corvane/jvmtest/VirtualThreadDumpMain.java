package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.trace.NativeManager;
import java.util.stream.Collectors;

/**
 * Child JVM for VirtualThreadDumpTest: starts PARKED virtual threads named {@code vt-0} ..
 * (even ones parked, odd ones sleeping) and one running virtual thread {@link #RUNNING_NAME}
 * (which the print shows under its carrier), then captures COUNT thread dumps into CAPTURE_DIR.
 * Each answer is saved as {@code OUT_DIR/answer-I.txt}, the threads as
 * {@code OUT_DIR/threads.txt} (name, id and hold, tab-separated, one a line) and the boot layer's
 * modules as {@code modules=} in {@code OUT_DIR/report.txt}. Uses java.base only.
 *
 * <p>usage: VirtualThreadDumpMain OUT_DIR CAPTURE_DIR COUNT PARKED
 */
public final class VirtualThreadDumpMain {
    static final String RUNNING_NAME = "vt-running";

    private VirtualThreadDumpMain() {
    }

    public static void main(String[] args) throws Exception {
        ChildMain child = ChildMain.start(args[0]);
        String captureDir = args[1];
        int count = Integer.parseInt(args[2]);
        int parked = Integer.parseInt(args[3]);

        try (VirtualThreads threads = new VirtualThreads()) {
            for (int i = 0; i < parked; i++) {
                threads.start("vt-" + i, i % 2 == 0 ? VirtualThreads.Hold.PARKED : VirtualThreads.Hold.SLEEPING);
            }
            threads.start(RUNNING_NAME, VirtualThreads.Hold.RUNNING);
            threads.awaitHeld();

            String[] answers = new String[count];
            for (int i = 0; i < count; i++) {
                answers[i] = NativeManager.nativeRequestStackDumpPath(captureDir);
            }
            for (int i = 0; i < count; i++) {
                child.save("answer-" + i + ".txt", answers[i]);
            }
            StringBuilder list = new StringBuilder();
            for (VirtualThreads.Started one : threads.started()) {
                list.append(one.name()).append('\t').append(one.id()).append('\t').append(one.hold()).append('\n');
            }
            child.save("threads.txt", list);
        }
        child.report("modules", ModuleLayer.boot().modules().stream().map(Module::getName).sorted()
                .collect(Collectors.joining(",")));
        child.writeReport();
    }
}
