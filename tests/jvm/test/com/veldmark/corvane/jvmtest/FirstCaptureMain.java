package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.trace.NativeManager;
import java.nio.file.Path;
import java.util.List;

/**
 * Child JVM for CaptureKeepsNothingTest: the JVM's first capture, with what the process holds
 * listed before and after it. The answer goes to {@code OUT_DIR/capture-0.txt}; the descriptor
 * lists to {@code OUT_DIR/report.txt}. Started with {@link RecordingMBeanServerBuilder} as the
 * MBean server builder, which reports on stderr if an MBean server is made.
 *
 * <p>usage: FirstCaptureMain OUT_DIR
 */
public final class FirstCaptureMain {
    static final String PARKED_NAME = "corvane-parked-first";

    private FirstCaptureMain() {
    }

    public static void main(String[] args) throws Exception {
        ChildMain child = ChildMain.start(args[0]);
        Path captures = child.captures();
        ParkedThread parked = ParkedThread.start(PARKED_NAME, 5);
        List<String> before = Descriptors.open();
        String answer = NativeManager.nativeRequestStackDumpPath(captures.toString());
        List<String> after = Descriptors.openSettledTo(before);
        child.save("capture-0.txt", answer);
        child.report("descriptors-before", before);
        child.report("descriptors-after", after);
        child.writeReport();
        parked.close();
    }
}
