package com.veldmark.corvane.jvmtest;

import java.lang.ref.WeakReference;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;
import java.util.List;

/**
 * Child JVM for CaptureKeepsNothingTest: LOADERS class loaders in turn each define their own
 * copy of the library's Java classes, load the library from them, make one capture, and are
 * dropped and collected, which unloads the library. The descriptors held before the first load,
 * after the first unload and after the last go to {@code OUT_DIR/report.txt}, with each capture's
 * outcome. This
 * class itself never touches the library.
 *
 * <p>usage: ReloadMain OUT_DIR
 */
public final class ReloadMain {
    static final int LOADERS = 6;
    static final String PARKED_NAME = "corvane-parked-reload";

    private ReloadMain() {
    }

    public static void main(String[] args) throws Exception {
        ChildMain child = ChildMain.inFolder(args[0]);
        Path captures = child.captures();
        URL classes = Path.of(ChildJvm.classPath()).toUri().toURL();
        ParkedThread parked = ParkedThread.start(PARKED_NAME, 5);
        List<String> before = Descriptors.open();
        for (int i = 0; i < LOADERS; i++) {
            String answer = null;
            // The previous loader's library stays loaded until the cleaner has run after the
            // loader was collected; until then a load from another loader is refused: try again.
            for (int attempt = 0; attempt < 100 && answer == null; attempt++) {
                try {
                    answer = captureInFreshLoader(classes, captures);
                } catch (InvocationTargetException e) {
                    if (!(e.getCause() instanceof UnsatisfiedLinkError)) {
                        throw e;
                    }
                    System.gc();
                    Thread.sleep(100);
                }
            }
            boolean dump = answer != null && answer.contains("\"" + PARKED_NAME + "\"");
            child.report("capture-" + i, dump ? "dump" : answer);
            child.report("global-refs-" + i, Dumps.globalRefs(answer));
            child.report("collected-" + i, collect());
            if (i == 0) {
                child.report("descriptors-after-first", Descriptors.openSettledTo(before));
            }
        }
        List<String> after = Descriptors.openSettledTo(before);
        child.report("descriptors-before", before);
        child.report("descriptors-after", after);
        child.writeReport();
        parked.close();
    }

    /** The loader of the latest capture, held weakly so that it can be collected. */
    private static WeakReference<ClassLoader> lastLoader = new WeakReference<>(null);

    /** Loads the library from a new loader's own copy of its classes and captures once. */
    private static String captureInFreshLoader(URL classes, Path captures) throws Exception {
        try (URLClassLoader loader = new URLClassLoader(new URL[] {classes}, ClassLoader.getPlatformClassLoader())) {
            lastLoader = new WeakReference<>(loader);
            loader.loadClass("com.veldmark.corvane.CorvaneLibrary").getMethod("load").invoke(null);
            Method capture = loader.loadClass("com.veldmark.corvane.trace.NativeManager")
                    .getMethod("nativeRequestStackDumpPath", String.class);
            return (String) capture.invoke(null, captures.toString());
        }
    }

    /** Collects until the latest loader is gone, for at most about 10 s; answers whether it went. */
    private static boolean collect() throws InterruptedException {
        for (int i = 0; i < 100 && lastLoader.get() != null; i++) {
            System.gc();
            Thread.sleep(100);
        }
        return lastLoader.get() == null;
    }
}
