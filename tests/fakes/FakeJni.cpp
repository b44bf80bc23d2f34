#include "tests/fakes/FakeJni.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace corvane::test {

jlong FakeJvmpi::s_jlThreadCpuTime = 0;
int FakeJvmpi::s_iEnableCalls = 0;
int FakeJvmpi::s_iDisableCalls = 0;

namespace {
jlong JNICALL ThreadCpuTime() { return FakeJvmpi::s_jlThreadCpuTime; }
void JNICALL EnableGc() {
    ++FakeJvmpi::s_iEnableCalls;
    std::printf("<EnableGC called>\n");
}
void JNICALL DisableGc() {
    ++FakeJvmpi::s_iDisableCalls;
    std::printf("<DisableGC called>\n");
}
}  // namespace

FakeJvmpi::FakeJvmpi() {
    table.version = JVMPI_VERSION_1;
    table.GetCurrentThreadCpuTime = &ThreadCpuTime;
    table.EnableGC = &EnableGc;
    table.DisableGC = &DisableGc;
}

void FakeJvmpi::Reset() {
    s_jlThreadCpuTime = 0;
    s_iEnableCalls = 0;
    s_iDisableCalls = 0;
}

FakeJavaVm::FakeJavaVm(JVMPI_Interface* pOffered) : m_pOffered(pOffered) {
    m_table.GetEnv = &GetEnv;
    m_table.AttachCurrentThreadAsDaemon = &AttachCurrentThreadAsDaemon;
    m_table.DetachCurrentThread = &DetachCurrentThread;
    m_vm.functions = &m_table;
}

// Any thread gets the one JNIEnv: the library's attached thread runs while the caller waits.
jint JNICALL FakeJavaVm::AttachCurrentThreadAsDaemon(JavaVM* pVm, void** ppEnv, void* pArgs) {
    auto* pSelf = reinterpret_cast<FakeJavaVm*>(pVm);
    if (pSelf->refuseAttach || pSelf->m_pEnv == nullptr) return JNI_ERR;
    const auto* pAttachArgs = static_cast<const JavaVMAttachArgs*>(pArgs);
    pSelf->attachedName = pAttachArgs != nullptr && pAttachArgs->name != nullptr ? pAttachArgs->name : "";
    ++pSelf->attaches;
    *ppEnv = pSelf->m_pEnv;
    return JNI_OK;
}

jint JNICALL FakeJavaVm::DetachCurrentThread(JavaVM* pVm) {
    ++reinterpret_cast<FakeJavaVm*>(pVm)->detaches;
    return JNI_OK;
}

jint JNICALL FakeJavaVm::GetEnv(JavaVM* pVm, void** ppEnv, jint jiVersion) {
    auto* pSelf = reinterpret_cast<FakeJavaVm*>(pVm);
    pSelf->m_jiRequested = jiVersion;
    if (jiVersion != JVMPI_VERSION_1 && pSelf->m_pEnv != nullptr) {
        *ppEnv = pSelf->m_bAttached ? pSelf->m_pEnv : nullptr;
        return pSelf->m_bAttached ? JNI_OK : JNI_EDETACHED;
    }
    if (jiVersion != JVMPI_VERSION_1 || pSelf->m_pOffered == nullptr) {
        *ppEnv = nullptr;
        return JNI_EVERSION;
    }
    *ppEnv = pSelf->m_pOffered;
    return JNI_OK;
}

