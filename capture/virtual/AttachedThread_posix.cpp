// The walk's thread on POSIX systems: a pthread with its stack size set in its attributes.
#include <limits.h>
#include <pthread.h>

#include "capture/virtual/AttachedThread.h"

namespace corvane::capture {

namespace {

struct Start {
    ThreadBody body;
    void* pContext;
};

void* Trampoline(void* pArg) {
    auto* pStart = static_cast<Start*>(pArg);
    pStart->body(pStart->pContext);
    return nullptr;
}

}  // namespace

bool RunOnNewThread(ThreadBody body, void* pContext, std::size_t uStackBytes) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    // Never below the system's least (PTHREAD_STACK_MIN); a size the system refuses fails the
    // start rather than falling back to its default.
    const std::size_t uBytes = uStackBytes < static_cast<std::size_t>(PTHREAD_STACK_MIN)
                                   ? static_cast<std::size_t>(PTHREAD_STACK_MIN)
                                   : uStackBytes;
    Start start{body, pContext};
    pthread_t thread;
    const bool bStarted = pthread_attr_setstacksize(&attr, uBytes) == 0 &&
                          pthread_create(&thread, &attr, &Trampoline, &start) == 0;
    pthread_attr_destroy(&attr);
    if (!bStarted) return false;
    pthread_join(thread, nullptr);
    return true;
}

}  // namespace corvane::capture
