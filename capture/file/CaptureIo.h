// The calls a capture makes on the capture file and the console, gathered in one table that
// every build uses, so that tests can fail any of them. Production code calls through
// g_captureIo; a test swaps single entries and puts them back (tests/fakes/SeamScope.h).
// Constant-initialised. On Windows the descriptors are those of this library's C runtime,
// except the console's, which are the JVM's runtime's (see bridge/JvmRuntime_windows.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace corvane::capture {

struct CaptureIo {
    // The capture file.
    char* (*tmpnam)(char* pBuf);
    int (*open)(const char* pPath, int iFlags, unsigned int uMode);
    int (*close)(int iFd);
    int (*fstat)(int iFd, struct stat* pStat);
    long (*read)(int iFd, void* pBuf, std::size_t uCount);
    void* (*malloc)(std::size_t uSize);
    // A new file with no name in the directory pPath, open read-write, owner-only, close-on-exec
    // (Linux: O_TMPFILE); -1 with errno set (EOPNOTSUPP where the system has no such files).
    // POSIX systems; Windows leaves it null.
    int (*openNameless)(const char* pPath);
    // A descriptor reading from its start the file that iFd has open, opened anew where the
    // system can (so that closing iFd ends its writing), else a copy of iFd; -1 with errno set.
    // POSIX systems.
    int (*reopenForReading)(int iFd);
    // Relative to the capture file's directory, held open (POSIX systems; Windows holds the
    // file by deleting it when its last handle closes, and leaves these null).
    int (*openDir)(const char* pPath);
    int (*openAt)(int iDir, const char* pName, int iFlags, unsigned int uMode);
    int (*unlinkAt)(int iDir, const char* pName);
    // Windows (POSIX systems leave it null, and Windows leaves open null): creates pPath, in
    // UTF-16, as a new file open for reading and writing, that the current user alone may open,
    // that the system deletes when its last handle closes, and that programs the application
    // starts do not inherit. Answers this library's runtime's descriptor of it (text mode), or
    // -1 with errno set (EEXIST: the name is taken).
    int (*createOwnerOnly)(const wchar_t* pPath);

    // The console descriptor: copied, switched to the capture file and back (only where the
    // JVM prints nothing but to its console), and written.
    int (*dup)(int iFd);
    int (*dup2)(int iFrom, int iTo);
    // Whether the descriptor is open for writing: a descriptor 1 the process started without
    // may have been reused by a file the JVM reads.
    bool (*consoleAcceptsWrites)(int iFd);
    // Writes all of a text; false when a write failed.
    bool (*writeConsole)(int iFd, const char* pText, std::size_t uLength);
};

extern CaptureIo g_captureIo;

// The file with no name of this system (capture/file/NamelessFile_linux.cpp), or its stand-in that
// refuses with EOPNOTSUPP (capture/file/NamelessFileRefused.cpp).
int OpenNamelessFile(const char* pDir);

// The calls relative to a directory descriptor (openAt, unlinkAt): the system's openat and
// unlinkat, linked in (capture/file/AtCallsLinked.cpp), or, where a supported system release may
// lack them, looked up at run time, with the path calls in their place where they are missing
// (capture/file/AtCalls_macos.cpp: macOS has them from 10.10 on). -1 with errno set.
int OpenAtDirectory(int iDir, const char* pName, int iFlags, unsigned int uMode);
int UnlinkAtDirectory(int iDir, const char* pName);

// Writes all of a text through write(pText, uLength), which answers the bytes it wrote (0 or
// less: failed); false when a write failed.
template <typename Write>
bool WriteWhole(Write write, const char* pText, std::size_t uLength) {
    while (uLength > 0) {
        const long iWritten = write(pText, uLength);
        if (iWritten <= 0) return false;
        pText += iWritten;
        uLength -= static_cast<std::size_t>(iWritten);
    }
    return true;
}

}  // namespace corvane::capture
