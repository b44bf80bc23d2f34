#include "capture/virtual/ContainerWalk.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "bridge/JniUtil.h"
#include "capture/virtual/EntryText.h"
#include "capture/virtual/IdSet.h"
#include "capture/virtual/PrintAccount.h"

namespace corvane::capture {

namespace {

constexpr char kString[] = "Ljava/lang/String;";

// How deep containers may nest (structured scopes within scopes) before the walk goes no
// further down; far beyond any real program.
constexpr int kMaxDepth = 256;

// Everything the walk asks the JVM for, looked up at each capture (nothing is kept). The JVM
// has virtual threads where all of it is there.
struct JavaIds {
    jclass jcContainers = nullptr;
    jmethodID jmRoot = nullptr;
    jmethodID jmThreads = nullptr;
    jmethodID jmChildren = nullptr;
    jmethodID jmToArray = nullptr;
    // Asked only of a root container that may count threads it does not list; neither is
    // needed for the walk itself.
    jmethodID jmTrackAll = nullptr;
    jmethodID jmThreadCount = nullptr;
    jclass jcVirtual = nullptr;
    jmethodID jmThreadId = nullptr;
    jmethodID jmName = nullptr;
    jmethodID jmState = nullptr;
    jmethodID jmStackTrace = nullptr;
    jmethodID jmEnumName = nullptr;
    jclass jcLockSupport = nullptr;
    jmethodID jmBlocker = nullptr;
    jmethodID jmGetClass = nullptr;
    jmethodID jmClassName = nullptr;
    jclass jcSystem = nullptr;
    jmethodID jmIdentityHash = nullptr;
    // StackTraceElement's fields: read directly, as they hold every part the print shows (its
    // toString leaves out the JDK modules' versions), and faster than its getters through JNI.
    jfieldID jfDeclaringClass = nullptr;
    jfieldID jfMethodName = nullptr;
    jfieldID jfFileName = nullptr;
    jfieldID jfLineNumber = nullptr;
    jfieldID jfModuleName = nullptr;
    jfieldID jfModuleVersion = nullptr;

