#include "capture/virtual/WithVirtualThreads.h"

#include <cstddef>
#include <cstdint>

#include "bridge/JniUtil.h"
#include "capture/CaptureTexts.h"
#include "capture/virtual/AttachedThread.h"
#include "capture/virtual/ContainerWalk.h"
#include "capture/virtual/PrintAccount.h"
#include "capture/virtual/Utf16Text.h"
#include "capture/virtual/VirtualThreadSignal.h"

namespace corvane::capture {

namespace {

// JNI_VERSION_19 (0x00130000), the version JDK 19 answers, the first release with virtual
// threads; JDK 17's jni.h does not name it. An older JVM is spared a failing look-up of the
// thread containers at every capture; from it on, the look-ups themselves decide.
constexpr jint kFirstJniVersionWithVirtualThreads = 0x00130000;

// Room kept for the omission line (CaptureTexts.h): its longest form with two counts of 20
// digits is under 300 units.
constexpr std::size_t kOmissionRoom = 512;

struct WalkJob {
    PrintAccount* pAccount;
    Utf16Text* pText;
    WalkReport report;
};

void WalkOnAttachedThread(JNIEnv* pEnv, void* pContext) {
    auto* pJob = static_cast<WalkJob*>(pContext);
    pJob->report = AppendVirtualThreads(pEnv, pJob->pAccount, pJob->pText);
}

// Appends the line that says what is missing, if anything is (its room was kept aside).
void AppendOmissionLine(const WalkReport& report, bool bNoThread, Utf16Text* pText) {
    pText->UseSpare();
    bool bAny = false;
    // Each reason after the prefix or the join; a count, where given, before its text.
    const auto reason = [&](const char* pReason, std::size_t uLength, std::int64_t jlCount) {
        if (bAny) {
            pText->AppendAscii(kOmissionJoin);
        } else {
            pText->AppendAscii(kOmissionPrefix);
        }
        bAny = true;
        if (jlCount > 0) pText->AppendDecimal(jlCount);
        pText->AppendAscii(pReason, uLength);
    };
    if (bNoThread) reason(kOmittedNoThread, sizeof kOmittedNoThread - 1, 0);
    if (report.uUndescribed > 0) {
        reason(kOmittedUndescribed, sizeof kOmittedUndescribed - 1,
               static_cast<std::int64_t>(report.uUndescribed));
    }
    if (report.jlCounted > 0) reason(kOmittedCounted, sizeof kOmittedCounted - 1, report.jlCounted);
    if (report.bUnreadable) reason(kOmittedUnreadable, sizeof kOmittedUnreadable - 1, 0);
    if (report.bNoMemory) reason(kOmittedNoMemory, sizeof kOmittedNoMemory - 1, 0);
    if (bAny) pText->AppendAscii('\n');
}

// The answer's string from the text; where the JVM cannot make it (OutOfMemoryError), the
// print's text and the omission line, which then also says the entries are missing for want of
// memory; else the print alone; else the fallback text. The print's own reference is deleted
// first.
jstring MakeAnswer(JNIEnv* pEnv, jstring jstrPrint, jsize jiPrint, Utf16Text* pText, const WalkReport& report,
                   bool bNoThread) {
    // The print's text is in *pText already: its string may go before the answer is made.
    pEnv->DeleteLocalRef(jstrPrint);
    const auto jiAnswer = static_cast<jsize>(pText->Length());
    if (const jstring jstrAnswer = pEnv->NewString(pText->Units(), jiAnswer)) return jstrAnswer;
    jni::ClearException(pEnv);  // OutOfMemoryError: the print and what is missing
    pText->Truncate(static_cast<std::size_t>(jiPrint));
    WalkReport withoutEntries = report;
    withoutEntries.bNoMemory = true;
    AppendOmissionLine(withoutEntries, bNoThread, pText);
    if (const jstring jstrAnswer = pEnv->NewString(pText->Units(), static_cast<jsize>(pText->Length())))
        return jstrAnswer;
    jni::ClearException(pEnv);
    if (const jstring jstrAnswer = pEnv->NewString(pText->Units(), jiPrint)) return jstrAnswer;
    jni::ClearException(pEnv);
    return jni::NewString(pEnv, kFallback);
}

}  // namespace

jstring WithVirtualThreads(JNIEnv* pEnv, jstring jstrPrint) {
    if (pEnv->GetVersion() < kFirstJniVersionWithVirtualThreads) return jstrPrint;
    // Asked after the print was taken: a JVM that has made no virtual thread by now had none
    // in the print either. Such a JVM gets no thread and no walk (VirtualThreadSignal.h).
    if (VirtualThreadsPresent(pEnv) == VirtualThreadPresence::kNone) return jstrPrint;
    JavaVM* pVm = nullptr;
    if (pEnv->GetJavaVM(&pVm) != JNI_OK || pVm == nullptr) return jstrPrint;
    const jsize jiPrint = pEnv->GetStringLength(jstrPrint);
    Utf16Text text(kMaxJavaStringUnits, kOmissionRoom);
    // The print's text first (with the room for the omission line): the entries follow it, and
    // the walk leaves to the print the threads it shows with their frames, by its own account.
    if (jiPrint < 0 || text.Extend(static_cast<std::size_t>(jiPrint)) == nullptr) return jstrPrint;
    pEnv->GetStringRegion(jstrPrint, 0, jiPrint, text.Units());
    if (jni::ClearException(pEnv)) return jstrPrint;
    PrintAccount account(&text, static_cast<std::size_t>(jiPrint));
    if (!account.Scan()) {  // no memory to read the print's account: no thread can be decided
        WalkReport noMemory;
        noMemory.bNoMemory = true;
        AppendOmissionLine(noMemory, false, &text);
        return MakeAnswer(pEnv, jstrPrint, jiPrint, &text, noMemory, false);
    }

    // The walk runs Java code (the containers' streams, getStackTrace and what they call), which
    // may be the first in the process to initialise a JDK class or link a lambda's call site, on
    // paths that depend on the threads' states. Near the end of the caller's stack that would fail
    // with StackOverflowError and leave the class or call site broken for good
    // (NoClassDefFoundError at every later use, as the JVM's file dump did to the file-system
    // classes). So the walk runs on a thread of its own, with a stack of the size the JVM gives
    // its own threads (AttachedThread.h), attached for the walk alone. Measured on JDK 25: the
    // thread costs about 0.1-0.25 ms a capture (its creation, attach and detach, and a first walk
    // on a cold thread); checking the caller's stack instead would save that only above a margin
    // no measurement can fix for every first initialisation, and needs each platform's stack
    // bounds.
    WalkJob job{&account, &text, WalkReport{}};
    const bool bNoThread = !RunOnAttachedThread(pVm, "Corvane capture", &WalkOnAttachedThread, &job);
    if (!bNoThread && job.report.outcome == WalkOutcome::kAbsent) return jstrPrint;
    AppendOmissionLine(job.report, bNoThread, &text);
    if (text.Length() == static_cast<std::size_t>(jiPrint)) return jstrPrint;
    return MakeAnswer(pEnv, jstrPrint, jiPrint, &text, job.report, bNoThread);
}

}  // namespace corvane::capture