FakeEnv::FakeEnv() {
    m_table.NewStringUTF = &NewStringUTF;
    m_table.NewString = &NewStringUtf16;
    m_table.GetObjectClass = &GetObjectClass;
    m_table.GetMethodID = &GetMethodID;
    m_table.GetStaticMethodID = &GetStaticMethodID;
    m_table.CallObjectMethodV = &CallObjectMethodV;
    m_table.CallStaticObjectMethodV = &CallStaticObjectMethodV;
    m_table.NewObjectV = &NewObjectV;
    m_table.NewObjectArray = &NewObjectArray;
    m_table.NewGlobalRef = &NewGlobalRef;
    m_table.DeleteGlobalRef = &DeleteGlobalRef;
    m_table.GetJavaVM = &GetJavaVM;
    m_table.DeleteLocalRef = &DeleteLocalRef;
    m_table.GetStringUTFChars = &GetStringUTFChars;
    m_table.ReleaseStringUTFChars = &ReleaseStringUTFChars;
    m_table.ExceptionCheck = &ExceptionCheck;
    m_table.ExceptionClear = &ExceptionClear;
    m_table.PushLocalFrame = &PushLocalFrame;
    m_table.PopLocalFrame = &PopLocalFrame;
    m_table.FindClass = &FindClass;
    m_table.GetStringLength = &GetStringLength;
    m_table.GetStringUTFRegion = &GetStringUTFRegion;
    m_table.GetVersion = &GetVersion;
    m_table.GetFieldID = &GetFieldID;
    m_table.GetObjectField = &GetObjectField;
    m_table.GetIntField = &GetIntField;
    m_table.CallLongMethodV = &CallLongMethodV;
    m_table.CallStaticIntMethodV = &CallStaticIntMethodV;
    m_table.IsInstanceOf = &IsInstanceOf;
    m_table.IsSameObject = &IsSameObject;
    m_table.GetArrayLength = &GetArrayLength;
    m_table.GetObjectArrayElement = &GetObjectArrayElement;
    m_table.GetStringRegion = &GetStringRegion;
    m_table.EnsureLocalCapacity = &EnsureLocalCapacity;
    m_table.CallBooleanMethodV = &CallBooleanMethodV;
    m_table.CallStaticBooleanMethodV = &CallStaticBooleanMethodV;
    m_table.GetStaticFieldID = &GetStaticFieldID;
    m_table.GetStaticObjectField = &GetStaticObjectField;
    m_link.env.functions = &m_table;
    m_link.pSelf = this;
    m_vm.Attach(env());
}

jstring FakeEnv::NewString(const std::string& text) {
    m_strings.push_back(text);
    return reinterpret_cast<jstring>(&m_strings.back());
}

jstring FakeEnv::NewStringOfUnits(const std::u16string& units) {
    m_unitStrings.push_back(units);
    return reinterpret_cast<jstring>(&m_unitStrings.back());
}

const std::u16string* FakeEnv::UnitsOf(jstring jstr) const {
    if (const Obj* pObj = ObjOf(jstr)) return &pObj->text;
    for (const std::u16string& units : m_unitStrings) {
        if (reinterpret_cast<const void*>(&units) == reinterpret_cast<const void*>(jstr)) return &units;
    }
    return nullptr;
}

std::string FakeEnv::TextOf(jstring jstr) const {
    if (jstr == nullptr) return "<null>";
    if (const Obj* pObj = ObjOf(jstr)) return Utf8Of(pObj->text);
    return *reinterpret_cast<const std::string*>(jstr);
}

jstring JNICALL FakeEnv::NewStringUTF(JNIEnv* pEnv, const char* pUtf) {
    if (Self(pEnv)->Failing()) return nullptr;
    return Self(pEnv)->NewString(pUtf);
}

const char* JNICALL FakeEnv::GetStringUTFChars(JNIEnv* pEnv, jstring jstr, jboolean* pIsCopy) {
    FakeEnv* pSelf = Self(pEnv);
    if (pIsCopy != nullptr) *pIsCopy = JNI_FALSE;
    if (pSelf->failGetStringUtfChars) {
        pSelf->exceptionPending = true;  // the JVM throws OutOfMemoryError
        ++pSelf->exceptionsRaised;
        return nullptr;
    }
    ++pSelf->utfCharsHeld;
    return reinterpret_cast<const std::string*>(jstr)->c_str();
}

void JNICALL FakeEnv::ReleaseStringUTFChars(JNIEnv* pEnv, jstring, const char*) {
    --Self(pEnv)->utfCharsHeld;
}

jboolean JNICALL FakeEnv::ExceptionCheck(JNIEnv* pEnv) {
    return Self(pEnv)->exceptionPending ? JNI_TRUE : JNI_FALSE;
}

void JNICALL FakeEnv::ExceptionClear(JNIEnv* pEnv) { Self(pEnv)->exceptionPending = false; }