    // In the caller's local frame (the classes stay referenced there).
    bool Lookup(JNIEnv* pEnv) {
        jcContainers = jni::FindClass(pEnv, "jdk/internal/vm/ThreadContainers");
        jmRoot = jni::GetStaticMethod(pEnv, jcContainers, "root", "()Ljdk/internal/vm/ThreadContainer;");
        const jclass jcContainer = jni::FindClass(pEnv, "jdk/internal/vm/ThreadContainer");
        jmThreads = jni::GetMethod(pEnv, jcContainer, "threads", "()Ljava/util/stream/Stream;");
        jmChildren = jni::GetMethod(pEnv, jcContainer, "children", "()Ljava/util/stream/Stream;");
        jmTrackAll = jni::GetStaticMethod(pEnv, jcContainers, "trackAllThreads", "()Z");
        jmThreadCount = jni::GetMethod(pEnv, jcContainer, "threadCount", "()J");
        jmToArray = jni::GetMethod(pEnv, jni::FindClass(pEnv, "java/util/stream/Stream"), "toArray",
                                   "()[Ljava/lang/Object;");
        jcVirtual = jni::FindClass(pEnv, "java/lang/VirtualThread");
        const jclass jcThread = jni::FindClass(pEnv, "java/lang/Thread");
        jmThreadId = jni::GetMethod(pEnv, jcThread, "threadId", "()J");
        jmName = jni::GetMethod(pEnv, jcThread, "getName", "()Ljava/lang/String;");
        jmState = jni::GetMethod(pEnv, jcThread, "getState", "()Ljava/lang/Thread$State;");
        jmStackTrace = jni::GetMethod(pEnv, jcThread, "getStackTrace", "()[Ljava/lang/StackTraceElement;");
        jmEnumName =
            jni::GetMethod(pEnv, jni::FindClass(pEnv, "java/lang/Enum"), "name", "()Ljava/lang/String;");
        jcLockSupport = jni::FindClass(pEnv, "java/util/concurrent/locks/LockSupport");
        jmBlocker =
            jni::GetStaticMethod(pEnv, jcLockSupport, "getBlocker", "(Ljava/lang/Thread;)Ljava/lang/Object;");
        jmGetClass =
            jni::GetMethod(pEnv, jni::FindClass(pEnv, "java/lang/Object"), "getClass", "()Ljava/lang/Class;");
        jmClassName =
            jni::GetMethod(pEnv, jni::FindClass(pEnv, "java/lang/Class"), "getName", "()Ljava/lang/String;");
        jcSystem = jni::FindClass(pEnv, "java/lang/System");
        jmIdentityHash = jni::GetStaticMethod(pEnv, jcSystem, "identityHashCode", "(Ljava/lang/Object;)I");
        const jclass jcElement = jni::FindClass(pEnv, "java/lang/StackTraceElement");
        jfDeclaringClass = jni::GetField(pEnv, jcElement, "declaringClass", kString);
        jfMethodName = jni::GetField(pEnv, jcElement, "methodName", kString);
        jfFileName = jni::GetField(pEnv, jcElement, "fileName", kString);
        jfLineNumber = jni::GetField(pEnv, jcElement, "lineNumber", "I");
        jfModuleName = jni::GetField(pEnv, jcElement, "moduleName", kString);
        jfModuleVersion = jni::GetField(pEnv, jcElement, "moduleVersion", kString);
        return jmRoot != nullptr && jmThreads != nullptr && jmChildren != nullptr && jmToArray != nullptr &&
               jmThreadId != nullptr && jmName != nullptr && jmState != nullptr && jmStackTrace != nullptr &&
               jmEnumName != nullptr && jmBlocker != nullptr && jmGetClass != nullptr &&
               jmClassName != nullptr && jmIdentityHash != nullptr && jfDeclaringClass != nullptr &&
               jfMethodName != nullptr && jfFileName != nullptr && jfLineNumber != nullptr &&
               jfModuleName != nullptr && jfModuleVersion != nullptr;
    }
};

// Where one string's units lie in the scratch buffer (offsets: the buffer may move as it grows).
struct Piece {
    std::size_t uAt = 0;
    std::size_t uCount = 0;
    bool bPresent = false;
};

struct FramePieces {
    Piece className;
    Piece methodName;
    Piece moduleName;
    Piece moduleVersion;
    Piece fileName;
    jint jiLine = -1;
};

// A thread the print may show, decided once every name the print may hold is known.
struct HeldThread {
    jni::GlobalRef<jobject> thread;
    jlong jlId;
};

class Walk {
public:
    Walk(JNIEnv* pEnv, const JavaIds& ids, PrintAccount* pAccount, Utf16Text* pText, WalkReport* pReport,
         bool bCountRootPlatform)
        : m_pEnv(pEnv),
          m_ids(ids),
          m_pAccount(pAccount),
          m_pText(pText),
          m_pReport(pReport),
          m_bCountRootPlatform(bCountRootPlatform) {}

    // Every thread of the container, then its children; false when the walk must stop (no room).
    bool Container(jobject joContainer, int iDepth) {
        jni::ScopedLocalFrame frame(m_pEnv, 8);
        if (!frame.ok()) return NoMemory();
        // A container whose threads cannot be listed (no memory for the array, say) is passed
        // over, and said to be; the others are still walked.
        if (const jobjectArray joThreads = ToArray(joContainer, m_ids.jmThreads)) {
            const jsize jiCount = m_pEnv->GetArrayLength(joThreads);
            if (!m_seen.Reserve(static_cast<std::size_t>(jiCount))) return NoMemory();
            for (jsize i = 0; i < jiCount; ++i) {
                const jobject joThread = m_pEnv->GetObjectArrayElement(joThreads, i);
                if (jni::ClearException(m_pEnv)) {
                    m_pReport->bUnreadable = true;
                    continue;
                }
                if (iDepth == 0 && m_bCountRootPlatform && joThread != nullptr &&
                    !m_pEnv->IsInstanceOf(joThread, m_ids.jcVirtual)) {
                    ++m_jlRootPlatform;
                }
                const bool bGoOn = First(joThread);
                m_pEnv->DeleteLocalRef(joThread);
                if (!bGoOn) return false;
            }
            m_pEnv->DeleteLocalRef(joThreads);
        } else {
            m_pReport->bUnreadable = true;
        }
        if (iDepth >= kMaxDepth) return true;
        if (const jobjectArray joChildren = ToArray(joContainer, m_ids.jmChildren)) {
            const jsize jiCount = m_pEnv->GetArrayLength(joChildren);
            for (jsize i = 0; i < jiCount; ++i) {
                const jobject joChild = m_pEnv->GetObjectArrayElement(joChildren, i);
                if (jni::ClearException(m_pEnv)) {
                    m_pReport->bUnreadable = true;
                    continue;
                }
                const bool bGoOn = joChild == nullptr || Container(joChild, iDepth + 1);
                m_pEnv->DeleteLocalRef(joChild);
                if (!bGoOn) return false;
            }
        } else {
            m_pReport->bUnreadable = true;
        }
        return true;
    }

