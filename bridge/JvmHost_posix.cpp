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

JvmExports Resolve() {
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

}  // namespace

// A JVM once found is kept (it stays for the life of the process); a process without one
// (a test program) asks again each time.
JvmExports LoadedJvmExports() {
    static const JvmExports s_exports = Resolve();
    if (s_exports.getManagement != nullptr || s_exports.dumpAllStacks != nullptr) return s_exports;
    return Resolve();
}

}  // namespace corvane::jvm
