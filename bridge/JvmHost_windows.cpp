// Finding the JVM's exports on Windows.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "bridge/JvmHost_testing.h"
#include "bridge/ProcAddress_windows.h"

namespace corvane::jvm {

JvmExports ResolveJvmExports() {
    // Only a JVM already in the process is asked, and never through an import: a JVM that
    // dropped an export must still load the library.
    const HMODULE hJvm = GetModuleHandleA("jvm.dll");
    if (hJvm == nullptr) return JvmExports{};
    return JvmExports{ProcAddress<GetManagementFn>(hJvm, "JVM_GetManagement"),
                      ProcAddress<DumpAllStacksFn>(hJvm, "JVM_DumpAllStacks")};
}

}  // namespace corvane::jvm