jint JNICALL FakeEnv::PushLocalFrame(JNIEnv* pEnv, jint) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->localFramesBeforeFailing == 0) {
        pSelf->Raise();
        return JNI_ENOMEM;
    }
    if (pSelf->localFramesBeforeFailing > 0) --pSelf->localFramesBeforeFailing;
    return 0;
}

jobject JNICALL FakeEnv::PopLocalFrame(JNIEnv*, jobject joResult) { return joResult; }

// UTF-16 units are kept as they are; TextOf shows them as standard UTF-8.
jstring JNICALL FakeEnv::NewStringUtf16(JNIEnv* pEnv, const jchar* pUnits, jsize jiLength) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->failNewString > 0) {
        --pSelf->failNewString;
        pSelf->Raise();
        return nullptr;
    }
    return static_cast<jstring>(pSelf->TextObj(
        std::u16string(reinterpret_cast<const char16_t*>(pUnits), static_cast<std::size_t>(jiLength))));
}

// A pair as one four-byte character, a lone half in three bytes.
std::string Utf8Of(const std::u16string& units) {
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00u);
        }
        if (u < 0x80) {
            text += static_cast<char>(u);
        } else if (u < 0x800) {
            text += static_cast<char>(0xC0 | (u >> 6));
            text += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            text += static_cast<char>(0xE0 | (u >> 12));
            text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (u >> 18));
            text += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return text;
}

namespace {
int g_stringClass;  // its address stands for java.lang.String
int g_concat;       // and these for String.concat, String(String) and String.valueOf(Object)
int g_stringInit;
int g_valueOf;
int g_vmClass;        // jdk.internal.misc.VM
int g_savedProperty;  // and its getSavedProperty(String)

jmethodID MethodOf(int& stand) { return reinterpret_cast<jmethodID>(&stand); }
bool Is(const char* pName, const char* pSignature, const char* pWantedName, const char* pWantedSignature) {
    return std::strcmp(pName, pWantedName) == 0 && std::strcmp(pSignature, pWantedSignature) == 0;
}
}  // namespace

namespace {

// The fake world's classes, methods and fields: a member's ID is its entry's address.
struct Member {
    const char* pOwner;
    const char* pName;
    const char* pSignature;
};
enum MemberIndexes {
    kRoot,
    kThreads,
    kChildren,
    kToArray,
    kThreadId,
    kGetName,
    kGetState,
    kGetStackTrace,
    kEnumName,
    kGetBlocker,
    kGetClass,
    kClassName,
    kIdentityHash,
    kDeclaringClass,
    kMethodName,
    kFileName,
    kLineNumber,
    kModuleName,
    kModuleVersion,
    kFindBootstrapClass,
    kTheUnsafe,
    kShouldBeInitialized,
    kTrackAllThreads,
    kThreadCount,
    kMemberCount
};
constexpr Member kMembers[kMemberCount] = {
    {"jdk/internal/vm/ThreadContainers", "root", "()Ljdk/internal/vm/ThreadContainer;"},
    {"jdk/internal/vm/ThreadContainer", "threads", "()Ljava/util/stream/Stream;"},
    {"jdk/internal/vm/ThreadContainer", "children", "()Ljava/util/stream/Stream;"},
    {"java/util/stream/Stream", "toArray", "()[Ljava/lang/Object;"},
    {"java/lang/Thread", "threadId", "()J"},
    {"java/lang/Thread", "getName", "()Ljava/lang/String;"},
    {"java/lang/Thread", "getState", "()Ljava/lang/Thread$State;"},
    {"java/lang/Thread", "getStackTrace", "()[Ljava/lang/StackTraceElement;"},
    {"java/lang/Enum", "name", "()Ljava/lang/String;"},
    {"java/util/concurrent/locks/LockSupport", "getBlocker", "(Ljava/lang/Thread;)Ljava/lang/Object;"},
    {"java/lang/Object", "getClass", "()Ljava/lang/Class;"},
    {"java/lang/Class", "getName", "()Ljava/lang/String;"},
    {"java/lang/System", "identityHashCode", "(Ljava/lang/Object;)I"},
    {"java/lang/StackTraceElement", "declaringClass", "Ljava/lang/String;"},
    {"java/lang/StackTraceElement", "methodName", "Ljava/lang/String;"},
    {"java/lang/StackTraceElement", "fileName", "Ljava/lang/String;"},
    {"java/lang/StackTraceElement", "lineNumber", "I"},
    {"java/lang/StackTraceElement", "moduleName", "Ljava/lang/String;"},
    {"java/lang/StackTraceElement", "moduleVersion", "Ljava/lang/String;"},
    {"java/lang/ClassLoader", "findBootstrapClass", "(Ljava/lang/String;)Ljava/lang/Class;"},
    {"jdk/internal/misc/Unsafe", "theUnsafe", "Ljdk/internal/misc/Unsafe;"},
    {"jdk/internal/misc/Unsafe", "shouldBeInitialized0", "(Ljava/lang/Class;)Z"},
    {"jdk/internal/vm/ThreadContainers", "trackAllThreads", "()Z"},
    {"jdk/internal/vm/ThreadContainer", "threadCount", "()J"},
};

bool IsWorldClass(const char* pName) {
    // The class of virtual threads, whose members the walk does not ask for.
    if (std::strcmp(pName, "java/lang/VirtualThread") == 0) return true;
    for (const Member& member : kMembers) {
        if (std::strcmp(member.pOwner, pName) == 0) return true;
    }
    return false;
}

int MemberIndex(const void* pId) {
    for (int i = 0; i < kMemberCount; ++i) {
        if (pId == &kMembers[i]) return i;
    }
    return -1;
}

jobject NullOr(bool bPresent, jobject jo) { return bPresent ? jo : nullptr; }
}  // namespace

