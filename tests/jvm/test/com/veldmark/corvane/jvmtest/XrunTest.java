package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The library started as an -Xrun library ({@code -XrunCorvane}): the JVM finds it as
 * libCorvane.so on the library path and calls its JVM_OnLoad, which must let the JVM start.
 */
class XrunTest {
    @Test
    void xrunLibraryLetsTheJvmStart(@TempDir Path dir) throws Exception {
        Files.createSymbolicLink(dir.resolve("libCorvane.so"), Path.of(ChildJvm.libraryPath()).toAbsolutePath());
        List<String> cmd = new ArrayList<>(List.of("env", "LD_LIBRARY_PATH=" + dir));
        cmd.addAll(ChildJvm.java());
        cmd.addAll(List.of("-Xcheck:jni", "-XX:-UsePerfData", "-XrunCorvane", "-version"));
        ChildJvm.Result result = ChildJvm.exec(cmd);
        assertEquals(0, result.exitCode(), result.output());
        assertFalse(result.output().contains("failed to init"), result.output());
        assertFalse(result.output().contains("WARNING"), result.output());
    }
}
