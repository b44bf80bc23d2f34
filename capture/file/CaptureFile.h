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

// The capture's file, open read-write, readable and writable by its owner only, not inherited
// by programs the application starts, and held by descriptor alone wherever the system allows:
// - CreateNameless makes a file that never has a name (Linux's O_TMPFILE): nothing can be left
//   in the directory, planted at the file's name or followed from it, whatever happens to the
//   process, and the file goes with its last descriptor;
// - Create makes it at a path, exclusively and never through a link; on POSIX systems its name
//   is removed at once, before the JVM is asked for anything, so a process that dies
//   mid-capture leaves nothing either; on Windows the system deletes it when its last handle
//   closes.
// The file is read back through its own descriptor (or one reopened from it), never by name.
// Used under the capture lock.
class CaptureFile {
public:
    CaptureFile() = default;
    ~CaptureFile() { Remove(); }
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // A file with no name in the directory pDir (POSIX systems). False with errno set; where
    // NamelessRefused(errno), the system or the directory's file system has no such files and
    // the named way is to be taken.
    bool CreateNameless(const char* pDir);
    static bool NamelessRefused(int iErrno);
    // Creates the file at pPath (the path is copied: the caller's text may go at once). False
    // when it cannot be created (errno EEXIST: the name is taken, by a file or a planted link;
    // ENOMEM: no room for the copy). POSIX systems.
    bool Create(const char* pPath);
    // Windows: the same with pPath in UTF-16, as the caller's directory was given; the file is
    // not known by a narrow path (Path() is null).
    bool Create(const wchar_t* pPath);
    // The read-write descriptor of the created file.
    int Descriptor() const { return m_iFd; }
    // The path the file still has (null once its name is removed, or where it never had one).
    const char* Path() const { return m_pPath; }
    // A path that the JVM can open and that can only mean this open file ("/proc/self/fd/<n>"
    // on Linux), written to pBuffer (uSize bytes); false where the system has none.
    bool NameOfOpenFile(char* pBuffer, std::size_t uSize) const;
    // Whether pPath's file is still this open file (same device and inode); false for null.
    bool StillNamedBy(const char* pPath) const;
    // Ends the writing: a reading descriptor is reopened from the writing one, which is then
    // given up once writers that still hold the file are done (at most kWriterWaitMs).
    void EndWriting();
    // A descriptor reading the file from its start (owned here); -1 when there is none.
    int OpenForReading();
    // Closes every descriptor the capture holds (and removes a name still left).
    void Remove();

private:
    // The path the file was created at, the file's own copy, kept while a name whose removal
    // failed at creation may still be removed (POSIX); m_pPath and m_pName point into it.
    std::unique_ptr<char[]> m_pOwnedPath;
    const char* m_pPath = nullptr;
    const char* m_pName = nullptr;  // a name whose removal failed at creation (POSIX)
    int m_iDir = -1;                // its directory, held open until it is removed (POSIX)
    int m_iFd = -1;
    int m_iReadFd = -1;
};

}  // namespace corvane::capture