bool FakeEnv::Failing() {
    if (!failCalls) return false;
    Raise();
    return true;
}

jclass JNICALL FakeEnv::GetObjectClass(JNIEnv*, jobject) { return reinterpret_cast<jclass>(&g_stringClass); }

jmethodID JNICALL FakeEnv::GetMethodID(JNIEnv* pEnv, jclass jc, const char* pName, const char* pSignature) {
    if (Self(pEnv)->Failing()) return nullptr;
    if (Self(pEnv)->ObjOf(jc) != nullptr) return Self(pEnv)->WorldMember(jc, pName, pSignature);
    if (Is(pName, pSignature, "concat", "(Ljava/lang/String;)Ljava/lang/String;")) return MethodOf(g_concat);
    if (Is(pName, pSignature, "<init>", "(Ljava/lang/String;)V")) return MethodOf(g_stringInit);
    Self(pEnv)->Raise();  // NoSuchMethodError
    return nullptr;
}

jmethodID JNICALL FakeEnv::GetStaticMethodID(JNIEnv* pEnv, jclass jc, const char* pName,
                                             const char* pSignature) {
    if (Self(pEnv)->Failing()) return nullptr;
    if (Self(pEnv)->ObjOf(jc) != nullptr) return Self(pEnv)->WorldMember(jc, pName, pSignature);
    if (Is(pName, pSignature, "valueOf", "(Ljava/lang/Object;)Ljava/lang/String;"))
        return MethodOf(g_valueOf);
    if (Is(pName, pSignature, "getSavedProperty", "(Ljava/lang/String;)Ljava/lang/String;"))
        return MethodOf(g_savedProperty);
    Self(pEnv)->Raise();  // NoSuchMethodError
    return nullptr;
}

jobject JNICALL FakeEnv::CallObjectMethodV(JNIEnv* pEnv, jobject jo, jmethodID jm, va_list args) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->Failing()) return nullptr;
    if (const int iMember = MemberIndex(jm); iMember >= 0) return pSelf->CallWorld(iMember, jo, args);
    if (jm != MethodOf(g_concat)) return nullptr;
    const auto jstrOther = va_arg(args, jstring);
    return pSelf->NewString(pSelf->TextOf(static_cast<jstring>(jo)) + pSelf->TextOf(jstrOther));
}

// valueOf of a string: the same text. getSavedProperty knows java.vm.version alone.
jobject JNICALL FakeEnv::CallStaticObjectMethodV(JNIEnv* pEnv, jclass, jmethodID jm, va_list args) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->Failing()) return nullptr;
    if (jm == MethodOf(g_savedProperty)) {
        const bool bVersion = pSelf->TextOf(va_arg(args, jstring)) == "java.vm.version";
        return bVersion ? pSelf->NewString(pSelf->vmVersion) : nullptr;
    }
    if (const int iMember = MemberIndex(jm); iMember >= 0) return pSelf->CallWorld(iMember, nullptr, args);
    if (jm != MethodOf(g_valueOf)) return nullptr;
    return pSelf->NewString(pSelf->TextOf(va_arg(args, jstring)));
}

