// The security of a file that the current user alone may open, as the capture file is made.
#pragma once

#include <windows.h>

namespace corvane::capture {

// A security descriptor whose owner is the process's user and whose access list, protected
// from the directory's inheritable entries, grants that user alone reading, writing and
// deletion: what 0600 means on POSIX systems. Self-referencing: neither copied nor moved.
class OwnerOnlySecurity {
public:
    OwnerOnlySecurity();
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    // False when the process's user could not be read or the descriptor not built (then
    // GetLastError tells why, as it stood after the failed step).
    bool ok() const { return m_bOk; }
    // For CreateFileW: this descriptor, handle not inherited.
    SECURITY_ATTRIBUTES* Attributes() { return m_bOk ? &m_sAttributes : nullptr; }
    // The process's user (null unless ok()).
    PSID User() const { return m_bOk ? m_pUser : nullptr; }

    // What the user is granted.
    static constexpr DWORD kAccess = FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE;

private:
    bool Build();

    // TOKEN_USER with the longest SID there can be.
    alignas(TOKEN_USER) unsigned char m_aTokenUser[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
    // An access list with one entry for that SID.
    alignas(ACL) unsigned char m_aAcl[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE] = {};
    PSID m_pUser = nullptr;
    SECURITY_DESCRIPTOR m_sDescriptor{};
    SECURITY_ATTRIBUTES m_sAttributes{};
    bool m_bOk = false;
};

}  // namespace corvane::capture
