#include "capture/virtual/AttachedThread.h"

#include <system_error>
#include <thread>

namespace corvane::capture {

bool RunOnAttachedThread(JavaVM* pVm, const char* pName, AttachedWork work, void* pContext) {
    bool bRan = false;
    try {
        std::thread helper([&] {
            JNIEnv* pEnv = nullptr;
            JavaVMAttachArgs args{JNI_VERSION_1_2, const_cast<char*>(pName), nullptr};
            if (pVm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&pEnv), &args) != JNI_OK ||
                pEnv == nullptr) {
                return;
            }
            work(pEnv, pContext);
            // A pending exception would be reported as the thread's uncaught one at detach.
            if (pEnv->ExceptionCheck()) pEnv->ExceptionClear();
            pVm->DetachCurrentThread();
            bRan = true;
        });
        helper.join();
    } catch (const std::system_error&) {  // no thread could be started
        return false;
    }
    return bRan;
}

}  // namespace corvane::capture