jobject JNICALL FakeEnv::NewObjectV(JNIEnv* pEnv, jclass, jmethodID jm, va_list args) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->Failing() || jm != MethodOf(g_stringInit)) return nullptr;
    return pSelf->NewString(pSelf->TextOf(va_arg(args, jstring)));
}

jobjectArray JNICALL FakeEnv::NewObjectArray(JNIEnv* pEnv, jsize jiLength, jclass, jobject joInitial) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->Failing()) return nullptr;
    pSelf->m_arrays.emplace_back(static_cast<std::size_t>(jiLength), joInitial);
    return reinterpret_cast<jobjectArray>(&pSelf->m_arrays.back());
}

// A global reference is the object's own address.
jobject JNICALL FakeEnv::NewGlobalRef(JNIEnv* pEnv, jobject jo) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->failNewGlobalRef) return nullptr;
    ++pSelf->globalRefsHeld;
    return jo;
}

void JNICALL FakeEnv::DeleteGlobalRef(JNIEnv* pEnv, jobject jo) {
    if (jo != nullptr) --Self(pEnv)->globalRefsHeld;
}

jint JNICALL FakeEnv::GetJavaVM(JNIEnv* pEnv, JavaVM** ppVm) {
    *ppVm = Self(pEnv)->m_vm.vm();
    return JNI_OK;
}

void JNICALL FakeEnv::DeleteLocalRef(JNIEnv* pEnv, jobject jo) { Self(pEnv)->deletedLocalRefs.push_back(jo); }

void FakeEnv::Raise() {
    exceptionPending = true;
    ++exceptionsRaised;
}

// No Java classes but java.lang.String and jdk.internal.misc.VM in this JVM: other lookups fail with
// NoClassDefFoundError, as in a JVM started without the management modules.
jclass JNICALL FakeEnv::FindClass(JNIEnv* pEnv, const char* pName) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->Failing()) return nullptr;
    if (std::strcmp(pName, "java/lang/String") == 0) return reinterpret_cast<jclass>(&g_stringClass);
    if (std::strcmp(pName, "jdk/internal/misc/VM") == 0 && !Self(pEnv)->vmVersion.empty()) {
        return reinterpret_cast<jclass>(&g_vmClass);
    }
    if (pSelf->java.present && pSelf->java.missing != pName && IsWorldClass(pName)) {
        return static_cast<jclass>(pSelf->ClassObj(pName));
    }
    Self(pEnv)->Raise();
    return nullptr;
}

// Strings here hold ASCII text, one byte per UTF-16 unit (or, made by NewStringOfUnits, the
// units themselves).
jsize JNICALL FakeEnv::GetStringLength(JNIEnv* pEnv, jstring jstr) {
    if (const std::u16string* pUnits = Self(pEnv)->UnitsOf(jstr)) return static_cast<jsize>(pUnits->size());
    return static_cast<jsize>(reinterpret_cast<const std::string*>(jstr)->size());
}

void JNICALL FakeEnv::GetStringRegion(JNIEnv* pEnv, jstring jstr, jsize jiStart, jsize jiLength,
                                      jchar* pBuf) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->failGetStringRegion) {
        pSelf->exceptionPending = true;  // the JVM throws StringIndexOutOfBoundsException
        ++pSelf->exceptionsRaised;
        return;
    }
    const auto uStart = static_cast<std::size_t>(jiStart);
    const std::u16string* pUnits = pSelf->UnitsOf(jstr);
    for (std::size_t u = 0; u < static_cast<std::size_t>(jiLength); ++u) {
        pBuf[u] = pUnits != nullptr
                      ? (*pUnits)[uStart + u]
                      : static_cast<unsigned char>((*reinterpret_cast<const std::string*>(jstr))[uStart + u]);
    }
}

