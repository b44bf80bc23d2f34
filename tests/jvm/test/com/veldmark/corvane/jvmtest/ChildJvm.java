package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import com.veldmark.corvane.CorvaneLibrary;
import java.io.File;
import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;

/**
 * Runs a main class in a fresh JVM (of this JVM's kind, see {@link #java()}, with -Xcheck:jni and
 * the same library), for behaviour that only shows on the C standard streams, at process exit or under
 * another process's limits: optionally started through a command prefix (a lower descriptor
 * limit with prlimit, other credentials with setpriv, stdout closed), with extra environment
 * variables and its own time limit, or with stdout a pipe left unread.
 */
final class ChildJvm {
    final int exitCode;
    final String stdout;
    final String stderr;

    private ChildJvm(int exitCode, String stdout, String stderr) {
        this.exitCode = exitCode;
        this.stdout = stdout;
        this.stderr = stderr;
    }

    static ChildJvm run(Class<?> mainClass, String... args) throws Exception {
        return run(List.of(), mainClass, args);
    }

    /** As {@link #run(Class, String...)}, with extra JVM options placed before the main class. */
    static ChildJvm run(List<String> jvmOptions, Class<?> mainClass, String... args) throws Exception {
        return run(List.of(), Map.of(), jvmOptions, Duration.ofSeconds(120), mainClass, args);
    }

    static ChildJvm run(List<String> prefix, Map<String, String> environment, List<String> jvmOptions,
            Duration timeout, Class<?> mainClass, String... args) throws Exception {
        return launch(prefix, environment, jvmOptions, timeout, false, mainClass, args);
    }

    /**
     * As {@link #run(List, Class, String...)}, with stdout a pipe that nobody reads: once the pipe
     * is full, every write to the child's stdout blocks. The answer's stdout is empty.
     */
    static ChildJvm runWithStdoutUnread(List<String> jvmOptions, Duration timeout, Class<?> mainClass,
            String... args) throws Exception {
        return launch(List.of(), Map.of(), jvmOptions, timeout, true, mainClass, args);
    }

    /**
     * Starts the child and answers its process at once, stdout a pipe for the caller to read and
     * stderr inherited; the caller ends it.
     */
    static Process start(List<String> jvmOptions, Class<?> mainClass, String... args) throws Exception {
        return new ProcessBuilder(command(List.of(), jvmOptions, mainClass, args))
                .redirectInput(ProcessBuilder.Redirect.from(new File("/dev/null")))
                .redirectError(ProcessBuilder.Redirect.INHERIT)
                .start();
    }

    private static List<String> command(List<String> prefix, List<String> jvmOptions, Class<?> mainClass,
            String... args) throws Exception {
        List<String> cmd = new ArrayList<>(prefix);
        cmd.addAll(java());
        cmd.add("-Xcheck:jni");
        // No hsperfdata file: the child may run as a user who owns nothing in the temp directory.
        cmd.add("-XX:-UsePerfData");
        cmd.add("-D" + CorvaneLibrary.PATH_PROPERTY + "=" + libraryPath());
        cmd.addAll(jvmOptions);
        cmd.add("-cp");
        cmd.add(classPath());
        cmd.add(mainClass.getName());
        cmd.addAll(List.of(args));
        return cmd;
    }

    private static ChildJvm launch(List<String> prefix, Map<String, String> environment, List<String> jvmOptions,
            Duration timeout, boolean stdoutUnread, Class<?> mainClass, String... args) throws Exception {
        List<String> cmd = command(prefix, jvmOptions, mainClass, args);
        Path out = Files.createTempFile("corvane-child", ".out");
        Path err = Files.createTempFile("corvane-child", ".err");
        try {
            ProcessBuilder builder = new ProcessBuilder(cmd)
                    .redirectInput(ProcessBuilder.Redirect.from(new File("/dev/null")))
                    .redirectOutput(stdoutUnread ? ProcessBuilder.Redirect.PIPE : ProcessBuilder.Redirect.to(out.toFile()))
                    .redirectError(err.toFile());
            builder.environment().putAll(environment);
            Process p = builder.start();
            try {
                if (!p.waitFor(timeout.toMillis(), TimeUnit.MILLISECONDS)) {
                    p.destroyForcibly();
                    p.waitFor(10, TimeUnit.SECONDS);
                    throw new AssertionError("child JVM did not finish in " + timeout + ": " + cmd
                            + "\n--- stderr ---\n" + read(err));
                }
            } finally {
                p.getInputStream().close();
            }
            return new ChildJvm(p.exitValue(), read(out), read(err));
        } finally {
            Files.deleteIfExists(out);
            Files.deleteIfExists(err);
        }
    }

