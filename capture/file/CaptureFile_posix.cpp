// POSIX systems: the capture file is held by descriptor alone. Where the system can, it never
// has a name; elsewhere it is created in its directory, held open only for that instant, and its
// name is removed at once, relative to that directory (renaming or moving the directory
// meanwhile cannot make the removal miss the file or hit another one).
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "capture/Capture.h"
#include "capture/console/WriterWait.h"
#include "capture/file/CaptureFile.h"
#include "capture/file/CaptureIo.h"

namespace corvane::capture {

namespace {

// The directory part of pPath (up to its last separator) opened for use with the *at calls.
int OpenDirectoryOf(const char* pPath, const char* pName) {
    if (pName == pPath) return g_captureIo.openDir(".");
    const std::size_t uLength = pName - pPath - 1 == 0 ? 1 : static_cast<std::size_t>(pName - pPath - 1);
    std::unique_ptr<char[]> pDir(new (std::nothrow) char[uLength + 1]);
    if (pDir == nullptr) return -1;
    std::memcpy(pDir.get(), pPath, uLength);
    pDir[uLength] = '\0';
    return g_captureIo.openDir(pDir.get());
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Closes iFd and leaves errno as it was.
void CloseKeepingErrno(int iFd) {
    const int iErrno = errno;
    g_captureIo.close(iFd);
    errno = iErrno;
}

}  // namespace

bool CaptureFile::CreateNameless(const char* pDir) {
    Remove();
    m_iFd = g_captureIo.openNameless(pDir);
    return m_iFd >= 0;
}

// What a system or file system without such files answers: EOPNOTSUPP (a file system that
// lacks them), EISDIR or EINVAL (a kernel that takes the flag for another), ENOENT (a kernel
// older than the flag; a directory that is missing fails the named way the same).
bool CaptureFile::NamelessRefused(int iErrno) {
    return iErrno == EOPNOTSUPP || iErrno == EISDIR || iErrno == EINVAL || iErrno == ENOENT;
}

bool CaptureFile::Create(const char* pPath) {
    Remove();
    // The file's own copy of its path, made before the file is: a name whose removal fails now
    // is removed through it later, whatever becomes of the caller's text meanwhile.
    const std::size_t uPathBytes = std::strlen(pPath) + 1;
    std::unique_ptr<char[]> pOwnedPath(new (std::nothrow) char[uPathBytes]);
    if (pOwnedPath == nullptr) {
        errno = ENOMEM;
        return false;
    }
    std::memcpy(pOwnedPath.get(), pPath, uPathBytes);
    pPath = pOwnedPath.get();
    const char* pSlash = std::strrchr(pPath, '/');
    const char* pName = pSlash == nullptr ? pPath : pSlash + 1;
    const int iDir = OpenDirectoryOf(pPath, pName);
    if (iDir < 0) return false;
    m_iFd = g_captureIo.openAt(iDir, pName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_iFd < 0) {
        CloseKeepingErrno(iDir);
        return false;
    }
    if (g_captureIo.unlinkAt(iDir, pName) == 0) {
        g_captureIo.close(iDir);
        return true;
    }
    // The name could not be removed now: it is tried again when the capture ends.
    m_iDir = iDir;
    m_pOwnedPath = std::move(pOwnedPath);
    m_pName = pName;
    m_pPath = pPath;
    return true;
}

bool CaptureFile::NameOfOpenFile(char* pBuffer, std::size_t uSize) const {
    const int iLength = std::snprintf(pBuffer, uSize, "/proc/self/fd/%d", m_iFd);
    if (iLength <= 0 || static_cast<std::size_t>(iLength) >= uSize) return false;
    return StillNamedBy(pBuffer);  // a system without such names answers no file there
}

bool CaptureFile::StillNamedBy(const char* pPath) const {
    struct stat sOurs {};
    struct stat sNamed {};
    return pPath != nullptr && m_iFd >= 0 && g_captureIo.fstat(m_iFd, &sOurs) == 0 && ::stat(pPath, &sNamed) == 0 &&
           SameFile(sOurs, sNamed);
}

void CaptureFile::EndWriting() {
    if (m_iFd < 0 || m_iReadFd >= 0) return;
    m_iReadFd = g_captureIo.reopenForReading(m_iFd);
    if (m_iReadFd < 0) return;  // nothing to read through: the capture fails as for a failed fstat
    WriterWait writers(m_iReadFd);
    g_captureIo.close(m_iFd);
    m_iFd = -1;
    writers.Wait(kWriterWaitMs);
}

int CaptureFile::OpenForReading() { return m_iReadFd; }

void CaptureFile::Remove() {
    if (m_iFd >= 0) g_captureIo.close(m_iFd);
    if (m_iReadFd >= 0) g_captureIo.close(m_iReadFd);
    if (m_iDir >= 0) {
        g_captureIo.unlinkAt(m_iDir, m_pName);
        g_captureIo.close(m_iDir);
    }
    m_iFd = m_iReadFd = m_iDir = -1;
    m_pName = m_pPath = nullptr;
    m_pOwnedPath.reset();
}

}  // namespace corvane::capture