void JNICALL FakeEnv::GetStringUTFRegion(JNIEnv* pEnv, jstring jstr, jsize jiStart, jsize jiLength,
                                         char* pBuf) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->failGetStringUtfRegion) {
        pSelf->exceptionPending = true;  // the JVM throws StringIndexOutOfBoundsException
        ++pSelf->exceptionsRaised;
        return;
    }
    const std::string& text = *reinterpret_cast<const std::string*>(jstr);
    const std::string slice =
        text.substr(static_cast<std::size_t>(jiStart), static_cast<std::size_t>(jiLength));
    const std::string bytes = pSelf->wideUtf ? ModifiedUtf8Of(slice) : slice;
    bytes.copy(pBuf, bytes.size());
    pBuf[bytes.size()] = '\0';
}

std::string ModifiedUtf8Of(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto uUnit = static_cast<unsigned char>(c);
        if (uUnit != 0 && uUnit < 0x80) {
            out += c;
        } else if (uUnit < 0xF0) {
            out += static_cast<char>(0xC0 | (uUnit >> 6));
            out += static_cast<char>(0x80 | (uUnit & 0x3F));
        } else {
            const unsigned uWide = 0x0800u | uUnit;
            out += static_cast<char>(0xE0 | (uWide >> 12));
            out += static_cast<char>(0x80 | ((uWide >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (uWide & 0x3F));
        }
    }
    return out;
}

}  // namespace corvane::test

namespace corvane::test {

FakeEnv::Obj* FakeEnv::ObjOf(const void* p) const {
    if (p == nullptr || m_objAddresses.count(p) == 0) return nullptr;
    return const_cast<Obj*>(static_cast<const Obj*>(p));
}

jobject FakeEnv::NewObj(Obj obj) {
    m_objs.push_back(std::move(obj));
    m_objAddresses.insert(&m_objs.back());
    return reinterpret_cast<jobject>(&m_objs.back());
}

jobject FakeEnv::ClassObj(const std::string& name) {
    auto it = m_classes.find(name);
    if (it != m_classes.end()) return it->second;
    Obj obj{Obj::Kind::kClass};
    obj.className = name;
    return m_classes[name] = NewObj(std::move(obj));
}

jobject FakeEnv::ThreadObj(int iThread) {
    auto it = m_threadObjs.find(iThread);
    if (it != m_threadObjs.end()) return it->second;
    return m_threadObjs[iThread] = NewObj(Obj{Obj::Kind::kThread, iThread});
}

jobject FakeEnv::ContainerObj(int iContainer) {
    auto it = m_containerObjs.find(iContainer);
    if (it != m_containerObjs.end()) return it->second;
    return m_containerObjs[iContainer] = NewObj(Obj{Obj::Kind::kContainer, iContainer});
}

jobject FakeEnv::TextObj(const std::u16string& text) {
    Obj obj{Obj::Kind::kText};
    obj.text = text;
    return NewObj(std::move(obj));
}

jmethodID FakeEnv::WorldMember(jclass jc, const char* pName, const char* pSignature) {
    const Obj* pClass = ObjOf(jc);
    for (const Member& member : kMembers) {
        if (pClass->className == member.pOwner && std::strcmp(member.pName, pName) == 0 &&
            std::strcmp(member.pSignature, pSignature) == 0 && java.missing != pName) {
            return reinterpret_cast<jmethodID>(const_cast<Member*>(&member));
        }
    }
    Raise();  // NoSuchMethodError, NoSuchFieldError
    return nullptr;
}

jobject FakeEnv::CallWorld(int iMember, jobject jo, va_list args) {
    Obj* pObj = ObjOf(jo);
    switch (iMember) {
        case kRoot:
            ++java.rootCalls;
            return ContainerObj(0);
        case kFindBootstrapClass:
            return java.missing == "java/lang/VirtualThread" ? nullptr : ClassObj("java/lang/VirtualThread");
        case kThreads:
        case kChildren: {
            const FakeContainer& container = java.containers.at(static_cast<std::size_t>(pObj->a));
            if ((iMember == kThreads && container.threadsThrow) ||
                (iMember == kChildren && container.childrenThrow)) {
                Raise();
                return nullptr;
            }
            Obj stream{Obj::Kind::kArray};
            if (iMember == kThreads) {
                for (const int iThread : container.threads) stream.elements.push_back(ThreadObj(iThread));
            } else {
                for (const int iChild : container.children) stream.elements.push_back(ContainerObj(iChild));
            }
            return NewObj(std::move(stream));
        }
        case kToArray: {
            Obj array{Obj::Kind::kArray};
            array.elements = pObj->elements;
            return NewObj(std::move(array));
        }
        case kGetName:
            ++java.nameReads;
            return TextObj(java.threads.at(static_cast<std::size_t>(pObj->a)).name);
        case kGetState:
            return NewObj(Obj{Obj::Kind::kState, pObj->a});
        case kEnumName:
            return TextObj(java.threads.at(static_cast<std::size_t>(pObj->a)).state);
        case kGetStackTrace: {
            ++java.stackTraces;
            const FakeThread& thread = java.threads.at(static_cast<std::size_t>(pObj->a));
            if (thread.stackThrows) {
                Raise();
                return nullptr;
            }
            Obj array{Obj::Kind::kArray};
            for (std::size_t i = 0; i < thread.frames.size(); ++i) {
                array.elements.push_back(NewObj(Obj{Obj::Kind::kElement, pObj->a, static_cast<int>(i)}));
            }
            return NewObj(std::move(array));
        }
        case kGetBlocker: {
            const Obj* pThread = ObjOf(va_arg(args, jobject));
            const FakeThread& thread = java.threads.at(static_cast<std::size_t>(pThread->a));
            return NullOr(thread.blockerClass.has_value(), NewObj(Obj{Obj::Kind::kBlocker, pThread->a}));
        }
        case kGetClass:
            return NewObj(Obj{Obj::Kind::kBlockerClass, pObj->a});
        case kClassName:
            return TextObj(*java.threads.at(static_cast<std::size_t>(pObj->a)).blockerClass);
        default:
            Raise();
            return nullptr;
    }
}

jint JNICALL FakeEnv::GetVersion(JNIEnv* pEnv) { return Self(pEnv)->version; }

jfieldID JNICALL FakeEnv::GetFieldID(JNIEnv* pEnv, jclass jc, const char* pName, const char* pSignature) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->Failing()) return nullptr;
    if (pSelf->ObjOf(jc) == nullptr) {
        pSelf->Raise();
        return nullptr;
    }
    return reinterpret_cast<jfieldID>(pSelf->WorldMember(jc, pName, pSignature));
}

