// The fixed texts a capture answers in place of a dump.
#pragma once

namespace corvane::capture {

inline constexpr const char* kFallback =
    "Trace Error: Stack trace sent to the console; output could not be captured.\n"
    "Start as service or redirect console output for Corvane integrated trace.";
inline constexpr const char* kTempPathUndefined = "Trace Error: Temp Path Undefined";
inline constexpr const char* kFailedToConvert = "Trace Error: Failed to convert temp file directory";
inline constexpr const char* kUnableToGenerateName = "Trace Error: Unable to generate temp file name";
inline constexpr const char* kFailedToGenerateName = "Trace Error: Failed to generate temp file name";
inline constexpr const char* kPathLength = "Trace Error: Error Calculating length of full path";
inline constexpr const char* kNoPathMemory = "Trace Error: Failed to allocate memory for full temp file path";
inline constexpr const char* kOpenFailed =
    "Trace Error: Stack trace sent to the console; output could not be captured. Capture file open failed";
inline constexpr const char* kDupFailed =
    "Trace Error: Stack trace sent to the console; output could not be captured. Stdout dup failed";
inline constexpr const char* kSwitchFailed =
    "Trace Error: Stack trace sent to the console; output could not be captured. Stdout switch failed";
inline constexpr const char* kFstatFailed =
    "Trace Error: Stack trace sent to the console; output could not be captured. Fstat failed";
inline constexpr const char* kReadFailed =
    "Trace Error: Stack trace sent to the console; output could not be captured. Read failed";

// The line that follows the virtual threads' entries wherever the answer lists fewer of them
// than the JVM holds: the prefix, then each reason that applies, joined by kOmissionJoin, then a
// line feed. It starts with no quote (no thread header), so a reader of thread dumps passes it
// over as it does the print's own "JNI global refs" line:
//     Virtual threads not listed: 3 the JVM could not describe; the rest, no memory was left for them
inline constexpr char kOmissionPrefix[] = "Virtual threads not listed: ";
inline constexpr char kOmissionJoin[] = "; ";
// No thread could be started or attached for the walk: none is listed, if there are any.
inline constexpr char kOmittedNoThread[] = "any there are, no thread could be started to find them";
// The walk stopped where no memory was left (for its own bookkeeping or the answer's text).
inline constexpr char kOmittedNoMemory[] = "the rest, no memory was left for them";
// A thread container could not be read (its threads or the containers below it).
inline constexpr char kOmittedUnreadable[] = "those of a thread container the JVM could not list";
// After a count: threads whose stack, name or state the JVM did not give.
inline constexpr char kOmittedUndescribed[] = " the JVM could not describe";
// After a count: with -Djdk.trackAllThreads=false the JVM's root container counts the virtual
// threads started directly with the Thread API but keeps no list of them.
inline constexpr char kOmittedCounted[] =
    " started directly, which the JVM counts but does not list (-Djdk.trackAllThreads=false)";

}  // namespace corvane::capture
