// Windows: the capture file is created with delete-on-close, so the system removes it when its
// last handle closes, whatever happens meanwhile to its directory's name, and also when the
// process dies in the middle of a capture. It grants access to the current user alone. It is
// read back through the same descriptor, in text mode, so CR LF line ends come back as LF.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include "capture/file/CaptureFile.h"
#include "capture/file/CaptureIo.h"

namespace corvane::capture {

namespace {

bool IdentityOf(HANDLE hFile, BY_HANDLE_FILE_INFORMATION* pInfo) {
    return hFile != INVALID_HANDLE_VALUE && GetFileInformationByHandle(hFile, pInfo) != 0;
}

}  // namespace

bool CaptureFile::Create(const wchar_t* pPath) {
    Remove();
    m_iFd = g_captureIo.createOwnerOnly(pPath);
    return m_iFd >= 0;
}

bool CaptureFile::NameOfOpenFile(char* /*pBuffer*/, std::size_t /*uSize*/) const { return false; }

bool CaptureFile::StillNamedBy(const char* pPath) const {
    if (pPath == nullptr) return false;  // the file has no narrow path here
    BY_HANDLE_FILE_INFORMATION sOurs{};
    BY_HANDLE_FILE_INFORMATION sNamed{};
    if (m_iFd < 0 || !IdentityOf(reinterpret_cast<HANDLE>(::_get_osfhandle(m_iFd)), &sOurs)) return false;
    // Opened for its identity only; a link at the name is looked at, never followed.
    const HANDLE hNamed = CreateFileA(pPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const bool bKnown = IdentityOf(hNamed, &sNamed);
    if (hNamed != INVALID_HANDLE_VALUE) CloseHandle(hNamed);
    return bKnown && sOurs.dwVolumeSerialNumber == sNamed.dwVolumeSerialNumber &&
           sOurs.nFileIndexHigh == sNamed.nFileIndexHigh && sOurs.nFileIndexLow == sNamed.nFileIndexLow;
}

// No wait for late writers: the JVM's copy of the handle is closed when the console is
// restored.
void CaptureFile::EndWriting() {}

int CaptureFile::OpenForReading() {
    if (m_iFd < 0 || ::_lseek(m_iFd, 0, SEEK_SET) != 0) return -1;
    return m_iFd;
}

void CaptureFile::Remove() {
    // Closing the last handle deletes the file; the name is never removed by path, which may
    // by now name another file.
    if (m_iFd >= 0) g_captureIo.close(m_iFd);
    m_iFd = -1;
}

}  // namespace corvane::capture
