package com.veldmark.corvane.jvmtest;

import com.veldmark.corvane.CorvaneLibrary;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * What every child program does around its own work: it loads the library first, and leaves what
 * the parent judges in its folder OUT_DIR, as texts saved one a file and as the {@code key=value}
 * lines of {@code OUT_DIR/report.txt} ({@link ChildJvm#saved} and {@link ChildJvm#report} read
 * them). Uses java.base only.
 */
final class ChildMain {
    final Path out;
    private final StringBuilder report = new StringBuilder();

    private ChildMain(Path out) {
        this.out = out;
    }

    /** Loads the library; answers the child that writes into the folder {@code outDir}. */
    static ChildMain start(String outDir) {
        CorvaneLibrary.load();
        return inFolder(outDir);
    }

    /** As {@link #start}, for a child that loads the library its own way (or not at all). */
    static ChildMain inFolder(String outDir) {
        return new ChildMain(Path.of(outDir));
    }

    /** The capture directory {@code OUT_DIR/captures}, created. */
    Path captures() throws IOException {
        return Files.createDirectories(out.resolve("captures"));
    }

    /** Writes {@code text} ("null" for none) as {@code OUT_DIR/name}, in UTF-8. */
    void save(String name, Object text) throws IOException {
        Files.writeString(out.resolve(name), String.valueOf(text), StandardCharsets.UTF_8);
    }

    /** Adds the line {@code key=value} to the report. */
    void report(String key, Object value) {
        report.append(key).append('=').append(value).append('\n');
    }

    /** Writes the lines reported so far to {@code OUT_DIR/report.txt}. */
    void writeReport() throws IOException {
        save("report.txt", report);
    }
}
