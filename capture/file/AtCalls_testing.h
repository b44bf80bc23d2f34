// What the macOS build's calls relative to a directory rest on (capture/file/AtCalls_macos.cpp),
// so that tests can take a system release without openat and unlinkat (before 10.10).
#pragma once

#include "jni/macos/DirectoryPath.h"

namespace corvane::capture {

struct MacosAtCalls {
    // A system call by name, looked up at run time (null where this release lacks it).
    void* (*lookUp)(const char* pName);
    // The path a directory descriptor names now (jni/macos/DirectoryPath.h).
    int (*directoryPath)(int iDir, char* pBuf);
};

extern MacosAtCalls g_macosAtCalls;

}  // namespace corvane::capture
