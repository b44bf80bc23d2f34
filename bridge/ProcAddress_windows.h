// An export of a loaded Windows module as the function type the caller names, or null where the
// module has none. GetProcAddress answers a FARPROC, which becomes another function type only by
// way of a data pointer.
#pragma once

#include <windows.h>

namespace corvane::jvm {

template <typename Fn>
Fn ProcAddress(HMODULE hModule, const char* pName) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(hModule, pName)));
}

}  // namespace corvane::jvm