jobject JNICALL FakeEnv::GetObjectField(JNIEnv* pEnv, jobject jo, jfieldID jf) {
    FakeEnv* pSelf = Self(pEnv);
    const Obj* pObj = pSelf->ObjOf(jo);
    const int iMember = MemberIndex(jf);
    const FakeFrame& frame = pSelf->java.threads.at(static_cast<std::size_t>(pObj->a))
                                 .frames.at(static_cast<std::size_t>(pObj->b));
    switch (iMember) {
        case kDeclaringClass:
            return pSelf->TextObj(frame.className);
        case kMethodName:
            return pSelf->TextObj(frame.methodName);
        case kFileName:
            return frame.fileName ? pSelf->TextObj(*frame.fileName) : nullptr;
        case kModuleName:
            return frame.moduleName ? pSelf->TextObj(*frame.moduleName) : nullptr;
        case kModuleVersion:
            return frame.moduleVersion ? pSelf->TextObj(*frame.moduleVersion) : nullptr;
        default:
            return nullptr;
    }
}

jint JNICALL FakeEnv::GetIntField(JNIEnv* pEnv, jobject jo, jfieldID) {
    FakeEnv* pSelf = Self(pEnv);
    const Obj* pObj = pSelf->ObjOf(jo);
    return pSelf->java.threads.at(static_cast<std::size_t>(pObj->a))
        .frames.at(static_cast<std::size_t>(pObj->b))
        .line;
}

jlong JNICALL FakeEnv::CallLongMethodV(JNIEnv* pEnv, jobject jo, jmethodID jm, va_list) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->Failing()) return 0;
    if (MemberIndex(jm) == kThreadCount) {
        // The root's platform threads, which it lists, and the virtual ones it only counts.
        jlong jlCount = pSelf->java.countedVirtual;
        for (const int iThread : pSelf->java.containers.at(0).threads) {
            if (!pSelf->java.threads.at(static_cast<std::size_t>(iThread)).isVirtual) ++jlCount;
        }
        return jlCount;
    }
    return pSelf->java.threads.at(static_cast<std::size_t>(pSelf->ObjOf(jo)->a)).id;
}

