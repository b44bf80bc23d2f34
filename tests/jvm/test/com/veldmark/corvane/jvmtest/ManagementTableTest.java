package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Test;

/**
 * The library's table of management-interface layouts against the running JVM: for the version
 * this JVM answers, the entry the table names as the executor is jmm_ExecuteDiagnosticCommand and
 * the version entry is jmm_GetVersion, as named by {@code nm} of the JVM's own libjvm.so.
 */
class ManagementTableTest {
    @Test
    void tableEntriesAreTheJvmsExecutorAndVersionFunctions() throws Exception {
        ManagementTableProbe.load();
        String libjvm = ManagementTableProbe.libjvmPath();
        assertNotNull(libjvm, "JVM_GetManagement not found in this process");
        Map<String, Long> symbols = jmmSymbols(libjvm);
        Assumptions.assumeFalse(symbols.isEmpty(), "skipped: nm lists no jmm_* functions in " + libjvm);
        Map<Long, String> names = new HashMap<>();
        symbols.forEach((name, offset) -> names.putIfAbsent(offset, name));

        long[] rows = ManagementTableProbe.layouts();
        List<String> answered = new ArrayList<>();
        for (int i = 0; i < rows.length; i += 4) {
            String version = String.format("0x%08x", rows[i]);
            if (rows[i + 2] < 0) {
                continue;
            }
            answered.add(version);
            assertEquals("jmm_ExecuteDiagnosticCommand", names.get(rows[i + 2]),
                    "entry " + rows[i + 1] + " of version " + version + " in " + libjvm);
            assertEquals("jmm_GetVersion", names.get(rows[i + 3]), "version entry of " + version + " in " + libjvm);
        }
        assertFalse(answered.isEmpty(), "this JVM (" + Runtime.version() + ") answers none of the known versions");
        System.out.println(Runtime.version() + " answers management interface " + answered);
    }

    /** The jmm_* functions nm lists in the file, with their offsets. */
    private static Map<String, Long> jmmSymbols(String file) throws Exception {
        ChildJvm.Result nm = ChildJvm.exec(List.of("nm", file));
        Assumptions.assumeTrue(nm.ok(), () -> "skipped: nm failed on " + file + ": " + nm.output());
        Map<String, Long> symbols = new HashMap<>();
        for (String line : nm.output().lines().toList()) {
            String[] fields = line.trim().split("\\s+");
            if (fields.length == 3 && fields[2].startsWith("jmm_") && fields[1].equalsIgnoreCase("t")) {
                symbols.put(fields[2], Long.parseUnsignedLong(fields[0], 16));
            }
        }
        return symbols;
    }
}
