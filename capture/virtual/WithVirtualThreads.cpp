#include "capture/virtual/WithVirtualThreads.h"

#include <cstddef>

#include "bridge/JniUtil.h"
#include "capture/CaptureTexts.h"
#include "capture/virtual/AttachedThread.h"
#include "capture/virtual/ContainerWalk.h"
#include "capture/virtual/PrintAccount.h"
#include "capture/virtual/Utf16Text.h"

namespace corvane::capture {

namespace {

// JNI_VERSION_19 (0x00130000), the version JDK 19 answers, the first release with virtual
// threads; JDK 17's jni.h does not name it. An older JVM is spared a failing look-up of the
// thread containers at every capture; from it on, the look-ups themselves decide.
constexpr jint kFirstJniVersionWithVirtualThreads = 0x00130000;

struct WalkJob {
    PrintAccount* pAccount;
    Utf16Text* pText;
    WalkOutcome outcome;
};

void WalkOnAttachedThread(JNIEnv* pEnv, void* pContext) {
    auto* pJob = static_cast<WalkJob*>(pContext);
    pJob->outcome = AppendVirtualThreads(pEnv, pJob->pAccount, pJob->pText);
}

}  // namespace

jstring WithVirtualThreads(JNIEnv* pEnv, jstring jstrPrint) {
    if (pEnv->GetVersion() < kFirstJniVersionWithVirtualThreads) return jstrPrint;
    JavaVM* pVm = nullptr;
    if (pEnv->GetJavaVM(&pVm) != JNI_OK || pVm == nullptr) return jstrPrint;
    const jsize jiPrint = pEnv->GetStringLength(jstrPrint);
    Utf16Text text;
    // The print's text first: the entries follow it, and the walk leaves to the print the threads
    // it shows with their frames, by its own account.
    if (jiPrint < 0 || text.Extend(static_cast<std::size_t>(jiPrint)) == nullptr) return jstrPrint;
    pEnv->GetStringRegion(jstrPrint, 0, jiPrint, text.Units());
    if (jni::ClearException(pEnv)) return jstrPrint;
    PrintAccount account(&text, static_cast<std::size_t>(jiPrint));
    if (!account.Scan()) return jstrPrint;

    // The walk runs Java code (the containers' streams, getStackTrace and what they call), which
    // may be the first in the process to initialise a JDK class or link a lambda's call site, on
    // paths that depend on the threads' states. Near the end of the caller's stack that would fail
    // with StackOverflowError and leave the class or call site broken for good
    // (NoClassDefFoundError at every later use, as the JVM's file dump did to the file-system
    // classes). So the walk runs on a thread of its own, with the system's default stack, attached
    // for the walk alone. Measured on JDK 25: the thread costs about 0.1-0.25 ms a capture (its
    // creation, attach and detach, and a first walk on a cold thread); checking the caller's
    // stack instead would save that only above a margin no measurement can fix for every first
    // initialisation, and needs each platform's stack bounds.
    WalkJob job{&account, &text, WalkOutcome::kNoEntries};
    if (!RunOnAttachedThread(pVm, "Corvane capture", &WalkOnAttachedThread, &job)) return jstrPrint;
    if (job.outcome != WalkOutcome::kWalked || text.Length() == static_cast<std::size_t>(jiPrint))
        return jstrPrint;

    // The print's text is copied: its string may go before the answer is made.
    pEnv->DeleteLocalRef(jstrPrint);
    const auto jiAnswer = static_cast<jsize>(text.Length());
    if (const jstring jstrAnswer = pEnv->NewString(text.Units(), jiAnswer)) return jstrAnswer;
    jni::ClearException(pEnv);  // OutOfMemoryError: the print alone, as it was
    if (const jstring jstrAnswer = pEnv->NewString(text.Units(), jiPrint)) return jstrAnswer;
    jni::ClearException(pEnv);
    return jni::NewString(pEnv, kFallback);
}

}  // namespace corvane::capture