    // The platform threads the root container listed (counted where asked for).
    jlong RootPlatformThreads() const { return m_jlRootPlatform; }

    // The threads held for the print: those it shows with their frames are its own; the others
    // (a carrier's Carrying line alone, as JDK 21 to 23 print) are described now.
    bool DescribeHeld() {
        if (m_held.empty()) return true;
        IdSet shown;
        if (!m_pAccount->Shown(&shown)) return NoMemory();
        for (HeldThread& one : m_held) {
            if (!shown.Contains(one.jlId) && !Describe(one.thread.get(), one.jlId)) return false;
        }
        return true;
    }

private:
    jobjectArray ToArray(jobject joContainer, jmethodID jmStream) {
        const jobject joStream = jni::CallObjectMethod(m_pEnv, joContainer, jmStream);
        const jobject joArray = jni::CallObjectMethod(m_pEnv, joStream, m_ids.jmToArray);
        m_pEnv->DeleteLocalRef(joStream);
        return static_cast<jobjectArray>(joArray);
    }

    // The first look at one thread of a container; false when the walk must stop.
    bool First(jobject joThread) {
        if (joThread == nullptr) return true;
        // Platform threads are the print's (and so is a virtual thread bound to an OS thread of
        // its own, on a JVM without continuations: it is no VirtualThread). Their names head the
        // print's blocks: where the print may show a thread, they are known to it.
        if (!m_pEnv->IsInstanceOf(joThread, m_ids.jcVirtual))
            return !m_pAccount->MayShowAny() || NoteName(joThread) || NoMemory();
        jlong jlId = 0;
        if (!jni::CallLongMethod(m_pEnv, joThread, m_ids.jmThreadId, &jlId)) return Undescribed();
        // Reached again through another container, or no memory to remember it.
        if (!m_seen.Insert(jlId)) return m_seen.Failed() ? NoMemory() : true;
        // Every other thread is described, whatever it does meanwhile: the print does not show it.
        if (!m_pAccount->MayShow(jlId)) return Describe(joThread, jlId);
        // A thread the print may show (its id is on a Carrying line): its name may be in the print
        // too, on the Mounted line of 21u's form.
        if (!NoteName(joThread)) return NoMemory();
        jni::GlobalRef<jobject> thread(m_pEnv, joThread);
        if (thread) {
            m_held.push_back({std::move(thread), jlId});
            return true;
        }
        // No reference to describe it through later: decided now, by the names known so far.
        IdSet shown;
        if (!m_pAccount->Shown(&shown)) return NoMemory();
        return shown.Contains(jlId) || Describe(joThread, jlId);
    }

    // Hands the thread's name to the account; false only where there is no memory. A name the
    // JVM cannot give (an exception, cleared) is passed over.
    bool NoteName(jobject joThread) {
        const auto jstrName = static_cast<jstring>(jni::CallObjectMethod(m_pEnv, joThread, m_ids.jmName));
        if (jstrName == nullptr) return true;
        m_scratch.Truncate(0);
        Piece name;
        Take(jstrName, &name);
        m_pEnv->DeleteLocalRef(jstrName);
        if (!name.bPresent) return !m_scratch.Failed();
        return m_pAccount->AddName(m_scratch.Units() + name.uAt, name.uCount);
    }

