package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Random;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * A process killed in the middle of a capture (SIGKILL: the out-of-memory killer, a container
 * stopped, an operator's kill -9) leaves nothing in the capture directory: the capture file has
 * no name, or loses it before the JVM is asked for the dump. A child captures in a loop among
 * 1,000 parked platform threads (and 5,000 parked virtual threads where the JVM has them) and is
 * killed at several random moments once its loop runs.
 */
class CaptureKilledTest {
    private static final int KILLS = 6;

    @Test
    void killedDuringCapturesLeavesAnEmptyDirectory(@TempDir Path tmp) throws Exception {
        Random random = new Random();
        for (int kill = 0; kill < KILLS; kill++) {
            Path out = Files.createDirectory(tmp.resolve("run-" + kill));
            Process child = ChildJvm.start(List.of(), CaptureLoopMain.class, out.toString(), "1000", "5000");
            try (BufferedReader lines = new BufferedReader(
                    new InputStreamReader(child.getInputStream(), StandardCharsets.UTF_8))) {
                String first = lines.readLine();
                assertTrue(first != null && first.startsWith("captured "), "the child's first capture: " + first);
                // A moment within the next few captures, each tens of milliseconds long.
                long until = System.nanoTime() + TimeUnit.MILLISECONDS.toNanos(random.nextInt(400));
                while (System.nanoTime() < until) {
                    lines.readLine();
                }
                child.destroyForcibly();
                assertTrue(child.waitFor(30, TimeUnit.SECONDS), "the child did not end after SIGKILL");
            } finally {
                child.destroyForcibly();
            }
            Dumps.assertEmptyDirectory(out.resolve("captures"));
        }
    }
}
