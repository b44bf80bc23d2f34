// Windows: the JDK's own management library, beside the JVM's library in the process. The
// JVM's jvm.dll lies in a folder of its own (server, client) under the folder that holds the
// JDK's other native libraries: bin\ from JDK 9 on, jre\bin\ in JDK 8.
#include <windows.h>

#include <cwchar>
#include <memory>
#include <new>

#include "bridge/JvmHost_testing.h"
#include "bridge/ProcAddress_windows.h"

namespace corvane::jvm {

namespace {

// The libraries that hold the JDK's executor native, with its name in each: jdk.management's
// from JDK 9 on (JDK-8042901 moved DiagnosticCommandImpl there), java.management's in JDK 8.
struct Candidate {
    const wchar_t* pFile;
    const char* pExecutor;
};
constexpr Candidate kCandidates[] = {
    {L"management_ext.dll",
     "Java_com_sun_management_internal_DiagnosticCommandImpl_executeDiagnosticCommand"},
    {L"management.dll", "Java_sun_management_DiagnosticCommandImpl_executeDiagnosticCommand"},
};
constexpr DWORD kPathUnits = 32768;  // the longest path the system takes, with its terminator

}  // namespace

JdkManagementLibrary OpenJdkManagementLibrary() {
    const HMODULE hJvm = GetModuleHandleA("jvm.dll");
    if (hJvm == nullptr) return {};
    std::unique_ptr<wchar_t[]> pPath(new (std::nothrow) wchar_t[kPathUnits]);
    if (pPath == nullptr) return {};
    const DWORD dwLength = GetModuleFileNameW(hJvm, pPath.get(), kPathUnits);
    if (dwLength == 0 || dwLength >= kPathUnits) return {};
    // The folder above the JVM's own: the path up to its second-to-last separator.
    std::size_t uFolder = 0;
    int iSeparators = 0;
    for (std::size_t u = dwLength; u > 0 && iSeparators < 2; --u) {
        if (pPath[u - 1] == L'\\' || pPath[u - 1] == L'/') {
            ++iSeparators;
            uFolder = u;
        }
    }
    if (iSeparators < 2) return {};
    for (const Candidate& candidate : kCandidates) {
        if (uFolder + std::wcslen(candidate.pFile) >= kPathUnits) return {};
        std::wcscpy(pPath.get() + uFolder, candidate.pFile);
        // Its imports (java.dll, jvm.dll) are the modules already loaded under those names.
        const HMODULE hLibrary = LoadLibraryExW(pPath.get(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (hLibrary == nullptr) continue;
        const JdkManagementLibrary library{hLibrary, ProcAddress<JdkOnLoadFn>(hLibrary, "JNI_OnLoad"),
                                           ProcAddress<JdkExecuteFn>(hLibrary, candidate.pExecutor)};
        if (library.onLoad != nullptr && library.execute != nullptr) return library;
        FreeLibrary(hLibrary);
    }
    return {};
}

void CloseJdkManagementLibrary(void* pHandle) {
    if (pHandle != nullptr) FreeLibrary(static_cast<HMODULE>(pHandle));
}

}  // namespace corvane::jvm