    /**
     * The command that starts a JVM of this JVM's kind: this JVM's own java binary, through the
     * launcher it was started with (the system property {@value #LAUNCHER_PROPERTY}, words
     * separated by spaces: qemu-i386 for an i386 JVM on a kernel that cannot run it), with the
     * options that make it the same kind of JVM, passed on from this one: {@code -zero} for the
     * Zero VM, {@code -Xint}, the temporary folder, how it starts programs, the launcher, and
     * native access (JDK 22 on warns on System.load without it).
     */
    static List<String> java() {
        List<String> cmd = new ArrayList<>();
        String launcher = System.getProperty(LAUNCHER_PROPERTY, "").trim();
        if (!launcher.isEmpty()) {
            cmd.addAll(List.of(launcher.split(" +")));
        }
        cmd.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
        if (isZero()) {
            cmd.add("-zero");
        }
        for (String arg : ManagementFactory.getRuntimeMXBean().getInputArguments()) {
            if (PASSED_ON.stream().anyMatch(arg::startsWith)) {
                cmd.add(arg);
            }
        }
        return cmd;
    }

    static final String LAUNCHER_PROPERTY = "corvane.jvm.launcher";
    private static final List<String> PASSED_ON = List.of("--enable-native-access", "-Xint",
            "-Djava.io.tmpdir=", "-Djdk.lang.Process.launchMechanism=", "-D" + LAUNCHER_PROPERTY + "=");

    /** Whether this JVM is HotSpot's Zero VM (the interpreter alone, started with java -zero). */
    static boolean isZero() {
        return System.getProperty("java.vm.name", "").contains("Zero");
    }

    /**
     * A command prefix that starts the child with descriptor 1 closed (as {@code java ... >&-} in a
     * shell would), so that the first file the JVM opens takes descriptor 1.
     */
    static final List<String> STDOUT_CLOSED = List.of("sh", "-c", "exec \"$@\" >&-", "sh");

    static String libraryPath() {
        return System.getProperty(CorvaneLibrary.PATH_PROPERTY);
    }

    /** The directory the test classes were compiled into (child mains use nothing else). */
    static String classPath() throws Exception {
        return Path.of(ChildJvm.class.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
    }

    /** Runs a short command; its exit code, with its output merged into the message on failure. */
    static Result exec(List<String> cmd) throws Exception {
        Process p = new ProcessBuilder(cmd).redirectErrorStream(true).start();
        String output = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        if (!p.waitFor(60, TimeUnit.SECONDS)) {
            p.destroyForcibly();
            throw new AssertionError("did not finish in 60 s: " + cmd);
        }
        return new Result(p.exitValue(), output);
    }

    record Result(int exitCode, String output) {
        boolean ok() {
            return exitCode == 0;
        }
    }

    /** The text a child main saved as {@code name} in the folder out ({@link ChildMain#save}). */
    static String saved(Path out, String name) throws IOException {
        return Files.readString(out.resolve(name), StandardCharsets.UTF_8);
    }

    /** The key=value lines a child main wrote to report.txt in the folder out, by key. */
    static Map<String, String> report(Path out) throws IOException {
        Map<String, String> report = new HashMap<>();
        for (String line : Files.readAllLines(out.resolve("report.txt"), StandardCharsets.UTF_8)) {
            int eq = line.indexOf('=');
            report.put(line.substring(0, eq), line.substring(eq + 1));
        }
        return report;
    }

    private static String read(Path p) throws IOException {
        return new String(Files.readAllBytes(p), StandardCharsets.UTF_8);
    }

    /** Exit 0, and no -Xcheck:jni warning (its report of JNI misuse) or fatal error on stderr. */
    void assertRanClean() {
        assertEquals(0, exitCode, describe());
        assertFalse(stderr.contains("WARNING"), describe());
        assertFalse(stderr.contains("FATAL ERROR"), describe());
    }

    String describe() {
        String shownOut = stdout.length() > 20_000 ? stdout.substring(0, 20_000) + "\n[...]\n" : stdout;
        return "exit " + exitCode + "\n--- stdout ---\n" + shownOut + "--- stderr ---\n" + stderr;
    }
}
