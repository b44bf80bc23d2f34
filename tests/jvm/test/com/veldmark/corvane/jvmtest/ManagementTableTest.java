package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import java.util.HashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Test;

/**
 * The management-interface layout the library picks for the running JVM, from the version it is
 * asked for, the version its table reports and its release: the entries it calls there are
 * jmm_GetVersion and jmm_ExecuteDiagnosticCommand, as named by {@code nm} of the JVM's own
 * libjvm.so (JVM_GetManagement, the third, is found by its exported name). Prints what it found
 * in this kind of JVM: JDK 17's Zero VM (a libjvm.so of its own) and Debian's i386 JDK 17 (a
 * table of 4-byte entries) take the same layout as the Server VM of their release.
 */
class ManagementTableTest {
    @Test
    void chosenEntriesAreTheJvmsVersionAndExecutorFunctions() throws Exception {
        ManagementTableProbe.load();
        String libjvm = ManagementTableProbe.libjvmPath();
        assertNotNull(libjvm, "JVM_GetManagement not found in this process");
        Map<String, Long> symbols = jmmSymbols(libjvm);
        Assumptions.assumeFalse(symbols.isEmpty(), "skipped: nm lists no jmm_* functions in " + libjvm);
        Map<Long, String> names = new HashMap<>();
        symbols.forEach((name, offset) -> names.putIfAbsent(offset, name));

        String vmVersion = System.getProperty("java.vm.version");
        long[] row = ManagementTableProbe.chosenLayout(vmVersion);
        assertNotNull(row, "no known layout covers this JVM (" + vmVersion + ")");
        String layout = String.format("asked 0x%08x, reported 0x%08x, executor entry %d", row[0], row[1], row[2]);
        assertEquals("jmm_ExecuteDiagnosticCommand", names.get(row[3]), layout + " in " + libjvm);
        assertEquals("jmm_GetVersion", names.get(row[4]), "version entry, " + layout + " in " + libjvm);
        System.out.println(System.getProperty("java.vm.name") + " " + vmVersion + " (" + System.getProperty("os.arch")
                + "): " + layout + "; calls JVM_GetManagement, jmm_GetVersion, jmm_ExecuteDiagnosticCommand");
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
