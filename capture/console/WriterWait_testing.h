// For tests that count descriptors around captures that wait for writers.
#pragma once

namespace corvane::capture {

// Makes ready, for the life of the process (until the library is unloaded), what the waits
// need (on Linux one inotify instance, otherwise nothing), so that a capture afterwards keeps
// no descriptor of its own. The first capture that waits does it too; call under the capture
// lock.
void PrepareWriterWaits();

}  // namespace corvane::capture
