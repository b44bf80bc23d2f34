package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.CorvaneLibrary;
import com.veldmark.corvane.trace.NativeManager;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.nio.charset.StandardCharsets;
import java.util.List;

/**
 * Child JVM for FirstCaptureAtTheEdgeTest: the process's first capture made at an edge, then the
 * JDK classes an application uses next. The JDK's file-system classes (java.nio.file) and the
 * management classes are not touched before the capture (paths are plain strings, files are
 * java.io), so that a capture which initialised them at the edge would leave them broken: a class
 * whose initialisation failed stays unusable (NoClassDefFoundError) for the life of the JVM.
 *
 * <p>EDGE {@code descriptors:K}: descriptors are used up by opening /dev/null (start this JVM
 * under a lowered limit), then K are closed again (the capture's directory and file need two).
 * EDGE {@code stack:C}: on a thread of its own, the frames descend until the stack runs out; on
 * the way back up, the capture is made C frames above the deepest one (or by the first frame
 * above those that can still call it). How much stack a frame takes varies with the JIT, so
 * the test tries several C. On JDK 21 and later {@value #VIRTUAL} parked virtual threads are
 * there to be added. EDGE {@code bare-stack:C}: the same with no virtual thread made, so that
 * the capture asks the JVM at the edge whether it ever made one.
 *
 * <p>Afterwards: {@code Files.exists}, {@code Files.createTempFile} and
 * {@code ManagementFactory.getPlatformMBeanServer()}, each reported as {@code ok} or the exception
 * it threw ({@code files}, {@code tempfile}, {@code mbeanserver}); {@code dump} says whether the
 * capture answered a whole dump, {@code listed} how many virtual threads it listed, {@code answer}
 * its first line. The report and the answer ({@code OUT_DIR/answer.txt}) are written through
 * java.io, so that they are written also where the file-system classes are broken.
 *
 * <p>usage: FirstCaptureAtTheEdgeMain OUT_DIR CAPTURE_DIR EDGE
 */
public final class FirstCaptureAtTheEdgeMain {
    static final int VIRTUAL = 20;

    private static String captureDir;
    private static int cushion;
    private static int climbed;
    private static String captured;

    private FirstCaptureAtTheEdgeMain() {
    }

    public static void main(String[] args) throws Exception {
        CorvaneLibrary.load();
        // Loaded now: with no descriptor free, its class file could not be read.
        Class.forName(NativeManager.class.getName(), true, FirstCaptureAtTheEdgeMain.class.getClassLoader());
        captureDir = args[1];
        String edge = args[2].substring(0, args[2].indexOf(':'));
        int count = Integer.parseInt(args[2].substring(args[2].indexOf(':') + 1));
        VirtualThreads virtual = new VirtualThreads();
        // "bare-stack": the stack's edge in a JVM that has made no virtual thread.
        if (VirtualThreads.supported() && !edge.equals("bare-stack")) {
            for (int i = 0; i < VIRTUAL; i++) {
                virtual.start("edge-vt-" + i, VirtualThreads.Hold.PARKED);
            }
            virtual.awaitHeld();
        }
        String answer;
        if (edge.equals("descriptors")) {
            List<FileInputStream> dummies = CaptureFaultMain.useUpDescriptorsBut(count);
            answer = NativeManager.nativeRequestStackDumpPath(captureDir);
            for (FileInputStream dummy : dummies) {
                dummy.close();
            }
        } else {
            cushion = count;
            Thread deep = new Thread(null, FirstCaptureAtTheEdgeMain::descend, "edge-deep", 512 * 1024);
            deep.start();
            deep.join();
            answer = captured;
        }

        // What the application does next, with every descriptor and a whole stack again.
        String files = Attempts.attempt(() -> java.nio.file.Files.exists(java.nio.file.Path.of(captureDir)));
        String tempFile = Attempts.attempt(() -> java.nio.file.Files.delete(java.nio.file.Files.createTempFile("edge", ".tmp")));
        String server = Attempts.attempt(() -> java.lang.management.ManagementFactory.getPlatformMBeanServer());
        String report = "files=" + files + "\ntempfile=" + tempFile + "\nmbeanserver=" + server
                + "\ndump=" + (answer != null && answer.contains("Full thread dump") && answer.contains("JNI global refs"))
                + "\nlisted=" + (answer == null ? 0 : answer.split(" virtual\n", -1).length - 1)
                + "\nanswer=" + (answer == null ? "none" : answer.lines().findFirst().orElse("")) + "\n";
        try (FileOutputStream out = new FileOutputStream(new File(args[0], "report.txt"))) {
            out.write(report.getBytes(StandardCharsets.UTF_8));
        }
        try (FileOutputStream out = new FileOutputStream(new File(args[0], "answer.txt"))) {
            out.write(String.valueOf(answer).getBytes(StandardCharsets.UTF_8));
        }
        virtual.close();
    }

    /**
     * Descends until the stack runs out, then captures on the way back up, {@link #cushion} frames
     * above the deepest: the first frame from there whose call does not overflow.
     */
    private static void descend() {
        try {
            descend();
        } catch (StackOverflowError e) {
            climbed = 0;
        }
        if (captured == null && climbed++ >= cushion) {
            try {
                captured = NativeManager.nativeRequestStackDumpPath(captureDir);
            } catch (StackOverflowError e) {
                captured = null;
            }
        }
    }
}
