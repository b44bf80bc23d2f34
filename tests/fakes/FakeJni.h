// A stand-in JVM for unit tests: a JavaVM whose GetEnv hands out (or refuses) a scripted
// profiler interface, and a JNIEnv that keeps the strings the library makes.
#pragma once

#include <jni.h>

#include <cstdarg>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "jni/jvmpi.h"

namespace corvane::test {

// A JVMPI interface that counts its calls and answers a set thread CPU time.
struct FakeJvmpi {
    FakeJvmpi();
    JVMPI_Interface table{};
    static jlong s_jlThreadCpuTime;
    static int s_iEnableCalls;
    static int s_iDisableCalls;
    static void Reset();
};

// A JVM's threads as the capture's walk over its thread containers (capture/virtual) asks for
// them: containers holding threads and child containers; each thread's name, id, state,
// stack and park blocker. Texts are UTF-16, so that any unit can be tried.
struct FakeFrame {
    std::u16string className;
    std::u16string methodName;
    std::optional<std::u16string> moduleName;
    std::optional<std::u16string> moduleVersion;
    std::optional<std::u16string> fileName;
    jint line = -1;
};

struct FakeThread {
    std::u16string name;
    jlong id = 0;
    bool isVirtual = true;  // a java.lang.VirtualThread; else a platform thread
    std::u16string state = u"WAITING";
    std::vector<FakeFrame> frames;
    bool stackThrows = false;
    std::optional<std::u16string> blockerClass;  // the class of the object it is parked on
    jint blockerHash = 0;
};

struct FakeContainer {
    std::vector<int> threads;    // indices into FakeJavaThreads::threads
    std::vector<int> children;   // indices into FakeJavaThreads::containers
    bool threadsThrow = false;   // threads() throws
    bool childrenThrow = false;  // children() throws
};

struct FakeJavaThreads {
    bool present = false;  // the JVM has the thread containers (and the rest the walk looks up)
    std::string missing;   // a class, method or field of that name is not found
    std::vector<FakeThread> threads;
    std::vector<FakeContainer> containers;  // [0] is the root
    int stackTraces = 0;                    // getStackTrace calls
    int nameReads = 0;                      // Thread.getName calls
    int rootCalls = 0;                      // ThreadContainers.root() calls: walks begun
    // Whether java.lang.VirtualThread was ever initialised, as Unsafe.shouldBeInitialized0 tells.
    bool virtualThreadInitialised = true;
    int initialisationAsks = 0;  // shouldBeInitialized0 calls
    // ThreadContainers.trackAllThreads(); where false, the root container's threadCount() is its
    // platform threads and countedVirtual.
    bool trackAllThreads = true;
    jlong countedVirtual = 0;
};

class FakeJavaVm {
public:
    // With a null interface GetEnv refuses JVMPI (answers JNI_EVERSION), as current JVMs do.
    explicit FakeJavaVm(JVMPI_Interface* pOffered);
    JavaVM* vm() { return &m_vm; }
    jint lastRequestedVersion() const { return m_jiRequested; }
    // GetEnv for a JNI version answers pEnv from now on (JNI_EVERSION before), or
    // JNI_EDETACHED after Detach, as on a thread the JVM does not know.
    void Attach(JNIEnv* pEnv) {
        m_pEnv = pEnv;
        m_bAttached = true;
    }
    void Detach() { m_bAttached = false; }

private:
    static jint JNICALL GetEnv(JavaVM* pVm, void** ppEnv, jint jiVersion);
    static jint JNICALL AttachCurrentThreadAsDaemon(JavaVM* pVm, void** ppEnv, void* pArgs);
    static jint JNICALL DetachCurrentThread(JavaVM* pVm);
    JavaVM m_vm{};  // first member: the callbacks find the fake from the JavaVM pointer
    JNIInvokeInterface_ m_table{};
    JVMPI_Interface* m_pOffered;
    jint m_jiRequested = 0;
    JNIEnv* m_pEnv = nullptr;
    bool m_bAttached = false;

public:  // after m_vm, which must stay the first member
    // AttachCurrentThreadAsDaemon answers JNI_ERR (a JVM shutting down).
    bool refuseAttach = false;
    int attaches = 0;  // AttachCurrentThreadAsDaemon calls answered with the JNIEnv
    int detaches = 0;
    std::string attachedName;  // the thread name the last attach gave
};

// The modified UTF-8 of a text under FakeEnv::wideUtf.
std::string ModifiedUtf8Of(const std::string& text);

// Standard UTF-8 of UTF-16 units (a lone half of a pair in three bytes).
std::string Utf8Of(const std::u16string& units);

class FakeEnv {
public:
    FakeEnv();
    FakeEnv(const FakeEnv&) = delete;
    FakeEnv& operator=(const FakeEnv&) = delete;
    JNIEnv* env() { return &m_link.env; }
    // The JavaVM that GetJavaVM answers, handing out this JNIEnv.
    FakeJavaVm& javaVm() { return m_vm; }

