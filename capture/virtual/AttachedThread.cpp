#include "capture/virtual/AttachedThread.h"

#include <atomic>

#include "capture/virtual/AttachedThread_testing.h"

namespace corvane::capture {

namespace {

std::atomic<int> g_iStarted{0};

struct Attachment {
    JavaVM* pVm;
    const char* pName;
    AttachedWork work;
    void* pContext;
    bool bRan;
};

void AttachAndRun(void* pContext) {
    auto* pAttachment = static_cast<Attachment*>(pContext);
    JNIEnv* pEnv = nullptr;
    JavaVMAttachArgs args{JNI_VERSION_1_2, const_cast<char*>(pAttachment->pName), nullptr};
    JavaVM* pVm = pAttachment->pVm;
    if (pVm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&pEnv), &args) != JNI_OK ||
        pEnv == nullptr) {
        return;
    }
    pAttachment->work(pEnv, pAttachment->pContext);
    // A pending exception would be reported as the thread's uncaught one at detach.
    if (pEnv->ExceptionCheck()) pEnv->ExceptionClear();
    pVm->DetachCurrentThread();
    pAttachment->bRan = true;
}

}  // namespace

bool RunOnAttachedThread(JavaVM* pVm, const char* pName, AttachedWork work, void* pContext) {
    Attachment attachment{pVm, pName, work, pContext, false};
    if (!RunOnNewThread(&AttachAndRun, &attachment, kWalkStackBytes)) return false;
    g_iStarted.fetch_add(1, std::memory_order_relaxed);
    return attachment.bRan;
}

int AttachedThreadsStarted() { return g_iStarted.load(std::memory_order_relaxed); }

}  // namespace corvane::capture
