package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.trace.NativeManager;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

/**
 * Child JVM for CaptureDirectoryRenameTest: a thread renames {@code OUT_DIR/a} to
 * {@code OUT_DIR/b} and back as fast as it can while this thread makes CAPTURES captures into
 * the path {@code OUT_DIR/a}. Counts of the answers go to {@code OUT_DIR/report.txt}. Stdout
 * carries the stacks of captures that found no directory at that path.
 *
 * <p>usage: RenameRaceMain OUT_DIR
 */
public final class RenameRaceMain {
    static final int CAPTURES = 300;
    static final String PARKED_NAME = "corvane-parked-rename";

    private RenameRaceMain() {
    }

    public static void main(String[] args) throws Exception {
        ChildMain child = ChildMain.start(args[0]);
        Path a = Files.createDirectory(child.out.resolve("a"));
        Path b = child.out.resolve("b");
        ParkedThread parked = ParkedThread.start(PARKED_NAME, 5);
        long[] renames = new long[1];
        Throwable[] failure = new Throwable[1];
        Thread renamer = new Thread(() -> {
            try {
                while (!Thread.currentThread().isInterrupted()) {
                    Files.move(a, b, StandardCopyOption.ATOMIC_MOVE);
                    Files.move(b, a, StandardCopyOption.ATOMIC_MOVE);
                    renames[0] += 2;
                }
            } catch (IOException e) {
                failure[0] = e;
            }
        }, "corvane-renamer");
        renamer.start();
        int dumps = 0;
        int errors = 0;
        for (int i = 0; i < CAPTURES; i++) {
            String answer = NativeManager.nativeRequestStackDumpPath(a.toString());
            if (answer.contains("\"" + PARKED_NAME + "\"")) {
                dumps++;
            } else if (answer.startsWith("Trace Error: ")) {
                errors++;
            } else {
                throw new AssertionError("capture " + i + " answered neither a dump nor an error: " + answer);
            }
        }
        renamer.interrupt();
        renamer.join();
        if (failure[0] != null) {
            throw new AssertionError("renaming failed", failure[0]);
        }
        child.report("dumps", dumps);
        child.report("errors", errors);
        child.report("renames", renames[0]);
        child.writeReport();
        parked.close();
    }
}
