// A capture's short-lived file in the caller's directory.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>

namespace corvane::capture {

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using PathBuffer = std::unique_ptr<char, FreeDeleter>;

// The part of a generated name that follows the caller's directory: the name without a
// leading "/tmp" or "/var/tmp" (so it starts with that prefix's separator), else all of it.
// The first test compares four characters of "/tmp/" on purpose: the name's separator after
// "/tmp" is kept, as the agent's directory texts expect.
inline const char* NameTail(const char* pstrTmpFileName) {
    if (std::strncmp(pstrTmpFileName, "/tmp/", 4) == 0) return pstrTmpFileName + 4;
    if (std::strncmp(pstrTmpFileName, "/var/tmp", 8) == 0) return pstrTmpFileName + 8;
    return pstrTmpFileName;
}

// The file is created read-write, exclusively, never through a link, readable and writable
// by its owner only, and not inherited by programs the application starts. It is held so that
// it goes away whatever happens meanwhile to its directory's name: on POSIX systems the
// directory is held open and the file is reopened and removed relative to it; on Windows the
// system deletes the file when its last handle closes. Used under the capture lock.
class CaptureFile {
public:
    CaptureFile() = default;
    ~CaptureFile() { Remove(); }
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // Creates the file at pPath, which the caller keeps until Remove. False when it cannot be
    // created (errno EEXIST: the name is taken, by a file or a planted link).
    bool Create(const char* pPath);
    // The read-write descriptor of the created file, and its path as given.
    int Descriptor() const { return m_iFd; }
    const char* Path() const { return m_pPath; }
    // A path that the JVM can open and that can only mean this open file ("/proc/self/fd/<n>"
    // on Linux), written to pBuffer (uSize bytes); false where the system has none.
    bool NameOfOpenFile(char* pBuffer, std::size_t uSize) const;
    // Whether pPath's file is still this open file (same device and inode).
    bool StillNamedBy(const char* pPath) const;
    // Gives up the writing descriptor, once writers that still hold the file are done (at
    // most kWriterWaitMs).
    void EndWriting();
    // A descriptor reading the file from its start (owned here); -1 when there is none.
    int OpenForReading();
    // Removes the file and closes every descriptor the capture holds.
    void Remove();

private:
    const char* m_pPath = nullptr;
    const char* m_pName = nullptr;  // the last component of m_pPath (POSIX)
    int m_iDir = -1;                // the directory, held open (POSIX)
    int m_iFd = -1;
    int m_iReadFd = -1;
};

}  // namespace corvane::capture
