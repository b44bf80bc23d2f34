#include "capture/virtual/VirtualThreadSignal.h"

#include "bridge/JniUtil.h"

namespace corvane::capture {

// What each release declares, read in the JDK's own sources (java.base):
//   JDK 21 (openjdk/jdk21u): "final class VirtualThread extends BaseVirtualThread": every
//     virtual thread with a continuation is an instance of it; its initialisation makes its
//     scheduler (DEFAULT_SCHEDULER) and its unparker (UNPARKER).
//   JDK 25 (the installed 25.0.3's src.zip): ClassLoader "private static native Class<?>
//     findBootstrapClass(String name)"; jdk.internal.misc.Unsafe "private static final Unsafe
//     theUnsafe" and "private native boolean shouldBeInitialized0(Class<?> c)"; VirtualThread
//     final, initialised by the first virtual thread made (measured: shouldBeInitialized answers
//     true in a fresh JVM and false once Thread.ofVirtual().unstarted(...) has run; its <clinit>
//     then also starts the "VirtualThread-unblocker" platform thread).
//   Mainline (openjdk/jdk, the JDK 26 and 27 line): the same three declarations.
//   JDK 22 to 24: the same declarations sit unchanged on both sides of these releases
//     (shouldBeInitialized0 and theUnsafe in jdk.internal.misc.Unsafe since JDK 9,
//     findBootstrapClass in ClassLoader since JDK 1.2); their sources were not at hand here.
// HotSpot's natives behind the two calls (ClassLoader.c's findBootstrapClass through
// JVM_FindClassFromBootLoader, unsafe.cpp's Unsafe_ShouldBeInitialized0) look the class up and
// read its state; neither initialises it. Rejected: a JVMTI environment's GetClassStatus (the
// JVM then reports every virtual thread's mount and unmount to JVMTI for the life of the
// process); the root container's counts (they leave out the threads of executors and
// structured scopes); JNI's GetStaticFieldID or FromReflectedField on VirtualThread (both
// initialise the class).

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
