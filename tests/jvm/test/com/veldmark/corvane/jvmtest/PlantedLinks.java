package com.veldmark.corvane.jvmtest;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.util.HashMap;
import java.util.Map;
import java.util.stream.Collectors;
import java.util.stream.Stream;

/**
 * Links planted in a capture directory, named as the capture file's generated names are, to a
 * victim file and to a file not yet there: captures must never write through them and must leave
 * them in place.
 */
final class PlantedLinks {
    private static final byte[] VICTIM_CONTENT = "victim's own content\n".getBytes(StandardCharsets.UTF_8);
    private static final FileTime VICTIM_TIME = FileTime.fromMillis(1_000_000_000_000L);

    private final Path captures;
    private final Path victim;
    private final Path notYet;
    private final Map<Path, Path> links;

    private PlantedLinks(Path captures, Path victim, Path notYet, Map<Path, Path> links) {
        this.captures = captures;
        this.victim = victim;
        this.notYet = notYet;
        this.links = links;
    }

    /**
     * Plants a link for each of {@code names} in captures, in turn to the victim file and to the
     * file not yet there (both in tmp, outside captures).
     */
    static PlantedLinks plant(Path tmp, Path captures, String... names) throws IOException {
        Path victim = Files.write(tmp.resolve("victim.txt"), VICTIM_CONTENT);
        Files.setLastModifiedTime(victim, VICTIM_TIME);
        Path notYet = tmp.resolve("not-yet-created");
        Map<Path, Path> links = new HashMap<>();
        for (int i = 0; i < names.length; i++) {
            Path link = captures.resolve(names[i]);
            Path target = i % 2 == 0 ? victim : notYet;
            Files.createSymbolicLink(link, target);
            links.put(link, target);
        }
        return new PlantedLinks(captures, victim, notYet, links);
    }

    /**
     * The victim keeps its content and time, the missing target is still missing, every link
     * still points where it did, and the directory holds the links alone.
     */
    void assertNeverWrittenThrough() throws IOException {
        assertArrayEquals(VICTIM_CONTENT, Files.readAllBytes(victim));
        assertEquals(VICTIM_TIME, Files.getLastModifiedTime(victim));
        assertFalse(Files.exists(notYet, LinkOption.NOFOLLOW_LINKS), "a capture created the link's target");
        for (Map.Entry<Path, Path> link : links.entrySet()) {
            assertEquals(link.getValue(), Files.readSymbolicLink(link.getKey()));
        }
        try (Stream<Path> entries = Files.list(captures)) {
            assertEquals(links.keySet(), entries.collect(Collectors.toSet()));
        }
    }
}