// Unsafe.shouldBeInitialized0 of java.lang.VirtualThread.
jboolean JNICALL FakeEnv::CallBooleanMethodV(JNIEnv* pEnv, jobject, jmethodID jm, va_list) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->Failing() || MemberIndex(jm) != kShouldBeInitialized) {
        pSelf->Raise();
        return JNI_FALSE;
    }
    ++pSelf->java.initialisationAsks;
    return pSelf->java.virtualThreadInitialised ? JNI_FALSE : JNI_TRUE;
}

// ThreadContainers.trackAllThreads().
jboolean JNICALL FakeEnv::CallStaticBooleanMethodV(JNIEnv* pEnv, jclass, jmethodID jm, va_list) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->Failing() || MemberIndex(jm) != kTrackAllThreads) {
        pSelf->Raise();
        return JNI_FALSE;
    }
    return pSelf->java.trackAllThreads ? JNI_TRUE : JNI_FALSE;
}

jfieldID JNICALL FakeEnv::GetStaticFieldID(JNIEnv* pEnv, jclass jc, const char* pName,
                                           const char* pSignature) {
    return GetFieldID(pEnv, jc, pName, pSignature);
}

// Unsafe.theUnsafe: any object of the fake world stands for it.
jobject JNICALL FakeEnv::GetStaticObjectField(JNIEnv*, jclass jc, jfieldID jf) {
    if (MemberIndex(jf) != kTheUnsafe) return nullptr;
    return jc;
}

jint JNICALL FakeEnv::CallStaticIntMethodV(JNIEnv* pEnv, jclass, jmethodID, va_list args) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->Failing()) return 0;
    const Obj* pBlocker = pSelf->ObjOf(va_arg(args, jobject));
    return pSelf->java.threads.at(static_cast<std::size_t>(pBlocker->a)).blockerHash;
}

jboolean JNICALL FakeEnv::IsInstanceOf(JNIEnv* pEnv, jobject jo, jclass jc) {
    FakeEnv* pSelf = Self(pEnv);
    const Obj* pObj = pSelf->ObjOf(jo);
    const Obj* pClass = pSelf->ObjOf(jc);
    if (pClass == nullptr) return pObj == nullptr ? JNI_TRUE : JNI_FALSE;  // java.lang.String
    if (pObj == nullptr || pObj->kind != Obj::Kind::kThread ||
        pClass->className != "java/lang/VirtualThread") {
        return JNI_FALSE;
    }
    return pSelf->java.threads.at(static_cast<std::size_t>(pObj->a)).isVirtual ? JNI_TRUE : JNI_FALSE;
}

jboolean JNICALL FakeEnv::IsSameObject(JNIEnv*, jobject joA, jobject joB) {
    return joA == joB ? JNI_TRUE : JNI_FALSE;
}

jsize JNICALL FakeEnv::GetArrayLength(JNIEnv* pEnv, jarray ja) {
    if (const Obj* pObj = Self(pEnv)->ObjOf(ja)) return static_cast<jsize>(pObj->elements.size());
    return static_cast<jsize>(reinterpret_cast<const std::vector<jobject>*>(ja)->size());
}

jobject JNICALL FakeEnv::GetObjectArrayElement(JNIEnv* pEnv, jobjectArray ja, jsize jiIndex) {
    if (const Obj* pObj = Self(pEnv)->ObjOf(ja)) return pObj->elements.at(static_cast<std::size_t>(jiIndex));
    return reinterpret_cast<const std::vector<jobject>*>(ja)->at(static_cast<std::size_t>(jiIndex));
}

jint JNICALL FakeEnv::EnsureLocalCapacity(JNIEnv* pEnv, jint) {
    FakeEnv* pSelf = Self(pEnv);
    if (!pSelf->failEnsureLocalCapacity) return JNI_OK;
    pSelf->Raise();
    return JNI_ENOMEM;
}

}  // namespace corvane::test
