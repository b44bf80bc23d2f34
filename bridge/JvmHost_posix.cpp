// Finding the JVM's exports on POSIX systems.
#include <dlfcn.h>

#include "bridge/JvmHost_testing.h"

namespace corvane::jvm {

namespace {

#if defined(CORVANE_MACOS)
constexpr const char* kJvmLibraries[] = {"libjvm.dylib", "libhotspot.dylib"};
#else
constexpr const char* kJvmLibraries[] = {"libjvm.so"};
#endif

}  // namespace

JvmExports ResolveJvmExports() {
    // Only a JVM already in the process is asked: never load one, never import the symbols
    // at link time (JVMs that dropped an export would end the process at the first call).
    // First the process's global scope, where the launcher (and an embedder that does as it
    // does) loads the JVM's library, whatever that file is called and wherever it lies: every
    // HotSpot exports JVM_GetManagement.
    const JvmExports sGlobal{reinterpret_cast<GetManagementFn>(dlsym(RTLD_DEFAULT, "JVM_GetManagement")),
                             reinterpret_cast<DumpAllStacksFn>(dlsym(RTLD_DEFAULT, "JVM_DumpAllStacks"))};
    if (sGlobal.getManagement != nullptr) return sGlobal;
    // Then a library loaded into a scope of its own, by its usual leaf names (which need not
    // match the path it was loaded by).
    for (const char* pName : kJvmLibraries) {
        void* pJvm = dlopen(pName, RTLD_NOLOAD | RTLD_LAZY);
        if (pJvm == nullptr) continue;
        JvmExports sExports{reinterpret_cast<GetManagementFn>(dlsym(pJvm, "JVM_GetManagement")),
                            reinterpret_cast<DumpAllStacksFn>(dlsym(pJvm, "JVM_DumpAllStacks"))};
        dlclose(pJvm);
        return sExports;
    }
    return JvmExports{};
}

}  // namespace corvane::jvm
