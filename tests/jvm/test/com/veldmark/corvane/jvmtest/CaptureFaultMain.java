package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.trace.NativeManager;
import java.io.FileInputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;

/**
 * Child JVM for CaptureFaultTest: prints "before", captures COUNT thread dumps into the capture
 * directory, prints "after". Each answer is saved as {@code OUT_DIR/answer-I.txt}; facts the parent
 * cannot see from outside go to {@code OUT_DIR/report.txt} as {@code key=value} lines. Stdout carries
 * "before", "after" and whatever the library sends to the console.
 *
 * <p>usage: CaptureFaultMain OUT_DIR CAPTURE_DIR COUNT FREE_DESCRIPTORS PARKED_THREADS
 * <ul>
 * <li>CAPTURE_DIR: the directory handed to the library, or {@code non-ascii} / {@code outside-bmp}:
 *     the child creates {@code OUT_DIR/}{@link #NON_ASCII_NAME} / {@link #OUTSIDE_BMP_NAME} itself
 *     (the name never passes through a command line or the parent's file-name encoding) and deletes
 *     it at the end.
 * <li>FREE_DESCRIPTORS: {@code all}, or k: before the captures, descriptors are used up by opening
 *     /dev/null until none is left, then k of them are closed, so exactly k are free.
 * <li>PARKED_THREADS: parked threads started besides {@link #PARKED_NAME}, to make the dump larger.
 * </ul>
 */
public final class CaptureFaultMain {
    static final String PARKED_NAME = "corvane-parked-fault";
    static final String NON_ASCII_NAME = "düşün-目录";
    /** A character outside the Basic Multilingual Plane: a surrogate pair in Java. */
    static final String OUTSIDE_BMP_NAME = "emoji-\uD83D\uDE00";

    private CaptureFaultMain() {
    }

    public static void main(String[] args) throws Exception {
        ChildMain child = ChildMain.start(args[0]);
        int count = Integer.parseInt(args[2]);
        String free = args[3];
        int extraParked = Integer.parseInt(args[4]);
        String childMade = switch (args[1]) {
            case "non-ascii" -> NON_ASCII_NAME;
            case "outside-bmp" -> OUTSIDE_BMP_NAME;
            default -> null;
        };
        boolean nonAscii = childMade != null;
        Path dir = nonAscii ? Files.createDirectory(child.out.resolve(childMade)) : null;
        String captureDir = nonAscii ? dir.toString() : args[1];
        ParkedThread.Group parked = ParkedThread.startGroup(PARKED_NAME, extraParked, 5);
        captureAndReport(child, captureDir, count, free);
        parked.close();
        if (nonAscii) {
            try (Stream<Path> left = Files.list(dir)) {
                child.report("entries-left", left.count());
            }
            Files.delete(dir);
        }
        child.writeReport();
    }

    /**
     * A warm-up capture, then COUNT captures into captureDir between the lines "before" and
     * "after", with FREE_DESCRIPTORS free; saves the answers and reports what the parent checks.
     */
    private static void captureAndReport(ChildMain child, String captureDir, int count, String free)
            throws Exception {
        child.report("sun.jnu.encoding", System.getProperty("sun.jnu.encoding"));

        // A first capture loads and creates what printing needs (classes, the MBean server), so
        // that the captures below see only the fault they are given.
        Path warmUp = Files.createDirectory(child.out.resolve("warm-up"));
        String first = NativeManager.nativeRequestStackDumpPath(warmUp.toString());
        child.report("warm-up", first.contains(PARKED_NAME) ? "dump" : first);
        Files.delete(warmUp);

        List<String> descriptorsBefore = Descriptors.open();
        List<FileInputStream> dummies = free.equals("all") ? List.of() : useUpDescriptorsBut(Integer.parseInt(free));
        String[] answers = new String[count];
        System.out.println("before");
        for (int i = 0; i < count; i++) {
            answers[i] = NativeManager.nativeRequestStackDumpPath(captureDir);
        }
        System.out.println("after");
        for (FileInputStream dummy : dummies) {
            dummy.close();
        }
        child.report("descriptors-before", descriptorsBefore);
        child.report("descriptors-after", Descriptors.openSettledTo(descriptorsBefore));
        child.report("dummies", dummies.size());
        for (int i = 0; i < count; i++) {
            child.save("answer-" + i + ".txt", answers[i]);
        }
    }

    /** Opens /dev/null until the descriptor limit refuses, then closes {@code free} of them again. */
    static List<FileInputStream> useUpDescriptorsBut(int free) throws IOException {
        List<FileInputStream> opened = new ArrayList<>();
        while (true) {
            try {
                opened.add(new FileInputStream("/dev/null"));
            } catch (IOException e) {
                if (!String.valueOf(e.getMessage()).contains("Too many open files")) {
                    throw e;
                }
                break;
            }
            if (opened.size() > 100_000) {
                throw new IllegalStateException("no descriptor limit: start this JVM under a lowered limit");
            }
        }
        for (int i = 0; i < free; i++) {
            opened.remove(opened.size() - 1).close();
        }
        return opened;
    }
}
