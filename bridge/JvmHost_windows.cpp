// Finding the JVM's exports on Windows.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "bridge/JvmHost_testing.h"

namespace corvane::jvm {

namespace {

template <typename Fn>
Fn Export(HMODULE hJvm, const char* pName) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(hJvm, pName)));
}

}  // namespace

JvmExports ResolveJvmExports() {
    // Only a JVM already in the process is asked, and never through an import: a JVM that
    // dropped an export must still load the library.
    const HMODULE hJvm = GetModuleHandleA("jvm.dll");
    if (hJvm == nullptr) return JvmExports{};
    return JvmExports{Export<GetManagementFn>(hJvm, "JVM_GetManagement"),
                      Export<DumpAllStacksFn>(hJvm, "JVM_DumpAllStacks")};
}

}  // namespace corvane::jvm
