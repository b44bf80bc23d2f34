// Finding the JVM's exports, and writing to the JVM's descriptor 1, on Windows.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "bridge/JvmHost_testing.h"
#include "bridge/JvmRuntime_windows.h"

namespace corvane::jvm {

namespace {

template <typename Fn>
Fn Export(HMODULE hJvm, const char* pName) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(hJvm, pName)));
}

JvmExports Resolve() {
    // Only a JVM already in the process is asked, and never through an import: a JVM that
    // dropped an export must still load the library.
    const HMODULE hJvm = GetModuleHandleA("jvm.dll");
    if (hJvm == nullptr) return JvmExports{};
    return JvmExports{Export<GetManagementFn>(hJvm, "JVM_GetManagement"),
                      Export<DumpAllStacksFn>(hJvm, "JVM_DumpAllStacks")};
}

}  // namespace

// A JVM once found is kept (it stays for the life of the process); a process without one
// (a test program) asks again each time.
JvmExports LoadedJvmExports() {
    static const JvmExports s_exports = Resolve();
    if (s_exports.getManagement != nullptr || s_exports.dumpAllStacks != nullptr) return s_exports;
    return Resolve();
}

bool ConsoleAcceptsWrites(int iConsoleFd) {
    const auto hConsole = reinterpret_cast<HANDLE>(JvmRuntime().getOsHandle(iConsoleFd));
    return hConsole != nullptr && hConsole != INVALID_HANDLE_VALUE;
}

bool WriteToConsole(int iConsoleFd, const char* pText, std::size_t uLength) {
    // Through the JVM's runtime, so the text goes where the JVM's own print would go.
    const CrtDescriptors sCrt = JvmRuntime();
    while (uLength > 0) {
        const unsigned int uChunk = uLength > 0x10000000u ? 0x10000000u : static_cast<unsigned int>(uLength);
        const int iWritten = sCrt.write(iConsoleFd, pText, uChunk);
        if (iWritten <= 0) return false;
        pText += iWritten;
        uLength -= static_cast<std::size_t>(iWritten);
    }
    return true;
}

}  // namespace corvane::jvm
