package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.trace.NativeManager;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Child JVM for CaptureLeavesConsoleTest: captures while the application's own stdout is busy,
 * closed or stuck. Answers go to {@code OUT_DIR/capture-*.txt}, the capture directory is
 * {@code OUT_DIR/captures}; facts for the parent go to {@code OUT_DIR/report.txt} as
 * {@code key=value} lines, or to stderr where stdout may block. Uses java.base only.
 *
 * <p>usage: QuietCaptureMain MODE OUT_DIR, MODE one of interleave, closed-stdout, blocked-console.
 */
public final class QuietCaptureMain {
    static final String PARKED_NAME = "corvane-parked-quiet";
    /** The lines the interleave mode prints. */
    static final NumberedLines LINES = new NumberedLines("corvane-quiet-line-");
    static final int PARKED_THREADS = 200;
    static final int INTERLEAVED_CAPTURES = 40;
    static final int CLOSED_STDOUT_CAPTURES = 5;
    /** The stderr line that gives the good capture's outcome in the blocked-console mode. */
    static final String GOOD_CAPTURE = "good-capture=";
    static final String GOOD_CAPTURE_MS = "good-capture-ms=";

    private QuietCaptureMain() {
    }

    public static void main(String[] args) throws Exception {
        ChildMain child = ChildMain.start(args[1]);
        Path captures = child.captures();
        switch (args[0]) {
            case "interleave" -> interleave(child, captures);
            case "closed-stdout" -> closedStdout(child, captures);
            case "blocked-console" -> blockedConsole(child.out, captures);
            default -> throw new IllegalArgumentException("unknown mode " + args[0]);
        }
    }

    /**
     * INTERLEAVED_CAPTURES captures 50 ms apart, with PARKED_THREADS threads parked (a dump that
     * takes a while to print), while a thread prints about 1,400 numbered lines a second; the
     * count printed goes to printed.txt.
     */
    private static void interleave(ChildMain child, Path captures) throws Exception {
        ParkedThread.Group parked = ParkedThread.startGroup(PARKED_NAME, PARKED_THREADS - 1, 5);
        NumberedLines.Printer printer = LINES.startPrinting(700_000);
        for (int i = 0; i < INTERLEAVED_CAPTURES; i++) {
            child.save("capture-" + i + ".txt", NativeManager.nativeRequestStackDumpPath(captures.toString()));
            Thread.sleep(50);
        }
        child.save("printed.txt", printer.stop());
        parked.close();
    }

    /** CLOSED_STDOUT_CAPTURES captures in a JVM started with descriptor 1 closed. */
    private static void closedStdout(ChildMain child, Path captures) throws Exception {
        ParkedThread parked = ParkedThread.start(PARKED_NAME, 5);
        for (int i = 0; i < CLOSED_STDOUT_CAPTURES; i++) {
            child.save("capture-" + i + ".txt", NativeManager.nativeRequestStackDumpPath(captures.toString()));
        }
        parked.close();
    }

    /**
     * Stdout is a pipe nobody reads. A thread fills it until its write blocks; another makes a
     * capture into a missing directory, whose stacks go to that console and block too; then this
     * thread captures into a real directory and reports on stderr how it went (a dump, another
     * text, or no answer within 10 s) and how long it took. The stuck threads never finish, so the
     * JVM ends with halt.
     */
    private static void blockedConsole(Path out, Path captures) throws Exception {
        ParkedThread parked = ParkedThread.start(PARKED_NAME, 5);
        AtomicLong written = new AtomicLong();
        Thread filler = new Thread(() -> {
            FileOutputStream stdout = new FileOutputStream(FileDescriptor.out);
            byte[] chunk = new byte[1024];
            java.util.Arrays.fill(chunk, (byte) 'x');
            try {
                while (true) {
                    stdout.write(chunk);
                    written.addAndGet(chunk.length);
                }
            } catch (IOException e) {
                System.err.println("filler stopped: " + e);
            }
        }, "corvane-filler");
        filler.setDaemon(true);
        filler.start();
        // The pipe is full once the filler has written something and then nothing for half a second.
        long last = -1;
        while (written.get() == 0 || written.get() != last) {
            last = written.get();
            Thread.sleep(500);
        }
        System.err.println("pipe-full-after=" + written.get());

        Thread failing = new Thread(() -> NativeManager.nativeRequestStackDumpPath(
                out.resolve("missing").toString()), "corvane-failing-capture");
        failing.setDaemon(true);
        failing.start();
        // The failing capture is writing its stacks to the full pipe once its thread is stuck in native code.
        Thread.sleep(1000);
        System.err.println("failing-capture-state=" + failing.getState());

        String[] answer = new String[1];
        Thread good = new Thread(() -> answer[0] = NativeManager.nativeRequestStackDumpPath(captures.toString()),
                "corvane-good-capture");
        good.setDaemon(true);
        long start = System.nanoTime();
        good.start();
        good.join(10_000);
        long millis = (System.nanoTime() - start) / 1_000_000;
        String outcome = good.isAlive() ? "no-answer"
                : answer[0] != null && answer[0].contains("\"" + PARKED_NAME + "\"") ? "dump"
                : String.valueOf(answer[0]).replace('\n', ' ');
        System.err.println(GOOD_CAPTURE + outcome);
        System.err.println(GOOD_CAPTURE_MS + millis);
        try (var entries = Files.list(captures)) {
            System.err.println("entries-left=" + entries.count());
        }
        System.err.flush();
        parked.close();
        Runtime.getRuntime().halt(0);
    }
}
