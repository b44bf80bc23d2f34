// Small helpers that keep Java exceptions and JNI resources from escaping a native.
#pragma once

#include <jni.h>

namespace corvane::jni {

// Clears a pending exception; answers whether there was one.
inline bool ClearException(JNIEnv* pEnv) {
    if (!pEnv->ExceptionCheck()) return false;
    pEnv->ExceptionClear();
    return true;
}

// Answers jResult, or null when the call that made it left an exception (then cleared).
template <typename T>
T Checked(JNIEnv* pEnv, T jResult) {
    return ClearException(pEnv) ? nullptr : jResult;
}

// Look-ups and calls that leave no exception pending: each answers null where the JVM threw
// (the exception is cleared) or answered null. A null class, method or target answers null
// without asking the JVM, so a failed step makes the steps built on it fail too:
//     const jclass jcName = jni::FindClass(pEnv, "javax/management/ObjectName");
//     const jmethodID jmInit = jni::GetMethod(pEnv, jcName, "<init>", "(Ljava/lang/String;)V");
//     const jobject joName = jni::NewObject(pEnv, jcName, jmInit, jstrText);
//     if (joName == nullptr) return false;  // whichever step failed
// Arguments passed on to Java are not checked: a null one reaches the method as null.

// A class by its JNI name ("java/lang/String").
inline jclass FindClass(JNIEnv* pEnv, const char* pName) { return Checked(pEnv, pEnv->FindClass(pName)); }

// An instance method of jcClass by name and JNI signature.
inline jmethodID GetMethod(JNIEnv* pEnv, jclass jcClass, const char* pName, const char* pSignature) {
    if (jcClass == nullptr) return nullptr;
    return Checked(pEnv, pEnv->GetMethodID(jcClass, pName, pSignature));
}

// A static method of jcClass by name and JNI signature.
inline jmethodID GetStaticMethod(JNIEnv* pEnv, jclass jcClass, const char* pName, const char* pSignature) {
    if (jcClass == nullptr) return nullptr;
    return Checked(pEnv, pEnv->GetStaticMethodID(jcClass, pName, pSignature));
}

// An instance field of jcClass by name and JNI signature.
inline jfieldID GetField(JNIEnv* pEnv, jclass jcClass, const char* pName, const char* pSignature) {
    if (jcClass == nullptr) return nullptr;
    return Checked(pEnv, pEnv->GetFieldID(jcClass, pName, pSignature));
}

// Calls an instance method that answers an object (a local reference).
template <typename... Args>
jobject CallObjectMethod(JNIEnv* pEnv, jobject joTarget, jmethodID jmMethod, Args... args) {
    if (joTarget == nullptr || jmMethod == nullptr) return nullptr;
    return Checked(pEnv, pEnv->CallObjectMethod(joTarget, jmMethod, args...));
}

// Calls a static method that answers an object (a local reference).
template <typename... Args>
jobject CallStaticObjectMethod(JNIEnv* pEnv, jclass jcClass, jmethodID jmMethod, Args... args) {
    if (jcClass == nullptr || jmMethod == nullptr) return nullptr;
    return Checked(pEnv, pEnv->CallStaticObjectMethod(jcClass, jmMethod, args...));
}

// Calls an instance method that answers a long into *pjlResult; false (and *pjlResult left as
// it was) where the JVM threw (the exception is cleared), or the target or method is null.
template <typename... Args>
bool CallLongMethod(JNIEnv* pEnv, jobject joTarget, jmethodID jmMethod, jlong* pjlResult, Args... args) {
    if (joTarget == nullptr || jmMethod == nullptr) return false;
    const jlong jlResult = pEnv->CallLongMethod(joTarget, jmMethod, args...);
    if (ClearException(pEnv)) return false;
    *pjlResult = jlResult;
    return true;
}

// Calls a static method that answers an int into *pjiResult; false as CallLongMethod.
template <typename... Args>
bool CallStaticIntMethod(JNIEnv* pEnv, jclass jcClass, jmethodID jmMethod, jint* pjiResult, Args... args) {
    if (jcClass == nullptr || jmMethod == nullptr) return false;
    const jint jiResult = pEnv->CallStaticIntMethod(jcClass, jmMethod, args...);
    if (ClearException(pEnv)) return false;
    *pjiResult = jiResult;
    return true;
}

// A new object of jcClass made by its constructor jmConstructor (a local reference).
template <typename... Args>
jobject NewObject(JNIEnv* pEnv, jclass jcClass, jmethodID jmConstructor, Args... args) {
    if (jcClass == nullptr || jmConstructor == nullptr) return nullptr;
    return Checked(pEnv, pEnv->NewObject(jcClass, jmConstructor, args...));
}

// A new Java string of a modified UTF-8 text, or null when the JVM cannot make one (its
// OutOfMemoryError is cleared, never left to the caller).
inline jstring NewString(JNIEnv* pEnv, const char* pText) {
    jstring jstr = pEnv->NewStringUTF(pText);
    if (jstr == nullptr) ClearException(pEnv);
    return jstr;
}

// A new array of jiLength elements of jcElement, each set to joInitial (which may be null).
inline jobjectArray NewObjectArray(JNIEnv* pEnv, jsize jiLength, jclass jcElement, jobject joInitial) {
    if (jcElement == nullptr) return nullptr;
    return Checked(pEnv, pEnv->NewObjectArray(jiLength, jcElement, joInitial));
}

// A global reference made from a local one and deleted when its holder goes, through the
// JavaVM it was made in (so it may go on any thread attached to that JVM; on a thread that
// is not, the reference is left). Move-only. Empty when the local reference is null or the
// JVM cannot make the global one:
//     jni::GlobalRef<jclass> string(pEnv, jni::FindClass(pEnv, "java/lang/String"));
//     if (!string) return false;
//     m_jcString = string.Release();  // kept from here on, for the life of the process
template <typename T>
class GlobalRef {
public:
    GlobalRef() = default;
    GlobalRef(JNIEnv* pEnv, T jLocal) {
        if (jLocal == nullptr) return;
        if (pEnv->GetJavaVM(&m_pVm) != JNI_OK || m_pVm == nullptr) {
            ClearException(pEnv);
            m_pVm = nullptr;
            return;
        }
        m_jRef = static_cast<T>(pEnv->NewGlobalRef(jLocal));
        if (m_jRef == nullptr) ClearException(pEnv);  // no memory for it
    }
    ~GlobalRef() { Reset(); }
    GlobalRef(GlobalRef&& other) noexcept : m_pVm(other.m_pVm), m_jRef(other.Release()) {}
    GlobalRef& operator=(GlobalRef&& other) noexcept {
        if (this != &other) {
            Reset();
            m_pVm = other.m_pVm;
            m_jRef = other.Release();
        }
        return *this;
    }
    GlobalRef(const GlobalRef&) = delete;
    GlobalRef& operator=(const GlobalRef&) = delete;

