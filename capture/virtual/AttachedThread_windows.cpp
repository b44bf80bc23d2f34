// The walk's thread on Windows: _beginthreadex with its stack reserved at that size (the
// process's default is the executable's, java.exe's own).
#include <windows.h>
// after windows.h
#include <process.h>

#include <cstdint>

#include "capture/virtual/AttachedThread.h"

namespace corvane::capture {

namespace {

struct Start {
    ThreadBody body;
    void* pContext;
};

unsigned __stdcall Trampoline(void* pArg) {
    auto* pStart = static_cast<Start*>(pArg);
    pStart->body(pStart->pContext);
    return 0;
}

}  // namespace

bool RunOnNewThread(ThreadBody body, void* pContext, std::size_t uStackBytes) {
    Start start{body, pContext};
    const std::uintptr_t uHandle = _beginthreadex(nullptr, static_cast<unsigned>(uStackBytes), &Trampoline,
                                                  &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (uHandle == 0) return false;
    const auto hThread = reinterpret_cast<HANDLE>(uHandle);
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    return true;
}

}  // namespace corvane::capture
