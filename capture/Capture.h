// The thread-dump capture shared by both capture natives.
#pragma once

#include <jni.h>

#include <mutex>

#include "capture/file/CaptureFile.h"

namespace corvane::capture {

// Captures are serialised process-wide: two that overlapped would interleave their
// switches of descriptor 1 and could leave it pointing at a deleted capture file. Nothing
// that can block on the console runs under it.
std::mutex& CaptureLock();

// How long a capture waits for writers still holding the capture file (see WriterWait).
inline constexpr int kWriterWaitMs = 100;

// How many generated names are tried when the name is taken (a file, or a planted link).
inline constexpr int kNameAttempts = 16;

// Marks the calling thread as capturing for its life. Code that a capture runs on its own
// thread (an MBean server builder of the application's, say) and that captures again must
// not wait for the capture lock its own thread holds.
class CaptureScope {
public:
    CaptureScope();
    ~CaptureScope();
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;
    // Whether the calling thread is inside a capture already.
    static bool Active();
};

// What a capture answers, and whether the stacks must go to the console: that print is made
// by FinishCapture, after the capture lock is released (a console that nobody reads blocks).
struct CaptureAnswer {
    jstring jstrText = nullptr;
    bool bStacksToConsole = false;
};

// Under the capture lock, with the capture file created: the JVM's thread print, taken in
// memory where the JVM offers it (the console untouched, the file not written), else through
// the file with the console switched while the JVM prints (JVM_DumpAllStacks), else
// jstrReturn. The file is removed before the answer is made.
CaptureAnswer CaptureWithFile(JNIEnv* pEnv, jstring jstrReturn, CaptureFile& file);

// The capture of nativeRequestStackDumpPath, with its file in the directory jstrPath names
// (not null): the directory's text is converted, the file made under the capture lock, and
// CaptureWithFile answers. Each platform family makes the file in its own way.
CaptureAnswer CaptureInDirectory(JNIEnv* pEnv, jstring jstrReturn, jstring jstrPath);

// The answer of a failure that occurred once a capture file was attempted.
CaptureAnswer FailToConsole(JNIEnv* pEnv, const char* pText);

// What a capture native returns for jstrAnswer: the answer, or where no string was made (the
// JVM is out of memory), the fallback text made once more; where not even that can be made,
// null with the JVM's OutOfMemoryError left pending for the caller, as a JNI native that cannot
// make its result does (never a bare null the caller could take for a missing feature).
jstring AnswerOrPendingError(JNIEnv* pEnv, jstring jstrAnswer);

// Outside the capture lock: prints the stacks to the console where the answer asks for it
// (and the console is open for writing), and answers the text.
jstring FinishCapture(JNIEnv* pEnv, const CaptureAnswer& answer);

}  // namespace corvane::capture