    T get() const { return m_jRef; }
    explicit operator bool() const { return m_jRef != nullptr; }

    // Hands the reference over: the holder no longer deletes it.
    T Release() {
        T jRef = m_jRef;
        m_jRef = nullptr;
        return jRef;
    }
    // Deletes the reference now, if there is one.
    void Reset() {
        if (m_jRef == nullptr) return;
        JNIEnv* pEnv = nullptr;
        if (m_pVm->GetEnv(reinterpret_cast<void**>(&pEnv), JNI_VERSION_1_2) == JNI_OK && pEnv != nullptr) {
            pEnv->DeleteGlobalRef(m_jRef);
        }
        m_jRef = nullptr;
    }

private:
    JavaVM* m_pVm = nullptr;
    T m_jRef = nullptr;
};

// The modified UTF-8 characters of a Java string, given back on every path.
class ScopedUtfChars {
public:
    ScopedUtfChars(JNIEnv* pEnv, jstring jstr) : m_pEnv(pEnv), m_jstr(jstr) {
        jboolean jbIsCopy = JNI_FALSE;
        m_pChars = jstr == nullptr ? nullptr : pEnv->GetStringUTFChars(jstr, &jbIsCopy);
        if (m_pChars == nullptr) ClearException(pEnv);
    }
    ~ScopedUtfChars() { Release(); }
    ScopedUtfChars(const ScopedUtfChars&) = delete;
    ScopedUtfChars& operator=(const ScopedUtfChars&) = delete;

    const char* c_str() const { return m_pChars; }
    void Release() {
        if (m_pChars != nullptr) m_pEnv->ReleaseStringUTFChars(m_jstr, m_pChars);
        m_pChars = nullptr;
    }

private:
    JNIEnv* m_pEnv;
    jstring m_jstr;
    const char* m_pChars;
};

// A local reference frame popped on every path, so helpers that make many references
// leave none behind in the caller's frame.
class ScopedLocalFrame {
public:
    ScopedLocalFrame(JNIEnv* pEnv, jint iCapacity) : m_pEnv(pEnv) {
        m_bPushed = pEnv->PushLocalFrame(iCapacity) == 0;
        if (!m_bPushed) ClearException(pEnv);
    }
    ~ScopedLocalFrame() {
        if (m_bPushed) m_pEnv->PopLocalFrame(nullptr);
    }
    // Pops the frame now, keeping joResult: answers its reference in the caller's frame.
    jobject PopKeeping(jobject joResult) {
        if (!m_bPushed) return joResult;
        m_bPushed = false;
        return m_pEnv->PopLocalFrame(joResult);
    }
    ScopedLocalFrame(const ScopedLocalFrame&) = delete;
    ScopedLocalFrame& operator=(const ScopedLocalFrame&) = delete;
    bool ok() const { return m_bPushed; }

private:
    JNIEnv* m_pEnv;
    bool m_bPushed;
};

}  // namespace corvane::jni