    // Appends the thread's entry, or leaves the thread out where the JVM cannot describe it
    // (counted in the report) or it has ended; false only when there is no room for the text.
    bool Describe(jobject joThread, jlong jlId) {
        jni::ScopedLocalFrame frame(m_pEnv, 16);
        if (!frame.ok()) return Undescribed();
        m_scratch.Truncate(0);
        m_frames.clear();
        const jobject joStack = jni::CallObjectMethod(m_pEnv, joThread, m_ids.jmStackTrace);
        if (joStack == nullptr) return Undescribed();
        const jobject joState = jni::CallObjectMethod(m_pEnv, joThread, m_ids.jmState);
        const auto jstrState = static_cast<jstring>(jni::CallObjectMethod(m_pEnv, joState, m_ids.jmEnumName));
        const auto jstrName = static_cast<jstring>(jni::CallObjectMethod(m_pEnv, joThread, m_ids.jmName));
        Piece state;
        Piece name;
        Take(jstrState, &state);
        Take(jstrName, &name);
        if (jni::ClearException(m_pEnv) || !state.bPresent || !name.bPresent) return UndescribedOrNoRoom();
        if (Is(state, "TERMINATED")) return true;  // ended since the walk found it

        Piece blockerClass;
        jint jiBlockerHash = 0;
        if (Is(state, "WAITING") || Is(state, "TIMED_WAITING")) {
            // Called directly: a null answer (no blocker) must not be taken for a failure, nor one for the
            // other.
            const jobject joBlocker =
                m_pEnv->CallStaticObjectMethod(m_ids.jcLockSupport, m_ids.jmBlocker, joThread);
            if (jni::ClearException(m_pEnv)) return Undescribed();
            if (joBlocker != nullptr) {
                const jobject joClass = jni::CallObjectMethod(m_pEnv, joBlocker, m_ids.jmGetClass);
                const auto jstrClass =
                    static_cast<jstring>(jni::CallObjectMethod(m_pEnv, joClass, m_ids.jmClassName));
                Take(jstrClass, &blockerClass);
                if (jni::ClearException(m_pEnv) || !blockerClass.bPresent ||
                    !jni::CallStaticIntMethod(m_pEnv, m_ids.jcSystem, m_ids.jmIdentityHash, &jiBlockerHash,
                                              joBlocker)) {
                    return UndescribedOrNoRoom();
                }
            }
        }

        const auto joFrames = static_cast<jobjectArray>(joStack);
        const jsize jiFrames = m_pEnv->GetArrayLength(joFrames);
        // Room for every reference the frames make (the element and its five strings each), all
        // let go at once when this thread's local frame is popped: deleting them one by one
        // costs a JNI call each.
        if (jiFrames > (0x7FFFFFFF - 16) / 6 || m_pEnv->EnsureLocalCapacity(jiFrames * 6 + 16) != 0) {
            jni::ClearException(m_pEnv);
            return Undescribed();
        }
        m_frames.resize(static_cast<std::size_t>(jiFrames));
        for (jsize i = 0; i < jiFrames; ++i) {
            FramePieces& pieces = m_frames[static_cast<std::size_t>(i)];
            const jobject joElement = m_pEnv->GetObjectArrayElement(joFrames, i);
            if (joElement == nullptr) {
                jni::ClearException(m_pEnv);
                return Undescribed();
            }
            // Neither the fields' reads nor the copies of their strings (in range) throw: one
            // check per frame is enough.
            Take(Field(joElement, m_ids.jfDeclaringClass), &pieces.className);
            Take(Field(joElement, m_ids.jfMethodName), &pieces.methodName);
            Take(Field(joElement, m_ids.jfModuleName), &pieces.moduleName);
            Take(Field(joElement, m_ids.jfModuleVersion), &pieces.moduleVersion);
            Take(Field(joElement, m_ids.jfFileName), &pieces.fileName);
            pieces.jiLine = m_pEnv->GetIntField(joElement, m_ids.jfLineNumber);
            if (jni::ClearException(m_pEnv) || m_scratch.Failed() || !pieces.className.bPresent ||
                !pieces.methodName.bPresent) {
                return UndescribedOrNoRoom();
            }
        }

        m_parts.resize(m_frames.size());
        for (std::size_t i = 0; i < m_frames.size(); ++i) {
            const FramePieces& pieces = m_frames[i];
            m_parts[i] =
                FrameParts{Span(pieces.className),     Span(pieces.methodName), Span(pieces.moduleName),
                           Span(pieces.moduleVersion), Span(pieces.fileName),   pieces.jiLine};
        }
        EntryParts entry;
        entry.name = Span(name);
        entry.jlId = jlId;
        entry.state = Span(state);
        entry.pFrames = m_parts.data();
        entry.uFrames = m_parts.size();
        entry.blockerClass = Span(blockerClass);
        entry.uBlockerHash = static_cast<std::uint32_t>(jiBlockerHash);
        return AppendEntry(entry, m_pText) || NoMemory();
    }

    // A thread left out because the JVM did not describe it; the walk goes on.
    bool Undescribed() {
        ++m_pReport->uUndescribed;
        return true;
    }
    // The walk stops: no memory for its bookkeeping or the text.
    bool NoMemory() {
        m_pReport->bNoMemory = true;
        return false;
    }
    bool UndescribedOrNoRoom() { return m_scratch.Failed() ? NoMemory() : Undescribed(); }

