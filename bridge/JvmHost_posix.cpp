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