    // A Java string holding text (modified UTF-8 taken as is).
    jstring NewString(const std::string& text);
    // A Java string of any UTF-16 units (lone halves and U+0000 included), which
    // GetStringLength and GetStringRegion answer as they are; only those two read it.
    jstring NewStringOfUnits(const std::u16string& units);
    // The units of a string made by NewStringOfUnits, by NewString (JNI's, from UTF-16) or by
    // the fake world (FakeJavaThreads), else null.
    const std::u16string* UnitsOf(jstring jstr) const;
    // The text of a string the library returned, in UTF-8; "<null>" for a null reference.
    std::string TextOf(jstring jstr) const;
    // A Java exception is now pending (a stand-in JVM entry that throws).
    void Raise();
    // Forgets every string made so far (their references become invalid).
    void DropStrings() { m_strings.clear(); }

    bool failGetStringUtfChars = false;  // GetStringUTFChars answers null (and throws)
    // GetStringUTFRegion takes each byte b of a text as one UTF-16 unit and encodes it in
    // modified UTF-8 as a JVM would (ModifiedUtf8Of): 0x01-0x7F in one byte, zero and
    // 0x80-0xEF (as U+0000-U+00EF) in two, 0xF0-0xFF (as U+08F0-U+08FF) in three.
    bool wideUtf = false;
    bool failGetStringUtfRegion = false;  // GetStringUTFRegion writes nothing and throws
    bool failGetStringRegion = false;     // GetStringRegion writes nothing and throws
    int utfCharsHeld = 0;                 // obtained and not yet released
    // FindClass, GetMethodID, GetStaticMethodID, CallObjectMethod, CallStaticObjectMethod,
    // NewObject, NewObjectArray and NewStringUTF throw (say, OutOfMemoryError) and answer null.
    bool failCalls = false;
    // java.vm.version as jdk.internal.misc.VM.getSavedProperty answers it; empty: the JVM has
    // no such class (FindClass fails for it).
    std::string vmVersion = "17.0.15+6";
    bool failNewGlobalRef = false;  // NewGlobalRef answers null, as a JVM out of memory does
    int globalRefsHeld = 0;         // made and not yet deleted
    bool exceptionPending = false;
    int exceptionsRaised = 0;
    jint version = 0x000a0000;             // what GetVersion answers: JNI_VERSION_10, as JDK 10 to 18 do
    int failNewString = 0;                 // the next this many NewString calls throw OutOfMemoryError
    bool failEnsureLocalCapacity = false;  // it throws OutOfMemoryError and answers JNI_ENOMEM
    // PushLocalFrame succeeds this many more times, then throws OutOfMemoryError and answers
    // JNI_ENOMEM; -1: always succeeds.
    int localFramesBeforeFailing = -1;
    std::vector<const void*> deletedLocalRefs;
    FakeJavaThreads java;  // the threads, for a JVM with virtual threads

private:
    // The JNIEnv handed to the library, paired with the way back to its fake. The pair is
    // standard-layout, so a JNIEnv pointer is also the address of its pair (FakeEnv itself
    // is not: its public flags come before any private member).
    struct Link {
        JNIEnv env;
        FakeEnv* pSelf;
    };
    static FakeEnv* Self(JNIEnv* pEnv) { return reinterpret_cast<Link*>(pEnv)->pSelf; }
    static jstring JNICALL NewStringUTF(JNIEnv* pEnv, const char* pUtf);
    static jstring JNICALL NewStringUtf16(JNIEnv* pEnv, const jchar* pUnits, jsize jiLength);
    // java.lang.String's class with its concat, String(String) and valueOf(Object) are all
    // the Java this JVM has; objects are its strings and arrays.
    static jclass JNICALL GetObjectClass(JNIEnv* pEnv, jobject jo);
    static jmethodID JNICALL GetMethodID(JNIEnv* pEnv, jclass jc, const char* pName, const char* pSignature);
    static jmethodID JNICALL GetStaticMethodID(JNIEnv* pEnv, jclass jc, const char* pName,
                                               const char* pSignature);
    static jobject JNICALL CallObjectMethodV(JNIEnv* pEnv, jobject jo, jmethodID jm, va_list args);
    static jobject JNICALL CallStaticObjectMethodV(JNIEnv* pEnv, jclass jc, jmethodID jm, va_list args);
    static jobject JNICALL NewObjectV(JNIEnv* pEnv, jclass jc, jmethodID jm, va_list args);
    static jobjectArray JNICALL NewObjectArray(JNIEnv* pEnv, jsize jiLength, jclass jc, jobject joInitial);
    static jobject JNICALL NewGlobalRef(JNIEnv* pEnv, jobject jo);
    static void JNICALL DeleteGlobalRef(JNIEnv* pEnv, jobject jo);
    static jint JNICALL GetJavaVM(JNIEnv* pEnv, JavaVM** ppVm);
    // A failCalls failure: raises and answers true.
    bool Failing();
    static void JNICALL DeleteLocalRef(JNIEnv* pEnv, jobject jo);
    static const char* JNICALL GetStringUTFChars(JNIEnv* pEnv, jstring jstr, jboolean* pIsCopy);
    static void JNICALL ReleaseStringUTFChars(JNIEnv* pEnv, jstring jstr, const char* pChars);
    static jboolean JNICALL ExceptionCheck(JNIEnv* pEnv);
    static void JNICALL ExceptionClear(JNIEnv* pEnv);
    static jint JNICALL PushLocalFrame(JNIEnv* pEnv, jint jiCapacity);
    static jobject JNICALL PopLocalFrame(JNIEnv* pEnv, jobject joResult);
    static jclass JNICALL FindClass(JNIEnv* pEnv, const char* pName);
    static jsize JNICALL GetStringLength(JNIEnv* pEnv, jstring jstr);
    static void JNICALL GetStringUTFRegion(JNIEnv* pEnv, jstring jstr, jsize jiStart, jsize jiLength,
                                           char* pBuf);
    static void JNICALL GetStringRegion(JNIEnv* pEnv, jstring jstr, jsize jiStart, jsize jiLength,
                                        jchar* pBuf);
    // The calls the walk over the thread containers makes (FakeJavaThreads).
    static jint JNICALL GetVersion(JNIEnv* pEnv);
    static jfieldID JNICALL GetFieldID(JNIEnv* pEnv, jclass jc, const char* pName, const char* pSignature);
    static jobject JNICALL GetObjectField(JNIEnv* pEnv, jobject jo, jfieldID jf);
    static jint JNICALL GetIntField(JNIEnv* pEnv, jobject jo, jfieldID jf);
    static jlong JNICALL CallLongMethodV(JNIEnv* pEnv, jobject jo, jmethodID jm, va_list args);
    static jboolean JNICALL CallBooleanMethodV(JNIEnv* pEnv, jobject jo, jmethodID jm, va_list args);
    static jboolean JNICALL CallStaticBooleanMethodV(JNIEnv* pEnv, jclass jc, jmethodID jm, va_list args);
    static jfieldID JNICALL GetStaticFieldID(JNIEnv* pEnv, jclass jc, const char* pName,
                                             const char* pSignature);
    static jobject JNICALL GetStaticObjectField(JNIEnv* pEnv, jclass jc, jfieldID jf);
    static jint JNICALL CallStaticIntMethodV(JNIEnv* pEnv, jclass jc, jmethodID jm, va_list args);
    static jboolean JNICALL IsInstanceOf(JNIEnv* pEnv, jobject jo, jclass jc);
    static jboolean JNICALL IsSameObject(JNIEnv* pEnv, jobject joA, jobject joB);
    static jsize JNICALL GetArrayLength(JNIEnv* pEnv, jarray ja);
    static jobject JNICALL GetObjectArrayElement(JNIEnv* pEnv, jobjectArray ja, jsize jiIndex);
    static jint JNICALL EnsureLocalCapacity(JNIEnv* pEnv, jint jiCapacity);

