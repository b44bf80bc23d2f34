#include "capture/virtual/VirtualThreadSignal.h"

#include "bridge/JniUtil.h"

namespace corvane::capture {

VirtualThreadPresence VirtualThreadsPresent(JNIEnv* pEnv) {
    jni::ScopedLocalFrame frame(pEnv, 8);
    if (!frame.ok()) return VirtualThreadPresence::kCannotSay;
    // java.lang.ClassLoader and jdk.internal.misc.Unsafe are initialised while the JVM starts,
    // before any application code: finding them and their members initialises nothing.
    const jclass jcLoader = jni::FindClass(pEnv, "java/lang/ClassLoader");
    const jmethodID jmFindBootstrap =
        jni::GetStaticMethod(pEnv, jcLoader, "findBootstrapClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    const jclass jcUnsafe = jni::FindClass(pEnv, "jdk/internal/misc/Unsafe");
    const jfieldID jfTheUnsafe =
        jcUnsafe == nullptr
            ? nullptr
            : jni::Checked(pEnv, pEnv->GetStaticFieldID(jcUnsafe, "theUnsafe", "Ljdk/internal/misc/Unsafe;"));
    const jmethodID jmShouldBeInitialized =
        jni::GetMethod(pEnv, jcUnsafe, "shouldBeInitialized0", "(Ljava/lang/Class;)Z");
    if (jmFindBootstrap == nullptr || jfTheUnsafe == nullptr || jmShouldBeInitialized == nullptr)
        return VirtualThreadPresence::kCannotSay;
    const jobject joUnsafe = pEnv->GetStaticObjectField(jcUnsafe, jfTheUnsafe);
    const jstring jstrName = jni::NewString(pEnv, "java.lang.VirtualThread");
    const jobject jcVirtual = jni::CallStaticObjectMethod(pEnv, jcLoader, jmFindBootstrap, jstrName);
    if (joUnsafe == nullptr || jcVirtual == nullptr) return VirtualThreadPresence::kCannotSay;
    const jboolean jbShouldBeInitialized =
        pEnv->CallBooleanMethod(joUnsafe, jmShouldBeInitialized, jcVirtual);
    if (jni::ClearException(pEnv) || jbShouldBeInitialized == JNI_FALSE)
        return VirtualThreadPresence::kCannotSay;
    return VirtualThreadPresence::kNone;
}

void PrepareVirtualThreadSignal(JavaVM* pVm) {
    JNIEnv* pEnv = nullptr;
    if (pVm == nullptr || pVm->GetEnv(reinterpret_cast<void**>(&pEnv), JNI_VERSION_1_2) != JNI_OK) return;
    // Only where a JVM has virtual threads (JNI_VERSION_19 on, as WithVirtualThreads asks).
    if (pEnv->GetVersion() < 0x00130000) return;
    VirtualThreadsPresent(pEnv);
    jni::ClearException(pEnv);
}

}  // namespace corvane::capture
