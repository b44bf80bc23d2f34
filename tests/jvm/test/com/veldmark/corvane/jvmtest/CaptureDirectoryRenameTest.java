package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The capture directory renamed away and back while captures run into its path (RenameRaceMain):
 * every capture file is removed wherever its directory went.
 */
class CaptureDirectoryRenameTest {
    @Test
    void renamedDirectoryKeepsNoCaptureFile(@TempDir Path out) throws Exception {
        ChildJvm child = ChildJvm.run(List.of(), RenameRaceMain.class, out.toString());
        child.assertRanClean();
        Map<String, String> report = ChildJvm.report(out);
        System.out.println("captures while renaming: " + report);
        assertTrue(Integer.parseInt(report.get("dumps")) > 0, () -> "no capture answered a dump: " + report);
        for (String name : List.of("a", "b")) {
            Path dir = out.resolve(name);
            if (Files.exists(dir)) {
                Dumps.assertEmptyDirectory(dir);
            }
        }
    }
}