    // An object of the fake world: a class, a container, a thread, a stream or array of
    // either, a thread's state, a frame, a park blocker, its class, or a UTF-16 string.
    struct Obj {
        enum class Kind {
            kClass,
            kContainer,
            kThread,
            kArray,
            kState,
            kElement,
            kBlocker,
            kBlockerClass,
            kText
        };
        explicit Obj(Kind kindOf, int iA = 0, int iB = 0) : kind(kindOf), a(iA), b(iB) {}
        Kind kind;
        int a;  // the container or thread
        int b;  // the frame
        std::string className;
        std::vector<jobject> elements;
        std::u16string text;
    };
    Obj* ObjOf(const void* p) const;
    // A method or field of a class of the fake world; null (with an exception) where not found.
    jmethodID WorldMember(jclass jc, const char* pName, const char* pSignature);
    jobject NewObj(Obj obj);
    jobject ClassObj(const std::string& name);
    jobject ThreadObj(int iThread);
    jobject ContainerObj(int iContainer);
    jobject TextObj(const std::u16string& text);
    jobject CallWorld(int iMember, jobject jo, va_list args);

    Link m_link{};
    JNINativeInterface_ m_table{};
    FakeJavaVm m_vm{nullptr};
    std::deque<std::string> m_strings;
    std::deque<std::u16string> m_unitStrings;
    std::deque<std::vector<jobject>> m_arrays;
    std::deque<Obj> m_objs;
    std::unordered_set<const void*> m_objAddresses;
    std::map<std::string, jobject> m_classes;
    std::map<int, jobject> m_threadObjs;
    std::map<int, jobject> m_containerObjs;
};

}  // namespace corvane::test
