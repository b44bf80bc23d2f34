#include "tests/fakes/FakeJni.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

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
    m_vm.functions = &m_table;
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
    m_table.GetStringRegion = &GetStringRegion;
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
    for (const std::u16string& units : m_unitStrings) {
        if (reinterpret_cast<const void*>(&units) == reinterpret_cast<const void*>(jstr)) return &units;
    }
    return nullptr;
}

std::string FakeEnv::TextOf(jstring jstr) const {
    if (jstr == nullptr) return "<null>";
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

void JNICALL FakeEnv::ReleaseStringUTFChars(JNIEnv* pEnv, jstring, const char*) { --Self(pEnv)->utfCharsHeld; }

jboolean JNICALL FakeEnv::ExceptionCheck(JNIEnv* pEnv) { return Self(pEnv)->exceptionPending ? JNI_TRUE : JNI_FALSE; }

void JNICALL FakeEnv::ExceptionClear(JNIEnv* pEnv) { Self(pEnv)->exceptionPending = false; }

jint JNICALL FakeEnv::PushLocalFrame(JNIEnv*, jint) { return 0; }

jobject JNICALL FakeEnv::PopLocalFrame(JNIEnv*, jobject joResult) { return joResult; }

// UTF-16 units are kept as standard UTF-8 (a pair as one four-byte character, a lone half in
// three bytes), so tests compare plain UTF-8 texts.
jstring JNICALL FakeEnv::NewStringUtf16(JNIEnv* pEnv, const jchar* pUnits, jsize jiLength) {
    std::string text;
    for (jsize i = 0; i < jiLength; ++i) {
        std::uint32_t u = pUnits[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < jiLength && pUnits[i + 1] >= 0xDC00 && pUnits[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (pUnits[++i] - 0xDC00u);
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
    return Self(pEnv)->NewString(text);
}

namespace {
int g_stringClass;  // its address stands for java.lang.String
int g_concat;       // and these for String.concat, String(String) and String.valueOf(Object)
int g_stringInit;
int g_valueOf;
int g_vmClass;          // jdk.internal.misc.VM
int g_savedProperty;    // and its getSavedProperty(String)

jmethodID MethodOf(int& stand) { return reinterpret_cast<jmethodID>(&stand); }
bool Is(const char* pName, const char* pSignature, const char* pWantedName, const char* pWantedSignature) {
    return std::strcmp(pName, pWantedName) == 0 && std::strcmp(pSignature, pWantedSignature) == 0;
}
}  // namespace

bool FakeEnv::Failing() {
    if (!failCalls) return false;
    Raise();
    return true;
}

jclass JNICALL FakeEnv::GetObjectClass(JNIEnv*, jobject) { return reinterpret_cast<jclass>(&g_stringClass); }

jmethodID JNICALL FakeEnv::GetMethodID(JNIEnv* pEnv, jclass, const char* pName, const char* pSignature) {
    if (Self(pEnv)->Failing()) return nullptr;
    if (Is(pName, pSignature, "concat", "(Ljava/lang/String;)Ljava/lang/String;")) return MethodOf(g_concat);
    if (Is(pName, pSignature, "<init>", "(Ljava/lang/String;)V")) return MethodOf(g_stringInit);
    Self(pEnv)->Raise();  // NoSuchMethodError
    return nullptr;
}

jmethodID JNICALL FakeEnv::GetStaticMethodID(JNIEnv* pEnv, jclass, const char* pName,
                                             const char* pSignature) {
    if (Self(pEnv)->Failing()) return nullptr;
    if (Is(pName, pSignature, "valueOf", "(Ljava/lang/Object;)Ljava/lang/String;"))
        return MethodOf(g_valueOf);
    if (Is(pName, pSignature, "getSavedProperty", "(Ljava/lang/String;)Ljava/lang/String;"))
        return MethodOf(g_savedProperty);
    Self(pEnv)->Raise();  // NoSuchMethodError
    return nullptr;
}

jobject JNICALL FakeEnv::CallObjectMethodV(JNIEnv* pEnv, jobject jo, jmethodID jm, va_list args) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->Failing() || jm != MethodOf(g_concat)) return nullptr;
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

void JNICALL FakeEnv::DeleteLocalRef(JNIEnv*, jobject) {}

void FakeEnv::Raise() {
    exceptionPending = true;
    ++exceptionsRaised;
}

// No Java classes but java.lang.String and jdk.internal.misc.VM in this JVM: other lookups fail with
// NoClassDefFoundError, as in a JVM started without the management modules.
jclass JNICALL FakeEnv::FindClass(JNIEnv* pEnv, const char* pName) {
    if (Self(pEnv)->Failing()) return nullptr;
    if (std::strcmp(pName, "java/lang/String") == 0) return reinterpret_cast<jclass>(&g_stringClass);
    if (std::strcmp(pName, "jdk/internal/misc/VM") == 0 && !Self(pEnv)->vmVersion.empty()) {
        return reinterpret_cast<jclass>(&g_vmClass);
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

void JNICALL FakeEnv::GetStringRegion(JNIEnv* pEnv, jstring jstr, jsize jiStart, jsize jiLength, jchar* pBuf) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->failGetStringRegion) {
        pSelf->exceptionPending = true;  // the JVM throws StringIndexOutOfBoundsException
        ++pSelf->exceptionsRaised;
        return;
    }
    const auto uStart = static_cast<std::size_t>(jiStart);
    const std::u16string* pUnits = pSelf->UnitsOf(jstr);
    for (std::size_t u = 0; u < static_cast<std::size_t>(jiLength); ++u) {
        pBuf[u] = pUnits != nullptr ? (*pUnits)[uStart + u]
                                    : static_cast<unsigned char>((*reinterpret_cast<const std::string*>(jstr))[uStart + u]);
    }
}

void JNICALL FakeEnv::GetStringUTFRegion(JNIEnv* pEnv, jstring jstr, jsize jiStart, jsize jiLength, char* pBuf) {
    FakeEnv* pSelf = Self(pEnv);
    if (pSelf->failGetStringUtfRegion) {
        pSelf->exceptionPending = true;  // the JVM throws StringIndexOutOfBoundsException
        ++pSelf->exceptionsRaised;
        return;
    }
    const std::string& text = *reinterpret_cast<const std::string*>(jstr);
    const std::string slice = text.substr(static_cast<std::size_t>(jiStart), static_cast<std::size_t>(jiLength));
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