    // Copies a string's units into the scratch text (a null string: absent). The caller
    // checks for an exception; the reference stays until the thread's local frame is popped.
    void Take(jstring jstr, Piece* pPiece) {
        *pPiece = Piece{};
        if (jstr == nullptr) return;
        const jsize jiLength = m_pEnv->GetStringLength(jstr);
        const std::size_t uAt = m_scratch.Length();
        jchar* pUnits = jiLength < 0 ? nullptr : m_scratch.Extend(static_cast<std::size_t>(jiLength));
        if (pUnits == nullptr) return;  // no memory: Failed() says so
        if (jiLength > 0) m_pEnv->GetStringRegion(jstr, 0, jiLength, pUnits);
        *pPiece = Piece{uAt, static_cast<std::size_t>(jiLength), true};
    }

    jstring Field(jobject joElement, jfieldID jfField) {
        return static_cast<jstring>(m_pEnv->GetObjectField(joElement, jfField));
    }

    bool Is(const Piece& piece, const char* pAscii) const {
        std::size_t i = 0;
        for (; pAscii[i] != '\0'; ++i) {
            if (i >= piece.uCount || m_scratch.Units()[piece.uAt + i] != static_cast<jchar>(pAscii[i]))
                return false;
        }
        return i == piece.uCount;
    }

    Utf16Span Span(const Piece& piece) const {
        if (!piece.bPresent) return Utf16Span{};
        return Utf16Span{m_scratch.Units() + piece.uAt, piece.uCount, true};
    }

    JNIEnv* m_pEnv;
    const JavaIds& m_ids;
    PrintAccount* m_pAccount;
    Utf16Text* m_pText;
    WalkReport* m_pReport;
    bool m_bCountRootPlatform;
    jlong m_jlRootPlatform = 0;
    IdSet m_seen;
    std::vector<HeldThread> m_held;
    // One thread's parts at a time, kept between threads so their memory is reused.
    Utf16Text m_scratch;
    std::vector<FramePieces> m_frames;
    std::vector<FrameParts> m_parts;
};

}  // namespace

WalkReport AppendVirtualThreads(JNIEnv* pEnv, PrintAccount* pAccount, Utf16Text* pText) {
    WalkReport report;
    jni::ScopedLocalFrame frame(pEnv, 32);
    if (!frame.ok()) {
        report.outcome = WalkOutcome::kWalked;
        report.bNoMemory = true;
        return report;
    }
    JavaIds ids;
    if (!ids.Lookup(pEnv)) return report;  // kAbsent
    report.outcome = WalkOutcome::kWalked;
    const jobject joRoot = jni::CallStaticObjectMethod(pEnv, ids.jcContainers, ids.jmRoot);
    if (joRoot == nullptr) {
        report.bUnreadable = true;
        return report;
    }
    // Whether the root container lists the virtual threads started directly (JDK 21 on:
    // ThreadContainers.trackAllThreads(), from -Djdk.trackAllThreads; where it cannot be asked,
    // taken as listing them). Where it does not, it still counts them: its threadCount() is its
    // platform threads (which it lists) and those virtual threads.
    jboolean jbTrackAll = JNI_TRUE;
    if (ids.jmTrackAll != nullptr) {
        jbTrackAll = pEnv->CallStaticBooleanMethod(ids.jcContainers, ids.jmTrackAll);
        if (jni::ClearException(pEnv)) jbTrackAll = JNI_TRUE;
    }
    jlong jlRootPlatform = 0;
    try {
        Walk walk(pEnv, ids, pAccount, pText, &report, jbTrackAll == JNI_FALSE);
        if (walk.Container(joRoot, 0)) walk.DescribeHeld();
        jlRootPlatform = walk.RootPlatformThreads();
    } catch (const std::bad_alloc&) {  // no memory for the walk's own bookkeeping
        report.bNoMemory = true;
    }
    jni::ClearException(pEnv);
    if (jbTrackAll == JNI_FALSE) {
        jlong jlCount = 0;
        if (jni::CallLongMethod(pEnv, joRoot, ids.jmThreadCount, &jlCount) && jlCount > jlRootPlatform) {
            report.jlCounted = jlCount - jlRootPlatform;
        }
    }
    // The entries made are kept, whatever stopped the walk: the report says what is missing.
    return report;
}

}  // namespace corvane::capture
