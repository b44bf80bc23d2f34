// POSIX systems: the capture file's directory is held open for the length of the capture, and
// the file is created, reopened and removed relative to it, so renaming or moving the
// directory meanwhile cannot leave the file behind.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "capture/CaptureIo.h"
#include "capture/Capture.h"
#include "capture/CaptureFile.h"
#include "capture/WriterWait.h"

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

}  // namespace

bool CaptureFile::Create(const char* pPath) {
    Remove();
    const char* pSlash = std::strrchr(pPath, '/');
    m_pPath = pPath;
    m_pName = pSlash == nullptr ? pPath : pSlash + 1;
    m_iDir = OpenDirectoryOf(pPath, m_pName);
    if (m_iDir < 0) return false;
    m_iFd = g_captureIo.openAt(m_iDir, m_pName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_iFd < 0) {
        g_captureIo.close(m_iDir);
        m_iDir = -1;
        return false;
    }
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
    return m_iFd >= 0 && g_captureIo.fstat(m_iFd, &sOurs) == 0 && ::stat(pPath, &sNamed) == 0 && SameFile(sOurs, sNamed);
}

void CaptureFile::EndWriting() {
    if (m_iFd < 0) return;
    WriterWait writers(m_pPath);
    g_captureIo.close(m_iFd);
    m_iFd = -1;
    writers.Wait(kWriterWaitMs);
}

int CaptureFile::OpenForReading() {
    if (m_iReadFd < 0 && m_iDir >= 0) m_iReadFd = g_captureIo.openAt(m_iDir, m_pName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    return m_iReadFd;
}

void CaptureFile::Remove() {
    if (m_iFd >= 0) g_captureIo.close(m_iFd);
    if (m_iReadFd >= 0) g_captureIo.close(m_iReadFd);
    if (m_iDir >= 0) {
        g_captureIo.unlinkAt(m_iDir, m_pName);
        g_captureIo.close(m_iDir);
    }
    m_iFd = m_iReadFd = m_iDir = -1;
}

}  // namespace corvane::capture
