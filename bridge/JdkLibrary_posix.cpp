// POSIX systems: the JDK's own management library, beside the JVM's library in the process.
// Every JDK lays its image out alike: the JVM's library in a folder of its own (server, client,
// zero, minimal) under the folder that holds the JDK's other native libraries: lib/ from JDK 9
// on, jre/lib/<cpu>/ in JDK 8.
#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <new>

#include "bridge/JvmHost_testing.h"

namespace corvane::jvm {

namespace {

#if defined(CORVANE_MACOS)
constexpr const char* kJvmLibraries[] = {"libjvm.dylib", "libhotspot.dylib"};
#define CORVANE_LIBRARY_SUFFIX ".dylib"
#else
constexpr const char* kJvmLibraries[] = {"libjvm.so"};
#define CORVANE_LIBRARY_SUFFIX ".so"
#endif

// The libraries that hold the JDK's executor native, with its name in each: jdk.management's
// from JDK 9 on (JDK-8042901 moved DiagnosticCommandImpl there), java.management's in JDK 8.
struct Candidate {
    const char* pFile;
    const char* pExecutor;
};
constexpr Candidate kCandidates[] = {
    {"libmanagement_ext" CORVANE_LIBRARY_SUFFIX,
     "Java_com_sun_management_internal_DiagnosticCommandImpl_executeDiagnosticCommand"},
    {"libmanagement" CORVANE_LIBRARY_SUFFIX,
     "Java_sun_management_DiagnosticCommandImpl_executeDiagnosticCommand"},
};

// An export of the JVM's library in the process, found as ResolveJvmExports finds it (never
// loading a JVM): in the global scope, else by the library's usual names.
void* JvmExport() {
    if (void* pExport = dlsym(RTLD_DEFAULT, "JVM_GetManagement")) return pExport;
    for (const char* pName : kJvmLibraries) {
        void* pJvm = dlopen(pName, RTLD_NOLOAD | RTLD_LAZY);
        if (pJvm == nullptr) continue;
        void* pExport = dlsym(pJvm, "JVM_GetManagement");
        dlclose(pJvm);  // the JVM's own reference keeps it loaded
        if (pExport != nullptr) return pExport;
    }
    return nullptr;
}

}  // namespace

JdkManagementLibrary OpenJdkManagementLibrary() {
    Dl_info info{};
    const void* pExport = JvmExport();
    if (pExport == nullptr || dladdr(pExport, &info) == 0 || info.dli_fname == nullptr) return {};
    // The folder above the JVM's own: the path up to its second-to-last separator.
    const char* pPath = info.dli_fname;
    std::size_t uFolder = 0;
    int iSeparators = 0;
    for (std::size_t u = std::strlen(pPath); u > 0 && iSeparators < 2; --u) {
        if (pPath[u - 1] == '/') {
            ++iSeparators;
            uFolder = u;
        }
    }
    if (iSeparators < 2) return {};
    const std::size_t uLongest = sizeof "libmanagement_ext" CORVANE_LIBRARY_SUFFIX;
    std::unique_ptr<char[]> pFile(new (std::nothrow) char[uFolder + uLongest]);
    if (pFile == nullptr) return {};
    std::memcpy(pFile.get(), pPath, uFolder);
    for (const Candidate& candidate : kCandidates) {
        std::strcpy(pFile.get() + uFolder, candidate.pFile);
        // Bound now: a library whose imports this JVM lacks is refused here, never called.
        void* pLibrary = dlopen(pFile.get(), RTLD_NOW | RTLD_LOCAL);
        if (pLibrary == nullptr) continue;
        const JdkManagementLibrary library{
            pLibrary, reinterpret_cast<JdkOnLoadFn>(dlsym(pLibrary, "JNI_OnLoad")),
            reinterpret_cast<JdkExecuteFn>(dlsym(pLibrary, candidate.pExecutor))};
        if (library.onLoad != nullptr && library.execute != nullptr) return library;
        dlclose(pLibrary);
    }
    return {};
}

void CloseJdkManagementLibrary(void* pHandle) {
    if (pHandle != nullptr) dlclose(pHandle);
}

}  // namespace corvane::jvm
