package com.veldmark.corvane.jvmtest;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.locks.LockSupport;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Numbered lines a child prints to System.out while it captures, each the marker, six digits and
 * a closing '#', and the numbers found again in a text. Uses java.base only.
 */
final class NumberedLines {
    private final String marker;
    private final Pattern line;

    NumberedLines(String marker) {
        this.marker = marker;
        this.line = Pattern.compile(Pattern.quote(marker) + "(\\d{6})#\n");
    }

    /** The numbers of the whole numbered lines in {@code text}, in the order they stand. */
    List<Integer> in(String text) {
        List<Integer> found = new ArrayList<>();
        Matcher m = line.matcher(text);
        while (m.find()) {
            found.add(Integer.parseInt(m.group(1)));
        }
        return found;
    }

    /**
     * Starts a thread that prints the lines from 0 up, one println each with a pause of
     * {@code pauseNanos} after it; returns once the thread runs.
     */
    Printer startPrinting(long pauseNanos) throws InterruptedException {
        Printer printer = new Printer(pauseNanos);
        printer.thread.start();
        printer.started.await();
        return printer;
    }

    /** A thread printing numbered lines until stopped. */
    final class Printer {
        private final CountDownLatch started = new CountDownLatch(1);
        private final Thread thread;
        private int printed;

        private Printer(long pauseNanos) {
            thread = new Thread(() -> {
                int n = 0;
                started.countDown();
                while (!Thread.currentThread().isInterrupted()) {
                    System.out.println(String.format("%s%06d#", marker, n++));
                    LockSupport.parkNanos(pauseNanos);
                }
                printed = n;
            }, "corvane-printer");
        }

        /** Stops the thread; answers how many lines it printed. */
        int stop() throws InterruptedException {
            thread.interrupt();
            thread.join();
            return printed;
        }
    }
}
