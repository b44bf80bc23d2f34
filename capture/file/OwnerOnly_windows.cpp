// The owner-only security of the capture file. Built for each capture (a few calls) rather
// than kept: a capture keeps nothing for the life of the process.
#include "capture/file/OwnerOnly_windows.h"

namespace corvane::capture {

namespace {

// The access token of the process, closed on every path.
class ProcessToken {
public:
    ProcessToken() {
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &m_hToken)) m_hToken = nullptr;
    }
    ~ProcessToken() {
        if (m_hToken != nullptr) CloseHandle(m_hToken);
    }
    ProcessToken(const ProcessToken&) = delete;
    ProcessToken& operator=(const ProcessToken&) = delete;
    HANDLE get() const { return m_hToken; }

private:
    HANDLE m_hToken = nullptr;
};

}  // namespace

OwnerOnlySecurity::OwnerOnlySecurity() { m_bOk = Build(); }

bool OwnerOnlySecurity::Build() {
    // The process's user, not a thread's impersonated one: the file belongs to the JVM's user.
    const ProcessToken token;
    DWORD dwLength = 0;
    if (token.get() == nullptr ||
        !GetTokenInformation(token.get(), TokenUser, m_aTokenUser, sizeof m_aTokenUser, &dwLength)) {
        return false;
    }
    m_pUser = reinterpret_cast<TOKEN_USER*>(m_aTokenUser)->User.Sid;
    const auto pAcl = reinterpret_cast<PACL>(m_aAcl);
    // One entry, inherited by nothing (a file has no children; the flags say so all the same).
    if (!IsValidSid(m_pUser) || !InitializeAcl(pAcl, sizeof m_aAcl, ACL_REVISION) ||
        !AddAccessAllowedAceEx(pAcl, ACL_REVISION, 0, kAccess, m_pUser)) {
        return false;
    }
    // Protected: none of the directory's inheritable entries is added to the file's list.
    if (!InitializeSecurityDescriptor(&m_sDescriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&m_sDescriptor, m_pUser, FALSE) ||
        !SetSecurityDescriptorDacl(&m_sDescriptor, TRUE, pAcl, FALSE) ||
        !SetSecurityDescriptorControl(&m_sDescriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        return false;
    }
    m_sAttributes.nLength = sizeof m_sAttributes;
    m_sAttributes.lpSecurityDescriptor = &m_sDescriptor;
    m_sAttributes.bInheritHandle = FALSE;
    return true;
}

}  // namespace corvane::capture
